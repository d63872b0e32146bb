// The tables of options and keys: the entry's parser and its answers, --help as the tables give it, the pad's
// controls the key rows name, and FormCreate's words.
#include "CommandLine.h"

#include "GameFixture.h"
#include "Keys.h"
#include "captured.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <tuple>

namespace {

// Standard output captured while it lives, given back however the test ends.
class TCapturedStdout {
public:
  TCapturedStdout() { ::testing::internal::CaptureStdout(); }
  ~TCapturedStdout() { Take(); }
  TCapturedStdout(const TCapturedStdout&) = delete;
  TCapturedStdout& operator=(const TCapturedStdout&) = delete;
  const std::string& Take() {
    if (!FTaken) {
      FTaken = true;
      FText = ::testing::internal::GetCapturedStdout();
    }
    return FText;
  }

private:
  bool FTaken = false;
  std::string FText;
};

const char* const Readme = "/usr/share/doc/pellimore/README.TXT";
const std::string Factor = ": the factor is a whole number from 1 to 8";

struct TParseCase {
  const char* Name;
  std::vector<std::string> Args;  // after the program's own path
  TAnswer Answer;
  int Scale;
  std::string Refusal;
};

class EntryOptions : public ::testing::TestWithParam<TParseCase> {};

TEST_P(EntryOptions, AreParsedAndAnsweredBeforeAnyWindow) {
  const TParseCase& C = GetParam();
  std::vector<const char*> Argv{"pellimore"};
  for (const std::string& A : C.Args) Argv.push_back(A.c_str());
  const TParsedOptions Parsed = ParseOptions(static_cast<int>(Argv.size()), Argv.data());
  EXPECT_EQ(Parsed.Answer, C.Answer);
  EXPECT_EQ(Parsed.Refusal, C.Refusal);
  if (C.Refusal.empty()) {
    EXPECT_EQ(Parsed.Scale, C.Scale);
  }

  // A usage error wins over a question wherever it stands; a question ends the program at once; else it goes on.
  TCapturedStderr Err;
  TCapturedStdout Out;
  const int Code = AnswerOptions(Parsed, Readme);
  const std::string Said = Err.Take(), Printed = Out.Take();
  if (!C.Refusal.empty()) {
    EXPECT_EQ(Code, 2);
    EXPECT_EQ(Said, "pellimore: " + C.Refusal + "\n" + UsageText());
    EXPECT_EQ(Printed, "");
  } else {
    EXPECT_EQ(Code, C.Answer == anNone ? -1 : 0);
    EXPECT_EQ(Said, "");
    EXPECT_EQ(Printed, C.Answer == anHelp ? HelpText(Readme) : C.Answer == anVersion ? "pellimore 0.6a\n" : "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryOptions,
    ::testing::Values(
        TParseCase{"None", {}, anNone, 0, ""}, TParseCase{"ScaleOne", {"--scale=1"}, anNone, 1, ""},
        TParseCase{"ScaleEight", {"-big", "--scale=8", "-fps"}, anNone, 8, ""},
        TParseCase{"ScaleZero", {"--scale=0"}, anNone, 0, "--scale=0" + Factor},
        TParseCase{"ScaleNine", {"--scale=9"}, anNone, 0, "--scale=9" + Factor},
        TParseCase{"ScaleWithLetter", {"--scale=2x"}, anNone, 0, "--scale=2x" + Factor},
        TParseCase{"ScaleEmpty", {"--scale="}, anNone, 0, "--scale=" + Factor},
        TParseCase{"ScaleSigned", {"--scale=+2"}, anNone, 0, "--scale=+2" + Factor},
        TParseCase{"ScaleNegative", {"--scale=-1"}, anNone, 0, "--scale=-1" + Factor},
        TParseCase{"ScaleBlank", {"--scale= 2"}, anNone, 0, "--scale= 2" + Factor},
        TParseCase{"ScaleFraction", {"--scale=1.5"}, anNone, 0, "--scale=1.5" + Factor},
        TParseCase{"ScaleRepeatedLastWins", {"--scale=2", "--scale=3"}, anNone, 3, ""},
        TParseCase{"ScaleRepeatedFirstBadNamed", {"--scale=2", "--scale=0", "--scale=9", "--scale=4"}, anNone, 0,
                   "--scale=0" + Factor},
        TParseCase{"HelpAfterBadScale", {"--scale=0", "--help"}, anHelp, 0, "--scale=0" + Factor},
        TParseCase{"BadScaleAfterVersion", {"--version", "--scale=x"}, anVersion, 0, "--scale=x" + Factor},
        TParseCase{"Help", {"-big", "--help", "nonsense"}, anHelp, 0, ""},
        TParseCase{"Version", {"--version"}, anVersion, 0, ""},
        TParseCase{"FirstQuestionAnsweredHelp", {"--help", "--version"}, anHelp, 0, ""},
        TParseCase{"FirstQuestionAnsweredVersion", {"--version", "--help"}, anVersion, 0, ""},
        TParseCase{"HelpWithScale", {"--scale=2", "--help"}, anHelp, 2, ""},
        TParseCase{"UnknownWordsIgnored",
                   {"-big", "-fullscreen", "-slow", "-fps", "nonsense", "--Help", "-help", "--help=1", "--helpx",
                    "help", "--", "-version", "--versionx", "--Version", "--scale", "--scale2", "-scale=3",
                    "--Scale=0", " --scale=0", "--help "},
                   anNone, 0, ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(EntryOptions, LeaveTheProgramsOwnPathAlone) {
  const char* Argv[] = {"--scale=0", "--help"};
  const TParsedOptions Parsed = ParseOptions(1, Argv);
  EXPECT_EQ(Parsed.Answer, anNone);
  EXPECT_EQ(Parsed.Refusal, "");
}

TEST(OptionTable, HasATakerForEveryOptionOfTheEntryAndNoneForFormCreates) {
  for (const TOption& Option : OptionTable) {
    EXPECT_EQ(Option.Take == nullptr, Option.Reader == orFormCreate) << Option.Word;
    // A value follows only a word that ends with "=": otherwise "--scale" and "--scale2" would be the same option.
    EXPECT_EQ(*Option.Argument != 0, std::string_view(Option.Word).ends_with('=')) << Option.Word;
  }
}

// A line of --help as its cells: the text between runs of two or more blanks, after the indent, and where each
// begins.
std::vector<std::pair<std::size_t, std::string>> Cells(const std::string& Line) {
  std::vector<std::pair<std::size_t, std::string>> Found;
  std::size_t At = Line.find_first_not_of(' ');
  while (At != std::string::npos) {
    std::size_t End = Line.find("  ", At);
    Found.emplace_back(At, Line.substr(At, End == std::string::npos ? std::string::npos : End - At));
    At = End == std::string::npos ? End : Line.find_first_not_of(' ', End);
  }
  return Found;
}

std::vector<std::string> LinesOf(const std::string& Text) {
  std::vector<std::string> Lines;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
  return Lines;
}

std::string Joined(const std::vector<std::string>& Items) {
  std::string Text;
  for (const std::string& Item : Items) Text += (Text.empty() ? "" : ", ") + Item;
  return Text;
}

TEST(Help, IsTheTablesRowByRowInAlignedColumnsWithinEightyColumns) {
  const std::string Help = HelpText(Readme);
  // How the program is called: every setting in brackets, then the questions, one of them at a time.
  std::string Settings = "Usage: pellimore", Questions;
  for (const TOption& Option : OptionTable) {
    const std::string Spelling = std::string(Option.Word) + Option.Argument;
    if (Option.Reader == orEntryAnswer)
      Questions += (Questions.empty() ? "       pellimore " : " | ") + Spelling;
    else
      Settings += " [" + Spelling + "]";
  }
  EXPECT_EQ(UsageText(), Settings + "\n" + Questions + "\n");
  EXPECT_TRUE(Help.starts_with(UsageText())) << Help;
  EXPECT_TRUE(Help.ends_with(std::string("\nMore in ") + Readme + "\n")) << Help;
  const std::vector<std::string> Lines = LinesOf(Help);
  for (const std::string& Line : Lines) EXPECT_LE(Line.size(), 80u) << Line;

  // The options' lines follow their heading in the table's order, word and help line in two columns.
  auto At = std::find_if(Lines.begin(), Lines.end(), [](const auto& L) { return L.starts_with("Options"); });
  ASSERT_NE(At, Lines.end()) << Help;
  std::set<std::size_t> HelpColumns;
  for (const TOption& Option : OptionTable) {
    ASSERT_NE(++At, Lines.end());
    const auto Found = Cells(*At);
    ASSERT_EQ(Found.size(), 2u) << *At;
    EXPECT_EQ(Found[0], (std::pair<std::size_t, std::string>{2, std::string(Option.Word) + Option.Argument}));
    EXPECT_EQ(Found[1].second, Option.Help);
    HelpColumns.insert(Found[1].first);
  }
  EXPECT_EQ(HelpColumns.size(), 1u) << Help;
  EXPECT_EQ(*++At, "");

  // The keys' lines likewise: the key, the pad's controls where it has any, what it does; a dialog's keys in a
  // sentence.
  ASSERT_EQ(*++At, "Keys, and on a gamepad:");
  std::set<std::size_t> KeyColumns, PadColumns, DoesColumns;
  for (const TKey& Key : KeyTable) {
    ASSERT_NE(++At, Lines.end());
    const std::string Pads = Joined(PadControlsOf(Key));
    if (Key.InDialog) {
      EXPECT_EQ(*At, std::string("  ") + Key.Name + ", on a pad " + Pads + ": " + Key.Does);
      continue;
    }
    std::vector<std::string> Expected{Key.Name, Pads, Key.Does}, Got;
    if (Pads.empty()) Expected.erase(Expected.begin() + 1);
    const auto Found = Cells(*At);
    for (const auto& [Column, Text] : Found) Got.push_back(Text);
    ASSERT_EQ(Got, Expected) << *At;
    KeyColumns.insert(Found.front().first);
    DoesColumns.insert(Found.back().first);
    if (!Pads.empty()) PadColumns.insert(Found[1].first);
  }
  EXPECT_EQ(KeyColumns.size(), 1u) << Help;
  EXPECT_EQ(PadColumns.size(), 1u) << Help;
  EXPECT_EQ(DoesColumns.size(), 1u) << Help;
  EXPECT_EQ(*++At, "");
}

// Whatever a pad or a key of the keyboard sends, the table tells: every code a button or the stick sends in the
// game is a game row's, what B adds in a dialog a dialog row's, and every code of a row has a key that gives it.
TEST(KeyTable, TellsEveryCodeAPadSends) {
  const auto InRow = [](std::uint16_t Code, bool InDialog) {
    return std::any_of(KeyTable.begin(), KeyTable.end(), [&](const TKey& Key) {
      return Key.InDialog == InDialog && std::find(Key.Codes.begin(), Key.Codes.end(), Code) != Key.Codes.end();
    });
  };
  for (int Button = 0; Button < SDL_CONTROLLER_BUTTON_MAX; ++Button) {
    const auto B = static_cast<std::uint8_t>(Button);
    const char* Name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(Button));
    if (const std::uint16_t Code = ButtonKey(B, false)) {
      EXPECT_TRUE(InRow(Code, false)) << Name;
    }
    if (const std::uint16_t Code = ButtonKey(B, true); Code && Code != ButtonKey(B, false)) {
      EXPECT_TRUE(InRow(Code, true)) << Name;
    }
  }
  for (const auto& [X, Y] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) EXPECT_TRUE(InRow(StickKey(X, Y), false));
  for (const TKey& Key : KeyTable)
    for (const std::uint16_t Code : Key.Codes) {
      const std::int32_t Sym = KeySymbol(Code);
      EXPECT_NE(Sym, SDLK_UNKNOWN) << Key.Name;
      EXPECT_EQ(VirtualKey(Sym, KMOD_NONE), Code) << Key.Name;
    }
}

// What FormCreate lays out by: the start-up values its words set.
auto StartUp() {
  return std::tuple{CellSize, HeroPicture, TrailInset, SpeedCheck, ShowFps,
                    Form1->DXDraw1->Options.count(doFullScreen) > 0};
}

std::string TestName(const TOption& Option) {
  std::string Name;
  for (const char C : std::string(Option.Word)) Name += std::isalnum(static_cast<unsigned char>(C)) ? C : '_';
  return Name;
}

class OptionWord : public ::testing::TestWithParam<TOption> {};

// Each word of FormCreate's in the table changes what it lays out, and the entry's leave it as without them: the
// table and the words FormCreate compares cannot drift apart.
TEST_P(OptionWord, ChangesTheLayoutExactlyWhereFormCreateReadsIt) {
  const TOption& Option = GetParam();
  decltype(StartUp()) Plain;
  {
    TGame Game;
    Plain = StartUp();
  }
  TGame Game({std::string(Option.Word) + (*Option.Argument ? "2" : "")});
  if (Option.Reader == orFormCreate)
    EXPECT_NE(StartUp(), Plain) << Option.Word << " changes nothing FormCreate sets";
  else
    EXPECT_EQ(StartUp(), Plain) << Option.Word << " is the entry's, but FormCreate reads it";
}

INSTANTIATE_TEST_SUITE_P(Table, OptionWord, ::testing::ValuesIn(OptionTable),
                         [](const auto& Info) { return TestName(Info.param); });

}  // namespace
