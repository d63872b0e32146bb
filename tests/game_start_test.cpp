// Start-up: the command line, the window layout, the start of play and the laying out of levels.
#include "GameFixture.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Options and Program go into TGame, and the other fields after Name hold what start-up must leave
// behind. Name becomes the last part of the test's name, so it must be unique in its suite and use
// only letters, digits and underscores.
struct TLayoutCase {
  const char* Name;
  std::vector<std::string> Options;
  std::string Program;
  bool FullScreen;
  int CellSize, HeroPicture, TrailInset;
  bool SpeedCheck, ShowFps;
};

class CommandLine : public ::testing::TestWithParam<TLayoutCase> {};

// The constructor of TGame does all the start-up work, so the test calls nothing more and just
// reads the results. Full screen is held to fixed sizes, while the windowed sizes are computed
// from the cell size of the case.
TEST_P(CommandLine, SetsTheStartUpValuesAndTheLayout) {
  const TLayoutCase& C = GetParam();
  TGame Game(C.Options, C.Program);
  EXPECT_EQ(CellSize, C.CellSize);
  EXPECT_EQ(HeroPicture, C.HeroPicture);
  EXPECT_EQ(TrailInset, C.TrailInset);
  EXPECT_EQ(SpeedCheck, C.SpeedCheck);
  EXPECT_EQ(ShowFps, C.ShowFps);
  TDXDraw& Draw = *Form1->DXDraw1;
  EXPECT_EQ(Draw.Options.count(doFullScreen) > 0, C.FullScreen);
  ASSERT_TRUE(Draw.Initialized());
  if (C.FullScreen) {
    EXPECT_EQ(Form1->BorderStyle(), bsNone);
    EXPECT_EQ(Form1->Width(), 512);
    EXPECT_EQ(Form1->Height(), 384);
    EXPECT_EQ(Draw.Display.Width, 512);
    EXPECT_EQ(Draw.Display.Height, 384);
    EXPECT_EQ(Draw.Display.BitCount, 16);
    EXPECT_EQ(DrawLeft, 104);
    EXPECT_EQ(DrawTop, 32);
    // Sixteen cells of 20 pixels make 320, and the full-screen surface is one pixel larger than
    // that each way.
    EXPECT_EQ(Draw.Width(), 321);
    EXPECT_EQ(Game.Surface().Width(), 321);
    EXPECT_EQ(Game.Surface().Height(), 321);
    EXPECT_EQ(Game.Surface().BitCount(), 16);
    EXPECT_TRUE(Form1->FullScreen());
  } else {
    // The windowed view is 16 cells a side with no spare pixel: cells of 20 give 320 and cells of
    // 25 give 400. The form's outer size adds 4 to the width and 22 to the height, so a side of
    // 320 makes a form of 324 by 342.
    const int Side = C.CellSize * 16;
    EXPECT_EQ(Form1->BorderStyle(), bsToolWindow);
    EXPECT_EQ(Form1->Width(), Side + 4);
    EXPECT_EQ(Form1->Height(), Side + 22);
    EXPECT_EQ(Form1->ClientWidth(), Side);
    EXPECT_EQ(Form1->ClientHeight(), Side);
    EXPECT_EQ(DrawLeft, 0);
    EXPECT_EQ(DrawTop, 0);
    EXPECT_EQ(Game.Surface().Width(), Side);
    EXPECT_EQ(Game.Surface().Height(), Side);
    EXPECT_EQ(Game.Surface().BitCount(), 32);
    int X, Y, W, H;
    // The window itself must have the client size, without the 4 and 22 that the form's own Width
    // and Height add.
    Form1->WindowBounds(X, Y, W, H);
    EXPECT_EQ(W, Side);
    EXPECT_EQ(H, Side);
    SDL_DisplayMode Desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &Desktop), 0);
    // Centring is in whole pixels on display 0: a window 320 wide on a desktop 1920 wide starts at
    // (1920 - 320) / 2 = 800.
    EXPECT_EQ(X, (Desktop.w - W) / 2);
    EXPECT_EQ(Y, (Desktop.h - H) / 2);
    EXPECT_EQ(Form1->Caption(), "pellimore v0.6a");
  }
  EXPECT_EQ(Draw.Left(), DrawLeft);
  EXPECT_EQ(Draw.Top(), DrawTop);
  EXPECT_EQ(Screen->Cursor(), crNone);
  EXPECT_EQ(GameState, gsReady);
}

