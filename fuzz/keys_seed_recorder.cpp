// Writes a key fuzzer seed from a game played by the soak's random player, who heads for the sugar cubes: a seed
// that clears stages, so that the fuzzer starts from long games that random keys seldom reach. It stops after
// STAGES cleared stages or MOST-TICKS ticks, whichever comes first, and says which.
//   keys_seed_recorder FILE SEED STAGES MOST-TICKS
#include "keys_format.h"
#include "soak.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

using namespace keys_format;

namespace {

// The record's key byte for a key code (NoKey for none).
std::uint8_t KeyByte(std::uint16_t Code) {
  for (std::size_t I = 0; I < std::size(Keys); ++I)
    if (Keys[I] == Code) return std::uint8_t(I);
  return NoKey;
}

// Appends the key and the ticks after it, in as many records as the tick counts the format has take.
void Put(std::vector<std::uint8_t>& Out, std::uint8_t Key, int Ticks) {
  do {
    const int Chunk = Ticks < 4 ? Ticks : Ticks < 8 ? 3 : std::min(256, Ticks / 8 * 8);
    Out.push_back(Key);
    Out.push_back(TicksByte(Chunk));
    Ticks -= Chunk;
    Key = NoKey;
  } while (Ticks > 0);
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 5) {
    std::fprintf(stderr, "usage: keys_seed_recorder FILE SEED STAGES MOST-TICKS\n");
    return 2;
  }
  const std::uint32_t Seed = std::uint32_t(std::strtoul(Argv[2], nullptr, 10));
  const int Stages = std::atoi(Argv[3]), MostTicks = std::atoi(Argv[4]);
  soak::THeadlessGame Game;
  // The start the fuzzer makes of the input's header.
  std::vector<std::uint8_t> Out = {std::uint8_t(Seed), std::uint8_t(Seed >> 8), std::uint8_t(Seed >> 16),
                                   std::uint8_t(Seed >> 24), 1};
  RandSeed(Seed);
  Score = 0;
  BestScore = 0;
  Level = Out[4];
  Form1->DXTimer1->SetInterval(23);
  Form1->StartLevel();
  soak::TRandomPlayer Player(Seed);
  std::uint8_t Pending = NoKey;
  int After = 0, Cleared = 0, Ticks = 0;
  while (Cleared < Stages && Ticks < MostTicks) {
    if (const std::uint16_t Key = Player.NextKey()) {
      Put(Out, Pending, After);
      Game.Key(Key);
      Pending = KeyByte(Key);
      After = 0;
    }
    const TGameState Before = GameState;
    Game.Tick();
    ++Ticks;
    ++After;
    Cleared += GameState != Before && GameState == gsStageCleared;
  }
  Put(Out, Pending, After);
  std::ofstream(Argv[1], std::ios::binary).write(reinterpret_cast<const char*>(Out.data()), std::streamsize(Out.size()));
  std::printf("keys_seed_recorder: %s: %d stages cleared in %d ticks, %zu bytes\n", Argv[1], Cleared, Ticks, Out.size());
  return 0;
}
