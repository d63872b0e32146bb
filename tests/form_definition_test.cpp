// Every stored setting of the main form's definition, against the values the form was designed with.
#include "game.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// A setting as text, so that one table holds settings of every type.
template <class T>
std::string Text(const T& V) {
  // The order of the branches matters. A std::string also has begin() and end(), so it must be
  // tested before the container branch, or "a" would come out as the list [97]. A bool must be
  // caught before the final branch, which would print it as 1 or 0. Both sides of a row go through
  // this function, so they agree only when value and kind agree.
  std::ostringstream Out;
  if constexpr (std::is_same_v<T, bool>) {
    Out << (V ? "True" : "False");
  } else if constexpr (std::is_same_v<T, std::string>) {
    // The quotes keep an empty string visible as "" and keep the string "5" apart from the number
    // 5.
    Out << '"' << V << '"';
  } else if constexpr (requires { V.begin(); V.end(); }) {
    // Elements are printed as their numbers in iteration order. For a std::set such as Font.Style
    // that order is sorted, so the order in which the expected set is written does not matter. An
    // empty container gives [].
    Out << '[';
    bool First = true;
    for (const auto& E : V) {
      // Without the separator, sets such as {1, 12} and {11, 2} would both read 112.
      Out << (First ? "" : ", ") << static_cast<long long>(E);
      First = false;
    }
    Out << ']';
  } else {
    // The cast takes enumerators as well as signed and unsigned numbers, so that the std::size_t
    // from Components.size() and the int 5 both give "5". It also keeps a one-byte integer from
    // being streamed as a character.
    Out << static_cast<long long>(V);
  }
  return Out.str();
}

// One row of the comparison, with both values already rendered by Text. Name takes no part in the
// comparison and only tells which setting failed.
struct TSetting {
  std::string Name, Stored, Designed;
};

// Fetches one component by its place in the tree. A bad index throws std::out_of_range from at(),
// and a component of another type throws std::bad_variant_access from std::get, so a changed tree
// fails the test instead of reading the wrong data. The reference points into Form1Definition
// itself, with no copy made.
template <class T>
const T& Component(std::size_t Index) {
  return std::get<T>(Form1Definition.Components.at(Index));
}