// Full screen beats -big in either order, so the cells stay at 20, and it also keeps ShowFps off,
// while -slow still turns SpeedCheck off. A repeated option does no harm. Matching is on the whole
// word: another case, a second dash, a slash, an added value or a trailing blank leaves the
// defaults. The program's name is matched like an option, so "-big" as the name alone gives the
// big layout, but a path that merely ends in "-fps" does not.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    ::testing::Values(TLayoutCase{"None", {}, "pellimore", false, 20, 0, 18, true, false},
                      TLayoutCase{"Big", {"-big"}, "pellimore", false, 25, 2, 20, true, false},
                      TLayoutCase{"BigFullscreen", {"-big", "-fullscreen"}, "pellimore", true, 20, 0, 18, true, false},
                      TLayoutCase{"FullscreenBig", {"-fullscreen", "-big"}, "pellimore", true, 20, 0, 18, true, false},
                      TLayoutCase{"FpsFullscreen", {"-fps", "-fullscreen"}, "pellimore", true, 20, 0, 18, true, false},
                      TLayoutCase{"SlowFullscreen", {"-slow", "-fullscreen"}, "pellimore", true, 20, 0, 18, false, false},
                      TLayoutCase{"FpsSlowBigTwice", {"-fps", "-slow", "-big", "-big"}, "pellimore", false, 25, 2, 20, false, true},
                      TLayoutCase{"NearMisses", {"-Big", "--big", "/big", "-big=1", "big", "-fps "}, "pellimore", false, 20, 0, 18,
                                  true, false},
                      TLayoutCase{"ProgramNamedBig", {}, "-big", false, 25, 2, 20, true, false},
                      TLayoutCase{"ProgramPathEndingInOption", {"x"}, "/usr/games/-fps", false, 20, 0, 18, true, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Definition, BuildsTheComponentsWithTheirStoredSettings) {
  TGame Game;
  ASSERT_NE(Form1->DXImageList1, nullptr);
  ASSERT_NE(Form1->DXTimer1, nullptr);
  ASSERT_NE(Form1->DXWaveList1, nullptr);
  ASSERT_NE(Form1->DXSound1, nullptr);
  const auto& C = Form1->Components();
  // The count must hold before the entries are indexed. The checks after it fix the order of the
  // components as well as their presence.
  ASSERT_EQ(C.size(), 5u);
  EXPECT_EQ(C[0], Form1->DXDraw1);
  EXPECT_EQ(C[1], Form1->DXImageList1);
  EXPECT_EQ(C[2], Form1->DXTimer1);
  EXPECT_EQ(C[3], Form1->DXWaveList1);
  EXPECT_EQ(C[4], Form1->DXSound1);

  EXPECT_EQ(Form1->Color, RGB(0, 64, 128));
  EXPECT_EQ(Form1->Position, poDesktopCenter);
  EXPECT_EQ(Form1->BorderIcons, TBorderIcons{biSystemMenu});
  EXPECT_EQ(Form1->DXImageList1->DXDraw, Form1->DXDraw1);
  EXPECT_EQ(Form1->DXWaveList1->DXSound, Form1->DXSound1);
  // The first-picture test counts this Interval out as 22 and then 1, so changing the value means
  // changing both tests.
  EXPECT_EQ(Form1->DXTimer1->Interval(), 23u);
  EXPECT_TRUE(Form1->DXTimer1->ActiveOnly);
  EXPECT_TRUE(Form1->DXTimer1->Enabled());
  EXPECT_TRUE(Form1->DXTimer1->Running());

  // The rows stand in list order, because pictures are picked by index: the layout cases expect
  // HeroPicture 0 with cells of 20 and 2 with cells of 25, which are the sizes of "hero" and "hero
  // big" here.
  struct TPictureRow {
    const char* Name;
    bool Transparent;
    TColor Key;
    int W, H;
  };
  const TPictureRow Pictures[] = {{"hero", false, 0, 20, 20},
                                  {"titel", true, RGB(60, 44, 42), 265, 64},
                                  {"hero big", true, 0, 25, 25},
                                  {"test bg", false, RGB(24, 105, 35), 860, 860}};
  // Stops the test on a wrong count, so the loop below can't index past the end of the list.
  ASSERT_EQ(Form1->DXImageList1->Items.Count(), 4);
  for (int I = 0; I < 4; ++I) {
    TPictureCollectionItem& Item = Form1->DXImageList1->Items[I];
    EXPECT_EQ(Item.Name, Pictures[I].Name);
    EXPECT_EQ(Item.Transparent, Pictures[I].Transparent) << Item.Name;
    EXPECT_EQ(Item.TransparentColor, Pictures[I].Key) << Item.Name;
    EXPECT_EQ(Item.Width(), Pictures[I].W) << Item.Name;
    EXPECT_EQ(Item.Height(), Pictures[I].H) << Item.Name;
    EXPECT_EQ(Item.PatternCount(), 1) << Item.Name;
    EXPECT_TRUE(Item.SystemMemory);
    EXPECT_TRUE(Item.Initialized()) << Item.Name << " is prepared after the start of play";
  }
  ASSERT_EQ(Form1->DXWaveList1->Items.Count(), 3);
  EXPECT_EQ(Form1->DXWaveList1->Items[0].Name, "sugar cube");
  EXPECT_EQ(Form1->DXWaveList1->Items[0].MaxPlayingCount, 1);
  EXPECT_EQ(Form1->DXWaveList1->Items[1].Name, "red stone");
  EXPECT_EQ(Form1->DXWaveList1->Items[1].MaxPlayingCount, 0);
  EXPECT_EQ(Form1->DXWaveList1->Items[2].Name, "yellow stone");
  EXPECT_EQ(Form1->DXWaveList1->Items[2].MaxPlayingCount, 0);
}

