// A measuring probe for the real game, loaded with LD_PRELOAD: it stamps every presented frame, so the pacing and
// the start-up can be read from outside without a change to the game. Writes "microseconds drawn path" per frame
// to the file named by PELLIMORE_PROBE_LOG (wall clock, microseconds; drawn is 0 while the picture is all black,
// and always 1 through the renderer, whose picture the probe cannot read; path is "surface" or "renderer").
#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using TUpdate = int (*)(SDL_Window*);
using TUpdateRects = int (*)(SDL_Window*, const SDL_Rect*, int);
using TPresent = void (*)(SDL_Renderer*);

int LogFile() {
  static const int File = [] {
    const char* Name = std::getenv("PELLIMORE_PROBE_LOG");
    return Name ? open(Name, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644) : -1;
  }();
  return File;
}

// Whether the middle row of the window's picture holds anything but black.
bool Drawn(SDL_Window* Window) {
  SDL_Surface* S = SDL_GetWindowSurface(Window);
  if (!S || !S->pixels || S->h < 1) return false;
  const auto* Row = static_cast<const unsigned char*>(S->pixels) + static_cast<long>(S->h / 2) * S->pitch;
  for (int I = 0; I < S->w * S->format->BytesPerPixel; ++I)
    if (Row[I] != 0) return true;
  return false;
}

void Stamp(bool Drawn, const char* Path) {
  timespec Now;
  clock_gettime(CLOCK_REALTIME, &Now);
  if (LogFile() < 0) return;
  char Line[64];
  const int N = std::snprintf(Line, sizeof Line, "%lld %d %s\n",
                              static_cast<long long>(Now.tv_sec) * 1000000 + Now.tv_nsec / 1000, Drawn ? 1 : 0, Path);
  if (write(LogFile(), Line, static_cast<size_t>(N)) != N) std::perror("pacing probe");
}

}  // namespace

extern "C" int SDL_UpdateWindowSurface(SDL_Window* Window) {
  static const auto Real = reinterpret_cast<TUpdate>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
  if (!Real) return SDL_SetError("the probe found no SDL_UpdateWindowSurface");
  const int Result = Real(Window);
  Stamp(Drawn(Window), "surface");
  return Result;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* Window, const SDL_Rect* Rects, int Count) {
  static const auto Real = reinterpret_cast<TUpdateRects>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects"));
  if (!Real) return SDL_SetError("the probe found no SDL_UpdateWindowSurfaceRects");
  const int Result = Real(Window, Rects, Count);
  Stamp(Drawn(Window), "surface");
  return Result;
}

extern "C" void SDL_RenderPresent(SDL_Renderer* Renderer) {
  static const auto Real = reinterpret_cast<TPresent>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  if (!Real) return;
  Real(Renderer);
  Stamp(true, "renderer");
}
