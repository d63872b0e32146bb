// The long soak: a million ticks of the headless game with a random player, every invariant checked after every
// tick, and the memory compared between the hundred-thousandth tick and the end. Usage: soak [TICKS] [SEED]
#include "soak.h"

#include <chrono>
#include <cstdio>

// Under AddressSanitizer the resident set grows with its quarantine and its record of allocation stacks; the heap
// it reports itself tells whether the game's own memory stays flat.
#if defined(__SANITIZE_ADDRESS__)
#include <cstddef>
#define SOAK_UNDER_ASAN 1
// The sanitizer runtime's own count of the bytes held by live allocations (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The memory that has to stay flat, in kB, and what it is called.
long FlatKilobytes() {
#ifdef SOAK_UNDER_ASAN
  return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
  return soak::StatusKilobytes("VmRSS");
#endif
}

#ifdef SOAK_UNDER_ASAN
const char* const FlatName = "live heap";
#else
const char* const FlatName = "VmRSS";
#endif

}  // namespace

int main(int argc, char* argv[]) {
  const long Ticks = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  const std::uint32_t Seed = argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1;
  if (Ticks < 1) {
    std::fprintf(stderr, "soak: the number of ticks must be positive\n");
    return 2;
  }
  soak::THeadlessGame Game;
  soak::TRandomPlayer Player(Seed);
  RandSeed(Seed);
  // The first level again, from the seed, so that a run can be repeated.
  Form1->StartLevel();
  long GameOvers = 0, Clears = 0, FlatAtTenth = -1, RssAtTenth = -1;
  int HighestLevel = Level;
  TGameState Last = GameState;
  const auto Start = std::chrono::steady_clock::now();
  for (long I = 1; I <= Ticks; ++I) {
    if (const std::uint16_t Key = Player.NextKey()) Game.Key(Key);
    Game.Tick();
    if (const std::string Broken = soak::BrokenInvariant(); !Broken.empty()) {
      std::fprintf(stderr, "soak: after tick %ld: %s\n", I, Broken.c_str());
      return 1;
    }
    if (GameState != Last) {
      GameOvers += GameState == gsGameOver;
      Clears += GameState == gsStageCleared;
      Last = GameState;
    }
    if (Level > HighestLevel) HighestLevel = Level;
    if (I == Ticks / 10) {
      FlatAtTenth = FlatKilobytes();
      RssAtTenth = soak::StatusKilobytes("VmRSS");
    }
  }
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  const long FlatAtEnd = FlatKilobytes(), RssAtEnd = soak::StatusKilobytes("VmRSS");
  std::printf("soak: %ld ticks in %.1f s (%.1f us a tick), seed %u\n", Ticks, Seconds, Seconds * 1e6 / Ticks, Seed);
  std::printf("soak: %ld game overs, %ld stages cleared, highest level %d, all invariants held\n", GameOvers, Clears,
              HighestLevel);
  std::printf("soak: VmRSS %ld kB at tick %ld, %ld kB at the end, VmHWM %ld kB\n", RssAtTenth, Ticks / 10, RssAtEnd,
              soak::StatusKilobytes("VmHWM"));
  std::printf("soak: %s %ld kB at tick %ld, %ld kB at the end\n", FlatName, FlatAtTenth, Ticks / 10, FlatAtEnd);
  // Flat: no more than 256 kB more at the end than at a tenth of the way.
  if (FlatAtEnd - FlatAtTenth > 256) {
    std::fprintf(stderr, "soak: %s grew by %ld kB\n", FlatName, FlatAtEnd - FlatAtTenth);
    return 1;
  }
  return 0;
}
