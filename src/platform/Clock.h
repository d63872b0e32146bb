// The millisecond clock's phase, and the last sleep before a tick: one wake-up that ends just after the clock steps.
#pragma once

// SDL's millisecond clock starts afresh with each SDL_Init, at a phase of its own: the phase is learnt again.
void MillisecondClockRestarted();
// Sleeps until SDL's millisecond clock has taken its next step: the last millisecond before a tick passes in a
// single sleep, so that the tick comes on time in one wake-up.
void SleepToNextMillisecond();
