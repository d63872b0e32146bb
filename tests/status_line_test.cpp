// The status line on the real form's surface: the darkened strip, the energy box and bar, the flicker, the texts.
#include "captured.h"
#include "drawing_fixture.h"
#include "Graphics.h"
#include "test_fonts.h"

#include <cstdio>

namespace {

class TStatusLineTest : public TFormTest {
protected:
  // Every pixel of the top 16 rows a different colour, so that a darkening shows wherever it happens.
  void Paint() {
    for (int Y = 0; Y < 16; ++Y)
      for (int X = 0; X < Size(); ++X)
        S->FillRect(Bounds(X, Y, 1, 1), S->ColorMatch(RGB((X * 5 + Y * 40) % 256, 100 + X % 150, 255 - Y * 9)));
  }
  std::vector<std::uint32_t> Top16() const {
    std::vector<std::uint32_t> P;
    for (int Y = 0; Y < 16; ++Y)
      for (int X = 0; X < Size(); ++X) P.push_back(S->Pixel(X, Y));
    return P;
  }
  std::uint32_t Old(const std::vector<std::uint32_t>& Before, int X, int Y) const { return Before[Y * Size() + X]; }

  // The strip with the state's darkening, the box and a bar of BarLength in BarColor while in play; nothing below.
  ::testing::AssertionResult StripIs(const std::vector<std::uint32_t>& Before, bool Playing, int BarLength,
                                     std::uint32_t BarColor) const {
    int Wrong = 0;
    char First[160] = "";
    for (int Y = 0; Y < 16; ++Y)
      for (int X = 0; X < Size(); ++X) {
        const std::uint32_t Was = Old(Before, X, Y);
        std::uint32_t Want = Y == 15 ? Was : Playing ? DarkenedRaw(Was, 30, 30, 30) : DarkenedRaw(Was, 50, 60, 70);
        if (Playing && Y >= 2 && Y <= 11 && X >= 150) Want = X < 150 + BarLength ? BarColor : 0;
        const std::uint32_t Got = S->Pixel(X, Y);
        if (Got == Want) continue;
        if (Wrong++ == 0) std::snprintf(First, sizeof First, "first at (%d, %d): 0x%X, wanted 0x%X", X, Y, Got, Want);
      }
    if (Wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Wrong << " pixels differ, " << First;
  }
};

INSTANTIATE_TEST_SUITE_P(Layouts, TStatusLineTest, ::testing::ValuesIn(Layouts), LayoutName);

TEST_P(TStatusLineTest, StripIsDarkenedByFiftySixtySeventyOutOfPlayAndByThirtyInPlay) {
  for (const TGameState State : {gsReady, gsGameOver, gsStageCleared, gsPlaying}) {
    SCOPED_TRACE(State);
    Clear(State);
    Paint();
    const std::vector<std::uint32_t> Before = Top16();
    Form1->DrawStatusLine("");
    EXPECT_TRUE(StripIs(Before, State == gsPlaying, 99, White()));
  }
}

// The bar is Energy div 10 pixels long from x 150, in a black box to the right edge; both are cut there.
TEST_P(TStatusLineTest, BarLengthFollowsTheEnergyInABlackBoxToTheRightEdge) {
  struct {
    std::int32_t Energy, Damage;
  } const Cases[] = {{999, 800}, {9, 0},    {10, 0},      {1700, 0},   {1709, 0},
                     {1710, 0},  {2500, 0}, {5000, -200}, {1 << 30, 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << "Energy " << C.Energy);
    Clear(gsPlaying);
    Energy = C.Energy;
    StoneDamage = C.Damage;
    Paint();
    const std::vector<std::uint32_t> Before = Top16();
    Form1->DrawStatusLine("");
    EXPECT_TRUE(StripIs(Before, true, C.Energy / 10, White()));
  }
}

// At the level start's Energy 999: 99 pixels, x 150..248.
TEST_P(TStatusLineTest, BarIsWhiteAtTheLevelStart) {
  Clear(gsPlaying);
  Paint();
  Form1->DrawStatusLine("");
  for (int X = 150; X < Size(); ++X) EXPECT_EQ(S->Pixel(X, 6), X <= 248 ? White() : 0) << X;
}

// Below StoneDamage the bar takes 0xFFFFFF - RandomBelow(0xFFFFFF), one number from the game's generator per call;
// at StoneDamage it is white and the generator is left alone.
TEST_P(TStatusLineTest, BarFlickersBelowStoneDamageFromTheOneGenerator) {
  const std::uint32_t Bits = White();
  RandSeed(77);
  const std::int32_t First = RandomBelow(0xFFFFFF), Second = RandomBelow(0xFFFFFF), Third = RandomBelow(1000);
  ASSERT_NE((0xFFFFFF - First) & Bits, (0xFFFFFF - Second) & Bits);

  Clear(gsPlaying);
  Energy = 799;
  StoneDamage = 800;
  RandSeed(77);
  Paint();
  std::vector<std::uint32_t> Before = Top16();
  Form1->DrawStatusLine("");
  EXPECT_TRUE(StripIs(Before, true, 79, (0xFFFFFF - First) & Bits));
  Paint();
  Before = Top16();
  Form1->DrawStatusLine("");
  EXPECT_TRUE(StripIs(Before, true, 79, (0xFFFFFF - Second) & Bits));
  EXPECT_EQ(RandomBelow(1000), Third);

  RandSeed(77);
  Energy = 800;
  Paint();
  Before = Top16();
  Form1->DrawStatusLine("");
  EXPECT_TRUE(StripIs(Before, true, 80, White()));
  EXPECT_EQ(RandomBelow(0xFFFFFF), First);
}

// Where the system's fonts fail (none at all, the only one damaged so that it draws nothing, a fontconfig cache that
// crashes whoever trusts it) the tick runs to its end and the status line is drawn in the program's own DejaVu Sans,
// the very face fontconfig finds here: the strip is the same, pixel for pixel, as with the system's fonts.
TEST_P(TStatusLineTest, WhereTheSystemsFontsFailTheStatusLineDrawsInTheProgramsOwnFont) {
  const auto Frame = [&] {
    Clear(gsReady);
    Board[9][9] = ckStartMark;
    Board[ViewX + 3][ViewY + 4] = ckSugarCube;
    Tick();
    return Strip();
  };
  const std::vector<std::uint32_t> WithFonts = Frame();
  for (const TFontTroubleKind Kind : {ftNoFont, ftUndrawableFont, ftDamagedCache}) {
    SCOPED_TRACE(Kind);
    TFontTrouble Trouble(Kind);
    ASSERT_TRUE(Trouble.Ready());
    // The canvas keeps its font: a new game's canvas has to look it up again.
    Game.reset();
    Game = std::make_unique<TGame>(GetParam().Option ? std::vector<std::string>{GetParam().Option}
                                                     : std::vector<std::string>{});
    S = Form1->DXDraw1->Surface();
    SpeedCheck = false;
    TCapturedStderr Said;
    const std::vector<std::uint32_t> WithoutFonts = Frame();
    EXPECT_EQ(WithoutFonts, WithFonts);
    EXPECT_EQ(S->Pixel(2 * Cell() + 1, 3 * Cell() + 1), White());
    EXPECT_EQ(Board[9][9], ckTrail) << "the tick did not reach its end";
    Form1->DXImageList1->Items[3].Draw(*S, -Cell(), -Cell(), 0);
    Form1->DrawStatusLine("");
    EXPECT_NE(Strip(), WithoutFonts) << "no letters on the strip";
    for (int I = 0; I < 5; ++I) Tick();
    const std::string Lines = Said.Take();
    EXPECT_EQ(Lines.find("Canvas does not allow drawing"), std::string::npos) << Lines;
    EXPECT_LE(StandInLines(Lines), 1) << "said more than once: " << Lines;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// The texts. The tick's frame is compared with the same frame drawn with the expected text through DrawStatusLine
// itself, so any other text (another word, number, space or order) shows as other pixels.

struct TTextCase {
  const char* Name;
  TGameState State;
  std::uint8_t Level;
  std::int32_t BestScore, Score, Damage, Energy;
  std::uint8_t Cubes;
  TGameState After;  // the state when the line is drawn
  const char* Text;
};

const TTextCase TextCases[] = {
    {"ReadyFirst", gsReady, 1, 0, 0, 800, 999, 0, gsReady, "best score:0 | hit space to go! F1 for help"},
    {"ReadyBest", gsReady, 1, 31337, 0, 800, 999, 0, gsReady, "best score:31337 | hit space to go! F1 for help"},
    {"ReadyLevel2", gsReady, 2, 500, 0, 800, 999, 0, gsReady, "level:2 | hit space to go! F1 for help"},
    {"ReadyLevel0", gsReady, 0, 500, 0, 800, 999, 0, gsReady, "level:0 | hit space to go! F1 for help"},
    {"ReadyLevel255", gsReady, 255, 0, 0, 800, 999, 0, gsReady, "level:255 | hit space to go! F1 for help"},
    {"PlayStart", gsPlaying, 1, 0, 0, 800, 999, 0, gsPlaying, "sugar:0 | shild:200"},
    {"PlayShield800", gsPlaying, 3, 0, 0, 200, 999, 9, gsPlaying, "sugar:9 | shild:800"},
    {"PlayTop", gsPlaying, 3, 0, 0, 0, 999, 3, gsPlaying, "sugar:3 | shild: TOP!"},
    {"PlayBerserker", gsPlaying, 3, 0, 0, -200, 999, 4, gsPlaying, "sugar:4 | BERZERKER!!"},
    {"PlayDeepBerserker", gsPlaying, 7, 0, 0, -1200, 999, 10, gsPlaying, "sugar:10 | BERZERKER!!"},
    {"GameOverTick", gsPlaying, 4, 0, 700, 800, 0, 2, gsGameOver, "sugar:2 | shild:200"},
    {"GameOver", gsGameOver, 1, 0, 4711, 800, 0, 2, gsGameOver,
     "score:4711 | game over | enter to restart, esc to exit"},
    {"GameOverNegative", gsGameOver, 1, 0, -5, 800, 0, 0, gsGameOver,
     "score:-5 | game over | enter to restart, esc to exit"},
    {"StageCleared", gsStageCleared, 2, 0, 2310, 600, 710, 10, gsStageCleared,
     "score:2310! all cubes collected! return for next stage"},
};

class TTextTest : public TStatusLineTest {};

INSTANTIATE_TEST_SUITE_P(Layouts, TTextTest, ::testing::ValuesIn(Layouts), LayoutName);

TEST_P(TTextTest, EachStateShowsItsTextOverItsStrip) {
  for (const TTextCase& C : TextCases) {
    SCOPED_TRACE(C.Name);
    Clear(C.State, C.Level);
    BestScore = C.BestScore;
    Score = C.Score;
    StoneDamage = C.Damage;
    Energy = C.Energy;
    CubesCollected = C.Cubes;
    const int VX = ViewX, VY = ViewY;
    Tick();
    ASSERT_EQ(GameState, C.After);
    const std::vector<std::uint32_t> Shown = Strip();

    // The same background and state, and the expected text.
    Form1->DXImageList1->Items[3].Draw(*S, -(VX + 1) * Cell(), -(VY + 1) * Cell(), 0);
    Form1->DrawStatusLine(C.Text);
    EXPECT_EQ(Strip(), Shown) << "the tick's text is not \"" << C.Text << "\"";

    // And that text has letters: without it the strip differs.
    Form1->DXImageList1->Items[3].Draw(*S, -(VX + 1) * Cell(), -(VY + 1) * Cell(), 0);
    Form1->DrawStatusLine("");
    EXPECT_NE(Strip(), Shown);
  }
}

// A text that differs only slightly from the expected one gives other pixels, so the comparison above can tell.
TEST_P(TTextTest, NearlyTheSameTextGivesOtherPixels) {
  Clear(gsGameOver);
  const auto Drawn = [&](const char* Text) {
    Form1->DXImageList1->Items[3].Draw(*S, -Cell(), -Cell(), 0);
    Form1->DrawStatusLine(Text);
    return Strip();
  };
  const std::vector<std::uint32_t> Right = Drawn("sugar:0 | shild:200");
  for (const char* Wrong : {"sugar:0 | shild:20O", "sugar:0 |  shild:200", "sugar:0| shild:200", "Sugar:0 | shild:200",
                            "sugar:0 | shield:200", " sugar:0 | shild:200"})
    EXPECT_NE(Drawn(Wrong), Right) << Wrong;
}

// ---------------------------------------------------------------------------------------------------------------
// The faces a desktop may offer for verdana. In each layout every text of the line shows its letters inside the
// darkened strip, whole within the surface, and in play clear of the energy box, which it would otherwise cover.

class TStatusLineFontTest : public ::testing::TestWithParam<TSubstitute> {};

INSTANTIATE_TEST_SUITE_P(Substitutes, TStatusLineFontTest, ::testing::ValuesIn(Substitutes), SubstituteName);

TEST_P(TStatusLineFontTest, EachTextFitsItsStrip) {
  const std::string File = InstalledFile(GetParam());
  if (File.empty()) GTEST_SKIP() << GetParam().Family << " is not installed here (" << GetParam().Package << ")";
  const TTestFonts Fonts({File}, GetParam().Family);
  ASSERT_TRUE(Fonts.Ready());
  const std::string Found = TCanvasFont::FindFile("verdana");
  ASSERT_FALSE(Found.empty());
  ASSERT_EQ(std::filesystem::canonical(Found), std::filesystem::canonical(File)) << "another face for verdana";
  for (const TLayout& L : Layouts) {
    SCOPED_TRACE(L.Name);
    TGame Game(L.Option ? std::vector<std::string>{L.Option} : std::vector<std::string>{});
    TDirectDrawSurface& S = *Form1->DXDraw1->Surface();
    const int Rows = 40;
    const auto Drawn = [&](const std::string& Text) {
      S.Fill(S.ColorMatch(RGB(40, 120, 60)));
      Form1->DrawStatusLine(Text);
      std::vector<std::uint32_t> P;
      for (int Y = 0; Y < Rows; ++Y)
        for (int X = 0; X < S.Width(); ++X) P.push_back(S.Pixel(X, Y));
      return P;
    };
    for (const TTextCase& C : TextCases) {
      SCOPED_TRACE(C.Text);
      GameState = C.After;
      Energy = 999;
      StoneDamage = 800;
      const std::vector<std::uint32_t> Blank = Drawn(""), Shown = Drawn(C.Text);
      int Left = S.Width(), Right = -1, Bottom = -1;
      for (int Y = 0; Y < Rows; ++Y)
        for (int X = 0; X < S.Width(); ++X)
          if (Shown[std::size_t(Y * S.Width() + X)] != Blank[std::size_t(Y * S.Width() + X)]) {
            Left = std::min(Left, X);
            Right = std::max(Right, X);
            Bottom = std::max(Bottom, Y);
          }
      ASSERT_GE(Right, 0) << "no letters";
      EXPECT_GE(Left, 3);
      EXPECT_LT(Bottom, 15) << "letters below the strip";
      int W = 0, H = 0;
      S.Canvas().TextExtent(C.Text, W, H);
      EXPECT_LE(3 + W, S.Width()) << "cut at the right edge";
      if (C.After == gsPlaying) {
        EXPECT_LT(Right, 150) << "over the energy box";
      }
    }
  }
}

}  // namespace
