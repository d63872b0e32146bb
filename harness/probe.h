// What the probes preloaded into the game share: a log named by a variable, the wall clock they stamp lines with, and
// whether a presented picture holds anything but black.
#pragma once

#include <SDL.h>

#include <fcntl.h>
#include <time.h>

#include <cstdlib>

namespace Probe {

// The file the variable names, opened to append whole lines; -1 where it names none.
inline int OpenLog(const char* Variable) {
  const char* Name = std::getenv(Variable);
  return Name ? open(Name, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644) : -1;
}

// Wall clock, so that the stamps of the game and of the scripts around it compare.
inline long long NowMicroseconds() {
  timespec Now;
  clock_gettime(CLOCK_REALTIME, &Now);
  return static_cast<long long>(Now.tv_sec) * 1000000 + Now.tv_nsec / 1000;
}

// Whether the middle row of the window's picture holds anything but black.
inline bool Drawn(SDL_Window* Window) {
  SDL_Surface* S = SDL_GetWindowSurface(Window);
  if (!S || !S->pixels || S->h < 1) return false;
  const auto* Row = static_cast<const unsigned char*>(S->pixels) + static_cast<long>(S->h / 2) * S->pitch;
  for (int I = 0; I < S->w * S->format->BytesPerPixel; ++I)
    if (Row[I] != 0) return true;
  return false;
}

}  // namespace Probe
