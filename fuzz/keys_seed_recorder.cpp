// Writes a key fuzzer seed: the first of the fuzzer's starts at which its game has cleared STAGES stages (or, in no
// game so far, the start with the most), followed by the keys the soak's random player, seeded SEED, presses from
// there for MOST-TICKS ticks (no more than one input plays): a seed that steers for the sugar cubes of a level that
// random keys seldom reach. It says which start it took.
//   keys_seed_recorder FILE SEED STAGES MOST-TICKS
#include "keys_format.h"
#include "keys_starts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

using namespace keys_format;

namespace {

// Appends the key and the ticks after it, in as many records as the tick counts the format has take.
void Put(std::vector<std::uint8_t>& Out, std::uint8_t Key, int Ticks) {
  do {
    const int Chunk = Ticks < 4 ? Ticks : Ticks < 8 ? 3 : std::min(32, Ticks / 8 * 8);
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
  const int Stages = std::atoi(Argv[3]), Ticks = std::min(std::atoi(Argv[4]), MostTicks);
  soak::THeadlessGame Game;
  const std::vector<keys_starts::TStart> Starts = keys_starts::Record(Game);
  std::size_t Chosen = 0;
  for (std::size_t I = 0; I < Starts.size(); ++I) {
    if (Starts[I].StagesCleared > Starts[Chosen].StagesCleared) Chosen = I;
    if (Starts[Chosen].StagesCleared >= Stages) break;
  }
  std::vector<std::uint8_t> Out = {std::uint8_t(Chosen), std::uint8_t(Chosen >> 8), std::uint8_t(Seed),
                                   std::uint8_t(Seed >> 8)};
  keys_starts::Put(Starts[Chosen]);
  RandSeed(Seed & 0xFFFF);
  soak::TRandomPlayer Player(Seed);
  std::uint8_t Pending = NoKey;
  int After = 0;
  for (int Tick = 0; Tick < Ticks; ++Tick) {
    if (const std::uint16_t Key = Player.NextKey()) {
      Put(Out, Pending, After);
      Game.Key(Key);
      Pending = KeyByte(Key);
      After = 0;
    }
    Game.Tick();
    ++After;
  }
  Put(Out, Pending, After);
  std::ofstream(Argv[1], std::ios::binary).write(reinterpret_cast<const char*>(Out.data()), std::streamsize(Out.size()));
  const keys_starts::TStart& S = Starts[Chosen];
  std::printf("keys_seed_recorder: %s: start %zu of %zu (game %d, tick %d, level %d, %d stages cleared), %d ticks, %zu "
              "bytes\n",
              Argv[1], Chosen, Starts.size(), S.Game, S.Tick, int(S.Level), S.StagesCleared, Ticks, Out.size());
  return 0;
}
