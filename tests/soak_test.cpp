// A short soak of the headless game under random play: the invariants hold after every tick, through game overs,
// cleared stages and level starts.
#include "soak.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

struct TSoakRun {
  long GameOvers = 0, Clears = 0, LevelStarts = 0;
};

TSoakRun Soak(std::uint32_t Seed, long Ticks) {
  soak::THeadlessGame Game;
  soak::TRandomPlayer Player(Seed);
  RandSeed(Seed);
  // The first level again, from the seed, so that a run can be repeated.
  Form1->StartLevel();
  TSoakRun Run;
  TGameState Last = GameState;
  for (long I = 1; I <= Ticks; ++I) {
    if (const std::uint16_t Key = Player.NextKey()) Game.Key(Key);
    Game.Tick();
    const std::string Broken = soak::BrokenInvariant();
    EXPECT_EQ(Broken, "") << "after tick " << I << " with seed " << Seed;
    if (!Broken.empty()) break;
    if (GameState != Last) {
      Run.GameOvers += GameState == gsGameOver;
      Run.Clears += GameState == gsStageCleared;
      Run.LevelStarts += GameState == gsReady;
      Last = GameState;
    }
  }
  return Run;
}

class RandomPlay : public testing::TestWithParam<std::uint32_t> {};

TEST_P(RandomPlay, KeepsEveryInvariantThroughGameOversAndClearedStages) {
  const TSoakRun Run = Soak(GetParam(), 2500);
  // The run went through the whole state machine, or it would prove little.
  EXPECT_GT(Run.GameOvers, 0);
  EXPECT_GT(Run.Clears, 0);
  EXPECT_GT(Run.LevelStarts, Run.GameOvers);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomPlay, testing::Values(1u, 77u));

// The check itself finds each kind of broken state, or the soak and the fuzzer would prove nothing.
struct TBreakage {
  const char* Name;
  void (*Break)();
  const char* Found;
};

class BrokenState : public testing::TestWithParam<TBreakage> {};

TEST_P(BrokenState, IsFoundByTheCheck) {
  soak::THeadlessGame Game;
  Game.Tick();
  ASSERT_EQ(soak::BrokenInvariant(), "");
  GetParam().Break();
  EXPECT_THAT(soak::BrokenInvariant(), testing::HasSubstr(GetParam().Found));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BrokenState,
    testing::Values(TBreakage{"NoStep", [] { StepX = StepY = 0; }, "step"},
                    TBreakage{"TwoSteps", [] { StepX = StepY = 1; }, "step"},
                    TBreakage{"LongStep", [] { StepX = 2, StepY = 0; }, "step"},
                    TBreakage{"ViewPastLimit", [] { ViewX = 33; }, "view"},
                    TBreakage{"TrailOutside", [] { Board[0][5] = ckTrail; }, "trail at (0, 5)"},
                    TBreakage{"ItemOnStart", [] { Board[9][9] = ckRedStone; }, "item 3 at (9, 9)"},
                    TBreakage{"ItemOutside", [] { Board[41][3] = ckYellowStone; }, "item 4 at (41, 3)"},
                    TBreakage{"CubeLost", [] { CubesCollected += 1; }, "cubes"},
                    TBreakage{"UnknownCell", [] { Board[20][20] = 7; }, "cell kind 7"}),
    [](const testing::TestParamInfo<TBreakage>& Info) { return std::string(Info.param.Name); });

}  // namespace