// The globals are given leftover values before TGame is built, so the zeros below show that
// start-up resets them and doesn't rely on a fresh process. Score is set above BestScore on
// purpose: BestScore must still end at 0, so start-up doesn't carry an old score over as the best.
TEST(StartOfPlay, ResetsTheGameAndLaysOutTheFirstLevel) {
  Score = 1234;
  BestScore = 999;
  Level = 7;
  TGame Game;
  EXPECT_EQ(Score, 0);
  EXPECT_EQ(BestScore, 0);
  EXPECT_EQ(Level, 1);
  EXPECT_EQ(GameState, gsReady);
  EXPECT_EQ(Board[9][9], ckStartMark);
  // Level 1 gives 1 * 5 + 5 = 10 red stones and one yellow stone; the 10 sugar cubes don't depend
  // on the level.
  EXPECT_EQ(CountCells(ckRedStone), 10);
  EXPECT_EQ(CountCells(ckSugarCube), 10);
  EXPECT_EQ(CountCells(ckYellowStone), 1);
  EXPECT_EQ(ViewX, 0);
  EXPECT_EQ(ViewY, 0);
  EXPECT_EQ(StepX, 1);
  EXPECT_EQ(StepY, 0);
  EXPECT_EQ(Energy, 999);
  EXPECT_EQ(StoneDamage, 800);
  // StoneColor holds a pixel value in the surface's own format, so the expected colour goes
  // through ColorMatch of the same surface.
  EXPECT_EQ(StoneColor, Game.Surface().ColorMatch(RGB(255, 30, 10)));
  EXPECT_EQ(Game.Surface().Canvas().Font.Name, "verdana");
  EXPECT_EQ(Game.Surface().Canvas().Font.Size, 8);
  EXPECT_EQ(Game.Surface().Canvas().Font.Color, 0xFFFFFFu);
  EXPECT_EQ(Game.Surface().Canvas().Brush.Style, bsClear);
}

