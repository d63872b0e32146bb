// Fuzzes the key handler: long sequences of keys, each followed by a number of ticks of the real main form,
// headless, with the game's invariants checked after every tick. The input's format is in keys_format.h.
#include "keys_format.h"
#include "keys_fuzz_checks.h"
#include "soak.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Enough for a game to run out of energy twice over, or for ten stages of a steered game; a tick draws a whole
// frame, so this bounds the slowest input to about a second.
constexpr int MostTicks = 3000;

soak::THeadlessGame* Game = nullptr;

using namespace keys_format;

// The deepest input so far, for the report at the end of the run.
struct TDepth {
  int Keys = 0, Ticks = 0, HighestLevel = 0, StagesCleared = 0, GamesOver = 0;
};
TDepth Deepest;
// Every key pressed and tick run in the whole run, for a rate comparable across input formats.
long long AllKeys = 0, AllTicks = 0;

void ReportDepth() {
  std::fprintf(stderr,
               "keys_fuzz depth: at most %d keys and %d ticks in one input; level %d the highest played; at most %d "
               "stages cleared and %d games over in one input; %lld keys and %lld ticks in all\n",
               Deepest.Keys, Deepest.Ticks, Deepest.HighestLevel, Deepest.StagesCleared, Deepest.GamesOver, AllKeys,
               AllTicks);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Game = new soak::THeadlessGame;
  std::atexit(ReportDepth);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < HeaderSize) return 0;
  RandSeed(static_cast<std::uint32_t>(Data[0] | Data[1] << 8 | Data[2] << 16) | static_cast<std::uint32_t>(Data[3]) << 24);
  Score = 0;
  BestScore = 0;
  Level = Data[4];
  Form1->DXTimer1->SetInterval(23);
  Form1->StartLevel();
  TDepth Depth;
  for (std::size_t I = HeaderSize; I + 1 < Size && Depth.Ticks < MostTicks; I += 2) {
    if (const std::uint16_t Key = KeyOf(Data[I])) {
      Game->Key(Key);
      ++Depth.Keys;
    }
    for (int N = TicksOf(Data[I + 1]); N > 0 && Depth.Ticks < MostTicks; --N) {
      const TGameState Before = GameState;
      Game->Tick();
      ++Depth.Ticks;
      Depth.HighestLevel = std::max<int>(Depth.HighestLevel, GameState == gsPlaying ? Level : 0);
      if (GameState != Before) {
        Depth.StagesCleared += GameState == gsStageCleared;
        Depth.GamesOver += GameState == gsGameOver;
      }
      if (const std::string Broken = keys_fuzz::BrokenInvariant(); !Broken.empty()) {
        std::fprintf(stderr, "keys_fuzz: after key %d and tick %d: %s\n", Depth.Keys, Depth.Ticks, Broken.c_str());
        __builtin_trap();
      }
    }
  }
  AllKeys += Depth.Keys;
  AllTicks += Depth.Ticks;
  Deepest.Keys = std::max(Deepest.Keys, Depth.Keys);
  Deepest.Ticks = std::max(Deepest.Ticks, Depth.Ticks);
  Deepest.HighestLevel = std::max(Deepest.HighestLevel, Depth.HighestLevel);
  Deepest.StagesCleared = std::max(Deepest.StagesCleared, Depth.StagesCleared);
  Deepest.GamesOver = std::max(Deepest.GamesOver, Depth.GamesOver);
  return 0;
}
