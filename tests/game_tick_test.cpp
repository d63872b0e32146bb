// The frame tick's rules: movement, energy, items, game over, the stage clear and the shake.
#include "GameFixture.h"

#include <cstring>
#include <ostream>
#include <set>

namespace {

// GoogleTest builds a new fixture for each test, and the Game member is complete before SetUp
// runs. SetUp can therefore replace the ready state and the random items that start-up left, and a
// test meets only the items it places itself.
class TickRules : public ::testing::Test {
protected:
  void SetUp() override {
    ClearBoard();
    GameState = gsPlaying;
  }
  TGame Game;
};

// Heading right along row 9, or down along column 9: the hero reaches 41 on the 32nd tick, turns on that very tick,
// runs back to 1, turns again there, and is home after 80 ticks, its trail on 1..41 of its line and nowhere else.
struct TBounceCase {
  const char* Name;
  std::int32_t StepX, StepY;
};
void PrintTo(const TBounceCase& C, std::ostream* Out) { *Out << C.Name; }

// TickRules already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class HeroBounce : public TickRules, public ::testing::WithParamInterface<TBounceCase> {};

// View is the hero's distance from the start cell 9, so 32 stands for cell 41 and -8 for cell 1.
// The cycle is 32 ticks out, 40 back and 8 home, 80 in all.
TEST_P(HeroBounce, WithNoKeyTheHeroBouncesBetween1And41InAnEightyTickCycle) {
  const TBounceCase& C = GetParam();
  const bool Across = C.StepX != 0;
  // The references choose the axis once, so the same checks serve both directions, and the other
  // axis must stay at 0 throughout.
  std::int32_t& View = Across ? ViewX : ViewY;
  std::int32_t& Step = Across ? StepX : StepY;
  const std::int32_t& OtherView = Across ? ViewY : ViewX;
  const std::int32_t& OtherStep = Across ? StepY : StepX;
  StepX = C.StepX;
  StepY = C.StepY;
  Energy = 100000;
  std::vector<int> Seen;
  for (int I = 0; I < 80; ++I) {
    Tick();
    Seen.push_back(View);
    ASSERT_EQ(OtherView, 0);
    ASSERT_EQ(OtherStep, 0);
    if (View == 32) {
      EXPECT_EQ(Step, -1) << "turns on the tick that reaches 41";
    }
    if (View == -8) {
      EXPECT_EQ(Step, +1) << "turns on the tick that reaches 1";
    }
  }
  // Seen[I] belongs to tick I + 1, so index 31 is the 32nd tick at the far end and index 71 is the
  // 72nd (32 + 40) at the near end.
  EXPECT_EQ(Seen[0], 1);
  EXPECT_EQ(Seen[31], 32);
  EXPECT_EQ(Seen[32], 31);
  EXPECT_EQ(Seen[71], -8);
  EXPECT_EQ(Seen[79], 0);
  EXPECT_EQ(Step, +1);
  // Looks eight cells past both ends of the run, so a trail cell laid beyond a turning point is
  // found.
  for (int P = -7; P <= 49; ++P) {
    const int Cell = Across ? Board[P][9] : Board[9][P];
    EXPECT_EQ(Cell, int(P >= 1 && P <= 41 ? ckTrail : ckEmpty)) << P;
  }
}

INSTANTIATE_TEST_SUITE_P(Axes, HeroBounce,
                         ::testing::Values(TBounceCase{"Columns", +1, 0}, TBounceCase{"Rows", 0, +1}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TickRules, EnergyLastsNineHundredNinetyNineTicksAndTheNextEndsTheGame) {
  Energy = 999;
  for (int I = 0; I < 999; ++I) {
    Tick();
    ASSERT_EQ(GameState, gsPlaying) << "tick " << I + 1;
  }
  EXPECT_EQ(Energy, 0);
  // Moved off 1 so that the reset of the level by the game over can be seen.
  Level = 5;
  Tick();
  EXPECT_EQ(GameState, gsGameOver);
  EXPECT_EQ(Energy, 0);
  EXPECT_EQ(Level, 1);
  EXPECT_EQ(ShakeTicks, 19) << "set to 20, and the game-over tick is the first of the shake";
  // Read after the game-over tick, because the hero still moves on that tick; the item cases have
  // it entering a cell then.
  const int X = ViewX;
  Tick();
  EXPECT_EQ(ViewX, X) << "the hero stands still after the game over";
  EXPECT_EQ(Energy, 0);
}

struct TItemCase {
  const char* Name;
  TCellKind Item;
  std::int32_t EnergyBefore, StoneDamageBefore, ScoreBefore;
  std::uint8_t CubesBefore, LevelBefore;
  // After the tick that enters the item:
  std::int32_t Energy, StoneDamage, Score;
  std::uint8_t Cubes, Level;
  TGameState State;
};

class ItemPickup : public ::testing::TestWithParam<TItemCase> {
protected:
  TGame Game;
};

// The hero stands on column 9 heading right, so the item on column 10 is entered by the single
// tick.
TEST_P(ItemPickup, TakesEffectOnTheTickThatEntersIt) {
  const TItemCase& C = GetParam();
  ClearBoard();
  GameState = gsPlaying;
  Board[10][9] = C.Item;
  Energy = C.EnergyBefore;
  StoneDamage = C.StoneDamageBefore;
  Score = C.ScoreBefore;
  CubesCollected = C.CubesBefore;
  Level = C.LevelBefore;
  Tick();
  EXPECT_EQ(Energy, C.Energy);
  EXPECT_EQ(StoneDamage, C.StoneDamage);
  EXPECT_EQ(Score, C.Score);
  EXPECT_EQ(CubesCollected, C.Cubes);
  EXPECT_EQ(Level, C.Level);
  EXPECT_EQ(GameState, C.State);
  EXPECT_EQ(Board[10][9], ckTrail) << "the item is consumed";
}

// A tick first takes 1 energy, if any is left. A cube adds 210 energy and 100 points: 500 - 1 +
// 210 = 709. The tenth also adds the remaining energy and 1000 points and raises the level: 501
// gives 710, and 1000 + 100 + 710 + 1000 = 2810. A red stone subtracts StoneDamage, so -200 adds
// energy: 301 - 1 + 200 = 500. A yellow stone takes 200 off StoneDamage and gives 200 points. A
// game over sets the level to 1 before the item counts, so a tenth cube then ends at level 2 with
// the stage cleared.
INSTANTIATE_TEST_SUITE_P(
    Items, ItemPickup,
    ::testing::Values(
        TItemCase{"SugarCube", ckSugarCube, 500, 800, 0, 3, 2, 709, 800, 100, 4, 2, gsPlaying},
        TItemCase{"TenthCubeAt500", ckSugarCube, 501, 800, 1000, 9, 3, 710, 800, 1000 + 100 + 710 + 1000, 10, 4,
                  gsStageCleared},
        TItemCase{"TenthCubeAt255Wraps", ckSugarCube, 501, 800, 0, 9, 255, 710, 800, 1810, 10, 0, gsStageCleared},
        TItemCase{"RedStoneAt800", ckRedStone, 801, 800, 0, 0, 1, 0, 800, 0, 0, 1, gsPlaying},
        TItemCase{"RedStoneAt300", ckRedStone, 301, 800, 0, 0, 1, -500, 800, 0, 0, 1, gsPlaying},
        TItemCase{"RedStoneUnderTopShield", ckRedStone, 301, 0, 0, 0, 1, 300, 0, 0, 0, 1, gsPlaying},
        TItemCase{"RedStoneBerserker", ckRedStone, 301, -200, 0, 0, 1, 500, -200, 0, 0, 1, gsPlaying},
        TItemCase{"YellowStone", ckYellowStone, 500, 800, 40, 0, 1, 499, 600, 240, 0, 1, gsPlaying},
        TItemCase{"GameOverTickEntersCube", ckSugarCube, 0, 800, 500, 3, 6, 210, 800, 600, 4, 1, gsGameOver},
        TItemCase{"GameOverTickEntersTenthCube", ckSugarCube, 0, 800, 500, 9, 6, 210, 800, 500 + 100 + 210 + 1000, 10,
                  2, gsStageCleared},
        TItemCase{"GameOverTickEntersRedStone", ckRedStone, 0, 800, 500, 3, 6, -800, 800, 500, 3, 1, gsGameOver}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Each pickup plays its own wave, seen at the wave list as one sounding copy of that item and none of the others.
TEST_F(TickRules, EachPickupPlaysItsOwnWave) {
  ASSERT_TRUE(Form1->DXSound1->Initialized()) << "no sound device on SDL's dummy audio driver";
  const struct {
    const char* Name;
    TCellKind Item;
    int Wave;  // -1: none
  } Cases[] = {{"sugar cube", ckSugarCube, 0}, {"red stone", ckRedStone, 1}, {"yellow stone", ckYellowStone, 2},
               {"trail", ckTrail, -1},         {"empty", ckEmpty, -1}};
  // Counts only copies that are sounding now; a copy that exists but is silent adds 0.
  const auto Sounding = [](int Wave) {
    int N = 0;
    for (const TSoundCopy& Copy : Form1->DXWaveList1->Items[Wave].Copies()) N += Copy.Sounding;
    return N;
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A fresh opening of the device drops every copy of the waves before.
    Form1->DXSound1->Initialize();
    ASSERT_TRUE(Form1->DXSound1->Initialized());
    // The cases share one game, so board, position and heading are put back each time; otherwise
    // the next tick would enter column 11 and miss the item.
    ClearBoard();
    ViewX = 0;
    StepX = 1;
    StepY = 0;
    Energy = 5000;
    StoneDamage = 800;
    Board[10][9] = C.Item;
    Tick();
    for (int Wave = 0; Wave < 3; ++Wave) EXPECT_EQ(Sounding(Wave), Wave == C.Wave ? 1 : 0) << "wave " << Wave;
  }
}

// The energy check comes before the item takes effect. 801 - 1 - 800 = 0 and 301 - 1 - 800 = -500
// both leave the game playing, and the next tick ends it and sets the energy to 0.
TEST_F(TickRules, ARedStoneThatEmptiesTheEnergyEndsTheGameOnTheNextTick) {
  for (std::int32_t Before : {801, 301}) {
    ClearBoard();
    ViewX = 0;
    StepX = 1;
    GameState = gsPlaying;
    StoneDamage = 800;
    Board[10][9] = ckRedStone;
    Energy = Before;
    Tick();
    EXPECT_EQ(GameState, gsPlaying);
    Tick();
    EXPECT_EQ(GameState, gsGameOver) << Before;
    EXPECT_EQ(Energy, 0);
  }
}

TEST_F(TickRules, YellowStonesRaiseTheShieldAndTheStoneColourFollowsOneTickLater) {
  Energy = 5000;
  for (int X = 10; X <= 14; ++X) Board[X][9] = ckYellowStone;
  const std::uint32_t Red = Game.Surface().ColorMatch(RGB(255, 30, 10));
  const std::uint32_t TopRed = Game.Surface().ColorMatch(RGB(200, 30, 10));
  const std::uint32_t Green = Game.Surface().ColorMatch(RGB(20, 255, 20));
  StoneColor = Red;
  // The colour of a tick follows the damage left by the tick before. Tick 4 brings the damage to
  // 0, so TopRed shows on tick 5; tick 5 brings it to -200, so green shows from tick 6 on.
  const std::uint32_t ColourAfterTick[] = {Red, Red, Red, Red, TopRed, Green, Green};
  const std::int32_t DamageAfterTick[] = {600, 400, 200, 0, -200, -200, -200};
  for (int I = 0; I < 7; ++I) {
    Tick();
    EXPECT_EQ(StoneDamage, DamageAfterTick[I]) << "tick " << I + 1;
    EXPECT_EQ(StoneColor, ColourAfterTick[I]) << "tick " << I + 1;
  }
  EXPECT_EQ(Score, 5 * 200);
}

TEST_F(TickRules, TheTenthCubeStopsTheHeroAndTheDrain) {
  Energy = 501;
  CubesCollected = 9;
  Board[10][9] = ckSugarCube;
  Tick();
  ASSERT_EQ(GameState, gsStageCleared);
  const int X = ViewX;
  for (int I = 0; I < 5; ++I) Tick();
  EXPECT_EQ(ViewX, X);
  EXPECT_EQ(Energy, 710);
}

// The lag count of 5 must change neither the distance nor the energy spent: one call is one cell
// and one unit.
TEST_F(TickRules, ALateTickStillMovesOneCell) {
  Energy = 100;
  Tick(5);
  EXPECT_EQ(ViewX, 1);
  EXPECT_EQ(Energy, 99);
}

// Uses a plain TGame, because the TickRules fixture would clear the start mark and set the state
// to playing. The second tick checks that the board then stays as it is.
TEST(TickInReady, TurnsTheStartMarkIntoTrailAndChangesNothingElse) {
  TGame Game;
  ASSERT_EQ(Board[9][9], ckStartMark);
  TBoard Before = Board;
  Before[9][9] = ckTrail;
  Tick();
  EXPECT_EQ(std::memcmp(Before.Cells, Board.Cells, sizeof Board.Cells), 0);
  EXPECT_EQ(GameState, gsReady);
  EXPECT_EQ(ViewX, 0);
  EXPECT_EQ(Energy, 999);
  Tick();
  EXPECT_EQ(std::memcmp(Before.Cells, Board.Cells, sizeof Board.Cells), 0);
}

// Seeding before the tick and again after it lets the test repeat the tick's draws. This holds
// only while the two offsets are the first numbers that a tick draws, so another draw placed ahead
// of them would break the test.
TEST_F(TickRules, TheGameOverShakesTheDrawingForNineteenTicksThenItIsHome) {
  Energy = 0;
  for (int I = 1; I <= 20; ++I) {
    const std::uint32_t Seed = 1000 + I;
    RandSeed(Seed);
    Tick();
    RandSeed(Seed);
    const int Top = RandomBelow(7) - 4;
    const int Left = RandomBelow(7) - 4;
    if (I < 20) {
      EXPECT_EQ(Form1->DXDraw1->Top(), DrawTop + Top) << "tick " << I << ": the top's offset is drawn first";
      EXPECT_EQ(Form1->DXDraw1->Left(), DrawLeft + Left) << "tick " << I;
    } else {
      EXPECT_EQ(Form1->DXDraw1->Top(), DrawTop);
      EXPECT_EQ(Form1->DXDraw1->Left(), DrawLeft);
    }
    EXPECT_EQ(ShakeTicks, 20 - I);
  }
  // The offsets run from -4 to 2, not evenly around 0, since RandomBelow(7) gives 0 to 6. The set
  // proves that all seven values occur and no others.
  std::set<int> Offsets;
  RandSeed(7);
  for (int I = 0; I < 2000; ++I) Offsets.insert(RandomBelow(7) - 4);
  EXPECT_EQ(Offsets, (std::set<int>{-4, -3, -2, -1, 0, 1, 2}));
}

TEST_F(TickRules, EnterDuringTheShakeStartsTheLevelAtHome) {
  Energy = 0;
  for (int I = 0; I < 5; ++I) Tick();
  ASSERT_GT(ShakeTicks, 0);
  // The random offset may happen to be 0, so the drawing is moved by hand to make sure that Enter
  // has something to bring home.
  Form1->DXDraw1->SetLeft(DrawLeft + 2);
  std::uint16_t Enter = 13;
  Form1->FormKeyDown(Form1, Enter, {});
  EXPECT_EQ(ShakeTicks, 0);
  EXPECT_EQ(Form1->DXDraw1->Left(), DrawLeft);
  EXPECT_EQ(Form1->DXDraw1->Top(), DrawTop);
  for (int I = 0; I < 3; ++I) {
    Tick();
    EXPECT_EQ(Form1->DXDraw1->Left(), DrawLeft);
    EXPECT_EQ(Form1->DXDraw1->Top(), DrawTop);
  }
}

}  // namespace