// The window's picture, one RGB value a pixel.
std::vector<TColor> WindowPicture() {
  SDL_Surface* S = SDL_GetWindowSurface(Form1->Handle());
  std::vector<TColor> P;
  // An empty result stands for "no surface". The caller checks the size before it indexes a pixel.
  if (!S) return P;
  for (int Y = 0; Y < S->h; ++Y)
    for (int X = 0; X < S->w; ++X) {
      // V starts at zero because a pixel may have fewer than four bytes, and the copy then leaves
      // the rest of V untouched.
      Uint32 V = 0;
      // Rows are stepped by pitch, which can be larger than the width times the pixel size.
      // Copying the bytes avoids a misaligned read when pixels are three bytes wide.
      std::memcpy(&V, static_cast<const Uint8*>(S->pixels) + Y * S->pitch + X * S->format->BytesPerPixel,
                  S->format->BytesPerPixel);
      Uint8 R, G, B;
      SDL_GetRGB(V, S->format, &R, &G, &B);
      P.push_back(RGB(R, G, B));
    }
  return P;
}

// The process's threads, by id.
std::set<std::string> Threads() {
  std::set<std::string> Ids;
  // Linux keeps one directory for each thread of the process here, named by the thread's id.
  for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/task"))
    Ids.insert(Entry.path().filename().string());
  return Ids;
}

// The first turn of the loop that finds nothing to handle shows the ready screen, with no Interval waited: the timer's
// clock stands still here. The sound output opens in the turn after that picture, and the pads start there; the ticks
// then keep the timer's schedule, and the next one shows the same ready screen again. No thread starts before that
// picture: each would cost the start its creation and make every stdio read of the libraries take a lock.
TEST(StartOfPlay, TheFirstPictureIsTheReadyScreenShownAtOnceBeforeTheSoundOutputOpens) {
  // Taken before TGame is built, so a thread started by the constructor counts as a new one.
  const std::set<std::string> Before = Threads();
  TGame Game;
  std::uint32_t Now = 70000;
  TDXTimer& Timer = *Form1->DXTimer1;
  // The clock reads Now by reference, so time moves only where the test adds to Now.
  Timer.Clock = [&Now] { return Now; };
  int Ticks = 0;
  // The real handler is kept and called from the wrapper, so ticks are counted while the game
  // still runs and draws as usual.
  const TTimerEvent Tick = Timer.OnTimer;
  Timer.OnTimer = [&](TObject* Sender, int LagCount) {
    ++Ticks;
    EXPECT_EQ(LagCount, 1);
    Tick(Sender, LagCount);
  };
  // The limit of 100 turns makes a picture that never comes a failure at the next line and not an
  // endless loop.
  for (int Turn = 0; Turn < 100 && !Application->FrameShown(); ++Turn) Application->HandleMessage();
  ASSERT_TRUE(Application->FrameShown());
  EXPECT_EQ(Ticks, 1);
  const std::set<std::string> AtFirstPicture = Threads();
  // Asks whether the present threads are a subset of the earlier ones, so a thread that has ended
  // in between doesn't matter. std::includes needs sorted ranges, which std::set provides.
  EXPECT_TRUE(std::includes(Before.begin(), Before.end(), AtFirstPicture.begin(), AtFirstPicture.end()))
      << "a thread started before the first picture: " << AtFirstPicture.size() << " threads, " << Before.size()
      << " before the start";
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the sound output opened before the first picture";
  EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
  EXPECT_TRUE(Form1->DXSound1->InitializeWaiting());
  EXPECT_EQ(GameState, gsReady);
  const std::vector<TColor> First = WindowPicture();
  ASSERT_EQ(First.size(), 320u * 320u);
  // The title panel's green plate, at (8, 2) of the picture drawn at (0, 20).
  EXPECT_EQ(First[22 * 320 + 8], RGB(0, 192, 0));

  // A single turn must open the sound output and start the pads. Now hasn't moved, so Ticks has to
  // stay at 1.
  Application->HandleMessage();
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the sound output did not open after the first picture";
  EXPECT_FALSE(Form1->DXSound1->InitializeWaiting());
  EXPECT_TRUE(Form1->DXSound1->Initialized());
  EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
  EXPECT_EQ(Ticks, 1);

  // The Interval is 23, so after 22 no tick is due, and the 1 added below makes it due.
  Now += 22;
  Application->HandleMessage();
  EXPECT_EQ(Ticks, 1) << "a tick before the Interval had passed";
  Now += 1;
  for (int Turn = 0; Turn < 100 && Ticks < 2; ++Turn) Application->HandleMessage();
  EXPECT_EQ(Ticks, 2);
  EXPECT_EQ(GameState, gsReady);
  EXPECT_TRUE(WindowPicture() == First) << "the first picture is not the ready screen that the next tick shows";
}

