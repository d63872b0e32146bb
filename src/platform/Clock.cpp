// SDL's millisecond clock seen against the monotonic nanosecond clock: the phase of its steps, and a sleep to the next.
#include "Clock.h"

#include "System.h"

#include <SDL.h>

#include <cstdint>

namespace {

// SDL's millisecond clock steps at one fixed phase of its nanosecond counter: learnt once, it lets the last
// millisecond before a tick pass in a single sleep that ends just after the step.
class TMillisecondSteps {
public:
  // Monotonic nanoseconds of SDL's counter at the next step of the millisecond clock after Now.
  std::uint64_t NextStep(std::uint64_t Now) {
    if (!FKnown) Learn();
    const std::uint64_t Into = (Now + Period - FPhase) % Period;
    return Now + (Period - Into);
  }
  void Forget() { FKnown = false; }
  static std::uint64_t Now() {
    static const std::uint64_t Frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t Count = SDL_GetPerformanceCounter();
    return Frequency == 1000000000 ? Count
                                   : static_cast<std::uint64_t>(static_cast<unsigned __int128>(Count) * 1000000000 /
                                                                Frequency);
  }

private:
  static constexpr std::uint64_t Period = 1000000;
  // Watches the clock step (at most a millisecond each time); the first reading after the step bounds it from
  // above, so a wake-up at that phase always finds the step taken. A thread put off the processor between the last
  // reading before the step and the first after it would learn a phase too late, and every tick would then come a
  // millisecond late: of a few steps watched, the one seen most closely counts.
  void Learn() {
    constexpr std::uint64_t CloseEnough = 20000;
    std::uint64_t BestGap = UINT64_MAX;
    for (int Watch = 0; Watch < 8 && BestGap > CloseEnough; ++Watch) {
      const Uint64 Start = SDL_GetTicks64();
      std::uint64_t Before = Now(), After = Before;
      for (int Spins = 0; Spins < 10000000; ++Spins) {
        if (SDL_GetTicks64() != Start) {
          After = Now();
          break;
        }
        Before = Now();
      }
      if (After - Before < BestGap) {
        BestGap = After - Before;
        FPhase = After % Period;
      }
    }
    FKnown = true;
  }
  std::uint64_t FPhase = 0;
  bool FKnown = false;
};

TMillisecondSteps MillisecondSteps;

}  // namespace

void MillisecondClockRestarted() { MillisecondSteps.Forget(); }

void SleepToNextMillisecond() {
  // One sleep to the moment SDL's clock reaches its step.
  const Uint64 Millisecond = SDL_GetTicks64();
  std::uint64_t Now = TMillisecondSteps::Now();
  SleepNanoseconds(MillisecondSteps.NextStep(Now) - Now);
  // The phase learnt lies after the step by as much as the readings that bracketed it took apart: a call in between,
  // just after a step, slept to a step already taken (under Wine, whose clock readings take microseconds each, once in
  // about two thousand sleeps). Once more, then, to the next.
  if (SDL_GetTicks64() != Millisecond) return;
  Now = TMillisecondSteps::Now();
  SleepNanoseconds(MillisecondSteps.NextStep(Now) - Now);
}