// Builds the whole table afresh from Form1Definition: first the fixed rows for the form and its
// five components, then rows for each picture and each sound. The indices 0 to 4 must follow the
// component order that the test below asserts. A new setting needs a row here, since nothing else
// would notice its absence.
std::vector<TSetting> Settings() {
  const TFormDefinition& F = Form1Definition;
  const auto& Draw = Component<TDXDrawDefinition>(0);
  const auto& Images = Component<TDXImageListDefinition>(1);
  const auto& Timer = Component<TDXTimerDefinition>(2);
  const auto& Waves = Component<TDXWaveListDefinition>(3);
  const auto& Sound = Component<TDXSoundDefinition>(4);
  // Expected strings are wrapped in std::string because a bare literal is a character array: it
  // would miss the string branch of Text and reach the cast to long long, which does not compile
  // for it.
  std::vector<TSetting> S = {
      {"Form1.Name", Text(F.Name), Text(std::string("Form1"))},
      {"Form1.ClassName", Text(F.ClassName), Text(std::string("TForm1"))},
      {"Form1.Caption", Text(F.Caption), Text(std::string("pellimore v0.6a"))},
      {"Form1.BorderStyle", Text(F.BorderStyle), Text(bsSingle)},
      {"Form1.BorderIcons", Text(F.BorderIcons), Text(TBorderIcons{biSystemMenu})},
      {"Form1.ClientWidth", Text(F.ClientWidth), Text(512)},
      {"Form1.ClientHeight", Text(F.ClientHeight), Text(384)},
      {"Form1.Left", Text(F.Left), Text(265)},
      {"Form1.Top", Text(F.Top), Text(114)},
      {"Form1.Position", Text(F.Position), Text(poDesktopCenter)},
      {"Form1.Color", Text(F.Color), Text(RGB(0, 64, 128))},
      {"Form1.Font.Charset", Text(F.Font.Charset), Text(std::string("DEFAULT_CHARSET"))},
      {"Form1.Font.Color", Text(F.Font.Color), Text(std::string("clWindowText"))},
      {"Form1.Font.Height", Text(F.Font.Height), Text(-11)},
      {"Form1.Font.Name", Text(F.Font.Name), Text(std::string("MS Sans Serif"))},
      {"Form1.Font.Style", Text(F.Font.Style), Text(std::set<TFontStyle>{})},
      {"Form1.Scaled", Text(F.Scaled), Text(false)},
      {"Form1.PixelsPerInch", Text(F.PixelsPerInch), Text(96)},
      {"Form1.TextHeight", Text(F.TextHeight), Text(13)},
      {"Form1.OldCreateOrder", Text(F.OldCreateOrder), Text(false)},
      {"Form1.Visible", Text(F.Visible), Text(true)},
      {"Form1.OnCreate", Text(F.OnCreate), Text(std::string("FormCreate"))},
      {"Form1.OnKeyDown", Text(F.OnKeyDown), Text(std::string("FormKeyDown"))},
      {"Form1.Components", Text(F.Components.size()), Text(5)},

      {"DXDraw1.Name", Text(Draw.Name), Text(std::string("DXDraw1"))},
      {"DXDraw1.Left", Text(Draw.Left), Text(104)},
      {"DXDraw1.Top", Text(Draw.Top), Text(32)},
      {"DXDraw1.Width", Text(Draw.Width), Text(321)},
      {"DXDraw1.Height", Text(Draw.Height), Text(321)},
      {"DXDraw1.AutoSize", Text(Draw.AutoSize), Text(true)},
      {"DXDraw1.SurfaceWidth", Text(Draw.SurfaceWidth), Text(321)},
      {"DXDraw1.SurfaceHeight", Text(Draw.SurfaceHeight), Text(321)},
      {"DXDraw1.AutoInitialize", Text(Draw.AutoInitialize), Text(true)},
      {"DXDraw1.Options", Text(Draw.Options),
       Text(TDXDrawOptions{doAllowReboot, doAllowPalette256, doSystemMemory, doFlip, doDirectX7Mode, doHardware,
                           doSelectDriver})},
      {"DXDraw1.Display.Width", Text(Draw.Display.Width), Text(320)},
      {"DXDraw1.Display.Height", Text(Draw.Display.Height), Text(320)},
      {"DXDraw1.Display.BitCount", Text(Draw.Display.BitCount), Text(16)},
      {"DXDraw1.Display.FixedSize", Text(Draw.Display.FixedSize), Text(true)},
      {"DXDraw1.Display.FixedBitCount", Text(Draw.Display.FixedBitCount), Text(false)},
      {"DXDraw1.Display.FixedRatio", Text(Draw.Display.FixedRatio), Text(false)},
      {"DXDraw1.Cursor", Text(Draw.Cursor), Text(crDrag)},
      {"DXDraw1.Color", Text(Draw.Color), Text(std::string("clBtnFace"))},
      {"DXDraw1.TabOrder", Text(Draw.TabOrder), Text(0)},
      {"DXDraw1.OnInitialize", Text(Draw.OnInitialize), Text(std::string("DXDraw1Initialize"))},

      {"DXImageList1.Name", Text(Images.Name), Text(std::string("DXImageList1"))},
      {"DXImageList1.DXDraw", Text(Images.DXDraw), Text(std::string("DXDraw1"))},
      {"DXImageList1.Items", Text(Images.Items.size()), Text(4)},
      {"DXImageList1.Left", Text(Images.Left), Text(128)},
      {"DXImageList1.Top", Text(Images.Top), Text(224)},

      {"DXTimer1.Name", Text(Timer.Name), Text(std::string("DXTimer1"))},
      {"DXTimer1.Interval", Text(Timer.Interval), Text(23)},
      {"DXTimer1.ActiveOnly", Text(Timer.ActiveOnly), Text(true)},
      {"DXTimer1.Enabled", Text(Timer.Enabled), Text(true)},
      {"DXTimer1.OnTimer", Text(Timer.OnTimer), Text(std::string("DXTimer1Timer"))},
      {"DXTimer1.Left", Text(Timer.Left), Text(128)},
      {"DXTimer1.Top", Text(Timer.Top), Text(184)},

      {"DXWaveList1.Name", Text(Waves.Name), Text(std::string("DXWaveList1"))},
      {"DXWaveList1.DXSound", Text(Waves.DXSound), Text(std::string("DXSound1"))},
      {"DXWaveList1.Items", Text(Waves.Items.size()), Text(3)},
      {"DXWaveList1.Left", Text(Waves.Left), Text(128)},
      {"DXWaveList1.Top", Text(Waves.Top), Text(136)},

      {"DXSound1.Name", Text(Sound.Name), Text(std::string("DXSound1"))},
      {"DXSound1.AutoInitialize", Text(Sound.AutoInitialize), Text(true)},
      {"DXSound1.Options", Text(Sound.Options), Text(TSoundOptions{})},
      {"DXSound1.Left", Text(Sound.Left), Text(128)},
      {"DXSound1.Top", Text(Sound.Top), Text(96)},
  };

  // Only the settings that differ between pictures stand in this table. Those that are the same
  // for all four are written as literals in the loop. The rows are matched to the list by
  // position, so their order counts.
  struct {
    const char* Name;
    bool Transparent;
    TColor TransparentColor;
  } const Pictures[] = {{"hero", false, RGB(0, 0, 0)},
                        {"titel", true, 2763836},
                        {"hero big", true, RGB(0, 0, 0)},
                        {"test bg", false, 2320664}};
  // The loop stops at the shorter of the table and the list. With three pictures stored, the
  // fourth is never read, and the row DXImageList1.Items reports the loss as "3" against "4".
  for (std::size_t I = 0; I < std::size(Pictures) && I < Images.Items.size(); ++I) {
    const auto& Item = Images.Items[I];
    const std::string At = "DXImageList1.Items[" + std::to_string(I) + "].";
    S.push_back({At + "Name", Text(Item.Name), Text(std::string(Pictures[I].Name))});
    S.push_back({At + "Transparent", Text(Item.Transparent), Text(Pictures[I].Transparent)});
    S.push_back({At + "TransparentColor", Text(Item.TransparentColor), Text(Pictures[I].TransparentColor)});
    S.push_back({At + "PatternWidth", Text(Item.PatternWidth), Text(0)});
    S.push_back({At + "PatternHeight", Text(Item.PatternHeight), Text(0)});
    S.push_back({At + "SystemMemory", Text(Item.SystemMemory), Text(true)});
    // Only the presence of picture data is checked here, not its content.
    S.push_back({At + "Picture stored", Text(!Item.Picture.empty()), Text(true)});
  }

  // Matched by position like the pictures. The first sound alone has a MaxPlayingCount of 1, the
  // other two have 0.
  struct {
    const char* Name;
    int MaxPlayingCount;
  } const Sounds[] = {{"sugar cube", 1}, {"red stone", 0}, {"yellow stone", 0}};
  // Bounded on both sides as well, so a missing sound shows up in the DXWaveList1.Items row and
  // not as a read past the end.
  for (std::size_t I = 0; I < std::size(Sounds) && I < Waves.Items.size(); ++I) {
    const auto& Item = Waves.Items[I];
    const std::string At = "DXWaveList1.Items[" + std::to_string(I) + "].";
    S.push_back({At + "Name", Text(Item.Name), Text(std::string(Sounds[I].Name))});
    S.push_back({At + "Looped", Text(Item.Looped), Text(false)});
    S.push_back({At + "MaxPlayingCount", Text(Item.MaxPlayingCount), Text(Sounds[I].MaxPlayingCount)});
    S.push_back({At + "Wave stored", Text(!Item.Wave.empty()), Text(true)});
  }
  return S;
}