class LevelStart : public ::testing::TestWithParam<int> {};

// Kinds are counted one by one, and then all filled cells are counted together. The second count
// would catch a kind that the separate counts don't ask for.
TEST_P(LevelStart, PlacesEachKindInTheItemAreaAndNothingElse) {
  TGame Game;
  Level = static_cast<std::uint8_t>(GetParam());
  ShakeTicks = 0;
  Form1->StartLevel();
  // Level 0 gives 5 red and no yellow stones, level 3 gives 20 and 3, and level 255 gives 1280 and
  // 255.
  const int Reds = Level * 5 + 5, Yellows = Level;
  EXPECT_EQ(CountCells(ckRedStone), Reds);
  EXPECT_EQ(CountCells(ckSugarCube), 10);
  EXPECT_EQ(CountCells(ckYellowStone), Yellows);
  EXPECT_EQ(CountCells(ckTrail), 0);
  EXPECT_EQ(Board[9][9], ckStartMark);
  int Items = 0;
  for (int X = TBoard::Low; X <= TBoard::High; ++X)
    for (int Y = TBoard::Low; Y <= TBoard::High; ++Y) {
      const int K = Board[X][Y];
      if (K == ckEmpty || (X == 9 && Y == 9)) continue;
      ++Items;
      // Items may lie only on 1 to 40 each way, although the board reaches beyond that.
      EXPECT_TRUE(X >= 1 && X <= 40 && Y >= 1 && Y <= 40) << "item " << K << " at " << X << "," << Y;
    }
  EXPECT_EQ(Items, Reds + 10 + Yellows);
  EXPECT_EQ(GameState, gsReady);
  EXPECT_EQ(CubesCollected, 0);
  EXPECT_TRUE(Form1->DXTimer1->Enabled());
}

// 0 and 255 are the ends of the level's 8-bit range; play can reach 0 because clearing level 255
// wraps.
INSTANTIATE_TEST_SUITE_P(Levels, LevelStart, ::testing::Values(0, 1, 3, 255),
                         [](const auto& Info) { return "Level" + std::to_string(Info.param); });

struct TNewGameCase {
  const char* Name;
  std::uint8_t LevelAtStart;
  std::int32_t Score, BestScore;
  std::int32_t ScoreAfter, BestAfter;
};

class NewGameRule : public ::testing::TestWithParam<TNewGameCase> {};

// Enter is pressed with the state at gsGameOver in each case, so the different results come from
// Level. At level 1 a new game begins: the score moves into BestScore if it is higher, and then
// becomes 0. At another level both numbers stay as they are.
TEST_P(NewGameRule, TakesTheBestScoreOnlyWhenANewGameBegins) {
  const TNewGameCase& C = GetParam();
  TGame Game;
  Level = C.LevelAtStart;
  Score = C.Score;
  BestScore = C.BestScore;
  GameState = gsGameOver;
  std::uint16_t Enter = 13;
  Form1->FormKeyDown(Form1, Enter, {});
  EXPECT_EQ(Score, C.ScoreAfter);
  EXPECT_EQ(BestScore, C.BestAfter);
  EXPECT_EQ(Level, C.LevelAtStart);
  EXPECT_EQ(GameState, gsReady);
}

