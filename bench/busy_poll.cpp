// The frame timer's schedule run as a busy poll of SDL_GetTicks, for comparison with the real game's sleeping
// loop: prints one line per tick ("wall-clock microseconds") and, on standard error, the CPU time it took.
// Usage: busy_poll SECONDS [INTERVAL-MS]
#include <SDL.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

long long Micros(clockid_t Clock) {
  timespec T;
  clock_gettime(Clock, &T);
  return static_cast<long long>(T.tv_sec) * 1000000 + T.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char* argv[]) {
  const double Seconds = argc > 1 ? std::atof(argv[1]) : 10;
  const Uint32 Interval = argc > 2 ? static_cast<Uint32>(std::atoi(argv[2])) : 23;
  if (Seconds <= 0 || Interval < 1) {
    std::fprintf(stderr, "usage: busy_poll SECONDS [INTERVAL-MS]\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "busy_poll: SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  std::vector<long long> Ticks;
  Ticks.reserve(static_cast<size_t>(Seconds * 1000 / Interval) + 16);
  const long long Cpu0 = Micros(CLOCK_PROCESS_CPUTIME_ID), Wall0 = Micros(CLOCK_MONOTONIC);
  const long long End = Wall0 + static_cast<long long>(Seconds * 1e6);
  Uint32 Last = SDL_GetTicks();
  // The timer's rule: a tick once Interval milliseconds have passed since the last one, checked without a pause.
  while (Micros(CLOCK_MONOTONIC) < End) {
    const Uint32 Now = SDL_GetTicks();
    if (Now - Last < Interval) continue;
    Last = Now;
    Ticks.push_back(Micros(CLOCK_REALTIME));
  }
  const long long Cpu = Micros(CLOCK_PROCESS_CPUTIME_ID) - Cpu0, Wall = Micros(CLOCK_MONOTONIC) - Wall0;
  for (long long T : Ticks) std::printf("%lld 1\n", T);
  std::fprintf(stderr, "cpu %lld wall %lld\n", Cpu, Wall);
  SDL_Quit();
  return 0;
}
