// Fuzzes the key handler: short sequences of keys, each followed by a few ticks of the real main form, headless, from
// one of the moments of whole games recorded when the fuzzer starts, with the game's invariants checked after every
// tick. The input's format is in keys_format.h, the starts in keys_starts.h.
#include "keys_format.h"
#include "keys_fuzz_checks.h"
#include "keys_starts.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

soak::THeadlessGame* Game = nullptr;
std::vector<keys_starts::TStart>* Starts = nullptr;

using namespace keys_format;

// What the inputs reached, for the report at the end of the run.
struct TReach {
  int MostKeys = 0, MostTicks = 0, HighestLevel = 0;
  long long Inputs = 0, Keys = 0, Ticks = 0, StagesCleared = 0, GamesOver = 0, LevelsStarted = 0;
};
TReach Reach;

void Report() {
  int Level = 0, Stages = 0, Overs = 0;
  for (const keys_starts::TStart& S : *Starts) {
    Level = std::max<int>(Level, S.Level);
    Stages = std::max(Stages, S.StagesCleared);
    Overs = std::max(Overs, S.GamesOver);
  }
  std::fprintf(stderr,
               "keys_fuzz depth: %zu starts from %zu recorded games (up to level %d, %d stages cleared and %d games "
               "over in one); at most %d keys and %d ticks in one input, level %d the highest played; %lld inputs "
               "cleared a stage, %lld ended a game, %lld started a level; %lld keys and %lld ticks in all\n",
               Starts->size(), std::size(keys_starts::Games), Level, Stages, Overs, Reach.MostKeys, Reach.MostTicks,
               Reach.HighestLevel, Reach.StagesCleared, Reach.GamesOver, Reach.LevelsStarted, Reach.Keys, Reach.Ticks);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Game = new soak::THeadlessGame;
  // The frames go to a window of one pixel: how they reach a screen is the platform's, tested by the real-window
  // cases, and copying each whole frame there would cost more than the tick that drew it.
  SDL_SetWindowSize(Form1->Handle(), 1, 1);
  Starts = new std::vector<keys_starts::TStart>(keys_starts::Record(*Game));
  std::atexit(Report);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < HeaderSize) return 0;
  keys_starts::Put((*Starts)[StartOf(Data) % Starts->size()]);
  RandSeed(SeedOf(Data));
  int Keys = 0, Ticks = 0;
  bool Cleared = false, Over = false, Started = false;
  for (std::size_t I = HeaderSize; I + 1 < Size && Ticks < MostTicks; I += 2) {
    if (const std::uint16_t Key = KeyOf(Data[I])) {
      const TGameState Before = GameState;
      Game->Key(Key);
      ++Keys;
      Started |= Before != GameState && GameState == gsReady;
    }
    for (int N = TicksOf(Data[I + 1]); N > 0 && Ticks < MostTicks; --N) {
      const TGameState Before = GameState;
      Game->Tick();
      ++Ticks;
      if (GameState == gsPlaying) Reach.HighestLevel = std::max<int>(Reach.HighestLevel, Level);
      Cleared |= Before != GameState && GameState == gsStageCleared;
      Over |= Before != GameState && GameState == gsGameOver;
      if (const std::string Broken = keys_fuzz::BrokenInvariant(); !Broken.empty()) {
        std::fprintf(stderr, "keys_fuzz: after key %d and tick %d: %s\n", Keys, Ticks, Broken.c_str());
        __builtin_trap();
      }
    }
  }
  ++Reach.Inputs;
  Reach.Keys += Keys;
  Reach.Ticks += Ticks;
  Reach.MostKeys = std::max(Reach.MostKeys, Keys);
  Reach.MostTicks = std::max(Reach.MostTicks, Ticks);
  Reach.StagesCleared += Cleared;
  Reach.GamesOver += Over;
  Reach.LevelsStarted += Started;
  return 0;
}
