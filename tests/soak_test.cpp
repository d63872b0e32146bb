// A short soak of the headless game under random play: the invariants hold after every tick, through game overs,
// cleared stages and level starts.
#include "soak.h"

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

}  // namespace