// The count is asserted, so a wrong number of components ends the test before any is indexed. The
// types and the rows are only expected, so one run lists every setting that differs, each by its
// name.
TEST(FormDefinition, EveryStoredSettingHasItsDesignedValue) {
  // The components, in the order of the component tree.
  ASSERT_EQ(Form1Definition.Components.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<TDXDrawDefinition>(Form1Definition.Components[0]));
  EXPECT_TRUE(std::holds_alternative<TDXImageListDefinition>(Form1Definition.Components[1]));
  EXPECT_TRUE(std::holds_alternative<TDXTimerDefinition>(Form1Definition.Components[2]));
  EXPECT_TRUE(std::holds_alternative<TDXWaveListDefinition>(Form1Definition.Components[3]));
  EXPECT_TRUE(std::holds_alternative<TDXSoundDefinition>(Form1Definition.Components[4]));
  for (const TSetting& S : Settings()) EXPECT_EQ(S.Stored, S.Designed) << S.Name;
}

// The table's rendering tells values apart: a table whose every row compared equal texts of different values
// would pass whatever the definition held.
TEST(FormDefinition, TheTablesTextsTellTheValuesApart) {
  // One pair for each branch of Text: the bool, the container (empty against filled, and one
  // element against two), the enumerator, the string and the unsigned number.
  EXPECT_NE(Text(true), Text(false));
  EXPECT_NE(Text(TSoundOptions{}), Text(TSoundOptions{soGlobalFocus}));
  EXPECT_NE(Text(crDefault), Text(crDrag));
  EXPECT_NE(Text(TDXDrawOptions{doFlip}), Text(TDXDrawOptions{doFlip, doHardware}));
  EXPECT_NE(Text(std::string("a")), Text(std::string("b")));
  EXPECT_NE(Text(23u), Text(24u));
}

}  // namespace