// At level 1, a score of 500 against a best of 300 leaves 0 and 500, while 200 leaves the best at
// 300. Level 0 doesn't count as a new game, so 1234 and 300 survive there. Reaching level 1 by
// clearing level 0 does count, so 1234 becomes the best score and play restarts from 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewGameRule,
    ::testing::Values(TNewGameCase{"GameOverAboveBest", 1, 500, 300, 0, 500},
                      TNewGameCase{"GameOverBelowBest", 1, 200, 300, 0, 300},
                      TNewGameCase{"GameOverEqualsBest", 1, 300, 300, 0, 300},
                      TNewGameCase{"ClearedToLevel4", 4, 1234, 300, 1234, 300},
                      TNewGameCase{"WrappedToLevel0", 0, 1234, 300, 1234, 300},
                      TNewGameCase{"ClearedLevel0ToLevel1", 1, 1234, 300, 0, 1234}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Enter after the end of a level, whatever the level left behind: the hero home and heading right, every per-level
// counter at its start, no shake, the slow-machine count begun anew.
struct TEndOfLevelCase {
  const char* Name;
  TGameState State;
};
// GoogleTest finds this overload by argument lookup and prints the case's name in messages, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const TEndOfLevelCase& C, std::ostream* Out) { *Out << C.Name; }

class EnterAfterTheEnd : public ::testing::TestWithParam<TEndOfLevelCase> {};

TEST_P(EnterAfterTheEnd, StartsTheLevelWithEveryPerLevelValueAtItsStart) {
  TGame Game;
  GameState = GetParam().State;
  // The values from here on differ from those of a level start, apart from ShakeTicks, so a value
  // that the start forgets to set shows up below.
  ViewX = 17;
  ViewY = -5;
  StepX = 0;
  StepY = -1;
  CubesCollected = GetParam().State == gsStageCleared ? 10 : 6;
  Energy = 12;
  StoneDamage = -400;
  SlowTicks = 50;
  ShakeTicks = 0;
  StoneColor = Game.Surface().ColorMatch(RGB(20, 255, 20));
  std::uint16_t Enter = 13;
  Form1->FormKeyDown(Form1, Enter, {});
  EXPECT_EQ(GameState, gsReady);
  EXPECT_EQ(ViewX, 0);
  EXPECT_EQ(ViewY, 0);
  EXPECT_EQ(StepX, 1);
  EXPECT_EQ(StepY, 0);
  EXPECT_EQ(int(CubesCollected), 0);
  EXPECT_EQ(Energy, 999);
  EXPECT_EQ(StoneDamage, 800);
  EXPECT_EQ(int(SlowTicks), 0) << "the count of slow ticks carried over into the new level";
  EXPECT_EQ(ShakeTicks, 0);
  EXPECT_EQ(StoneColor, Game.Surface().ColorMatch(RGB(255, 30, 10)));
  EXPECT_EQ(Board[9][9], ckStartMark);
}

INSTANTIATE_TEST_SUITE_P(States, EnterAfterTheEnd,
                         ::testing::Values(TEndOfLevelCase{"GameOver", gsGameOver},
                                           TEndOfLevelCase{"StageCleared", gsStageCleared}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The board a level start lays out, drawn from the program's random generator as a level is laid out by hand: the
// start mark on (9, 9), then the red stones, the sugar cubes and the yellow stones, each on the first empty cell
// drawn, its column drawn before its row.
TBoard LaidOutByHand(std::uint8_t ALevel) {
  TBoard B;
  for (int X = TBoard::Low; X <= TBoard::High; ++X)
    for (int Y = TBoard::Low; Y <= TBoard::High; ++Y) B[X][Y] = ckEmpty;
  B[9][9] = ckStartMark;
  const struct {
    TCellKind Kind;
    int Count;
  } Items[] = {{ckRedStone, ALevel * 5 + 5}, {ckSugarCube, 10}, {ckYellowStone, ALevel}};
  for (const auto& Item : Items)
    for (int I = 0; I < Item.Count; ++I)
      for (;;) {
        // Two separate statements fix the order of the draws; inside one expression the compiler
        // could choose it. Adding 1 turns 0..39 into 1..40.
        const int X = RandomBelow(40) + 1;
        const int Y = RandomBelow(40) + 1;
        // A filled cell costs both draws, and column and row are then drawn again. Keeping either
        // one would put the later draws out of step with the game's.
        if (B[X][Y] != ckEmpty) continue;
        B[X][Y] = Item.Kind;
        break;
      }
  return B;
}

struct TLayoutDrawCase {
  const char* Name;
  std::uint8_t Level;
  std::uint32_t Seed;
};
void PrintTo(const TLayoutDrawCase& C, std::ostream* Out) { *Out << C.Name; }

class LevelLayout : public ::testing::TestWithParam<TLayoutDrawCase> {};

// The same seed is used twice, once for the game's own layout and once for the layout by hand, and
// both boards must agree cell by cell. A change in the order of kinds, in the order of column and
// row, or in the retry rule breaks this test even if the counts stay right.
TEST_P(LevelLayout, FollowsTheRandomDrawsInTheOrderOfPlacement) {
  const TLayoutDrawCase& C = GetParam();
  TGame Game;
  Level = C.Level;
  ShakeTicks = 0;
  // Seeded directly before the level start, so that draws made while TGame was built don't count.
  RandSeed(C.Seed);
  Form1->StartLevel();
  // The next draw shows where the generator stands after the layout. The wide range makes an
  // accidental match very unlikely, so equal values mean that both layouts used the same number of
  // draws.
  const std::int32_t NextAfterGame = RandomBelow(1 << 30);
  RandSeed(C.Seed);
  TBoard Want = LaidOutByHand(C.Level);
  const std::int32_t NextAfterHand = RandomBelow(1 << 30);
  // Counts every differing cell but reports only the first five, because the increment runs before
  // the comparison with 5.
  int Differ = 0;
  for (int X = TBoard::Low; X <= TBoard::High; ++X)
    for (int Y = TBoard::Low; Y <= TBoard::High; ++Y)
      if (Board[X][Y] != Want[X][Y] && ++Differ <= 5)
        ADD_FAILURE() << "cell " << X << "," << Y << " holds " << int(Board[X][Y]) << ", laid out by hand "
                      << int(Want[X][Y]);
  EXPECT_EQ(Differ, 0);
  EXPECT_EQ(NextAfterGame, NextAfterHand) << "the level start drew another number of random numbers";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelLayout,
                         ::testing::Values(TLayoutDrawCase{"Level1", 1, 1},
                                           TLayoutDrawCase{"Level1OtherSeed", 1, 987654},
                                           TLayoutDrawCase{"Level0", 0, 42}, TLayoutDrawCase{"Level3", 3, 7},
                                           TLayoutDrawCase{"Level255", 255, 2024}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The area is nearly full here: 1545 items go into 1599 free cells, so the last one has 55 cells
// left and about one try in 29 succeeds. The test shows that the retries still come to an end.
TEST(LevelStart, AtLevel255PlacesEverythingAndReturns) {
  TGame Game;
  Level = 255;
  Form1->StartLevel();
  EXPECT_EQ(CountCells(ckRedStone), 255 * 5 + 5);
  EXPECT_EQ(CountCells(ckYellowStone), 255);
  EXPECT_EQ(CountCells(ckSugarCube), 10);
  // The whole board has 61 * 61 = 3721 cells; 255 * 6 + 15 = 1545 hold items and one holds the
  // start mark, which leaves 2175.
  EXPECT_EQ(CountCells(ckEmpty), 61 * 61 - (255 * 6 + 15) - 1);
}

// 70000 draws over 7 values give 10000 each on average, with a standard deviation of about 93, so
// 400 is a wide margin. The fixed seed makes the result the same on each run.
TEST(RandomBelow, IsUniformOverItsRange) {
  RandSeed(12345);
  int Counts[7] = {};
  for (int I = 0; I < 70000; ++I) {
    const int V = RandomBelow(7);
    // Checked before V is used as an index into Counts.
    ASSERT_GE(V, 0);
    ASSERT_LT(V, 7);
    ++Counts[V];
  }
  for (int C : Counts) EXPECT_NEAR(C, 10000, 400);
}

}  // namespace
