// The last sleep before a tick ends just after SDL's millisecond clock steps: never before it (the tick would find its
// millisecond not yet come, and wait another), and on the step itself, not one later; again after SDL starts anew.
#include "Clock.h"

#include <gtest/gtest.h>

#include <SDL.h>

TEST(Clock, TheSleepEndsJustAfterTheMillisecondSteps) {
  // SDL's millisecond clock starts afresh with each SDL_Init, at a phase of its own.
  for (int Start = 0; Start < 2; ++Start) {
    ASSERT_EQ(SDL_Init(SDL_INIT_TIMER), 0) << SDL_GetError();
    MillisecondClockRestarted();
    constexpr int Sleeps = 100;
    // A processor taken away now and then makes a sleep end late, on a busy machine (or under Wine's scheduler) for
    // most of a round; one aimed at the wrong step always does: so of up to three rounds, one must land on the step
    // a quarter of the time, and no sleep of any round may end before it.
    int OnTheStep = 0;
    for (int Round = 0; Round < 3 && OnTheStep < Sleeps / 4; ++Round) {
      OnTheStep = 0;
      for (int I = 0; I < Sleeps; ++I) {
        const Uint64 Before = SDL_GetTicks64();
        SleepToNextMillisecond();
        const Uint64 After = SDL_GetTicks64();
        ASSERT_GT(After, Before) << "sleep " << I << " of start " << Start << " ended before the step";
        if (After == Before + 1) ++OnTheStep;
      }
    }
    EXPECT_GE(OnTheStep, Sleeps / 4) << "start " << Start;
    SDL_Quit();
  }
}
