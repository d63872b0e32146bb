// A measuring probe for the real game, loaded with LD_PRELOAD: it stamps every presented frame, so the pacing and
// the start-up can be read from outside without a change to the game. Writes "microseconds drawn path" per frame
// to the file named by PELLIMORE_PROBE_LOG (wall clock, microseconds; drawn is 0 while the picture is all black,
// and always 1 through the renderer, whose picture the probe cannot read; path is "surface" or "renderer"), and
// "microseconds caption" for every caption the game sets to the file named by PELLIMORE_PROBE_CAPTIONS: with -fps
// the game sets one on every tick, and SDL 3 (under sdl2-compat) leaves a caption that has not changed unwritten on
// the window, so that only the game's own call shows each tick on both SDLs.
#include "probe.h"

#include <SDL.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace Probe;

using TUpdate = int (*)(SDL_Window*);
using TUpdateRects = int (*)(SDL_Window*, const SDL_Rect*, int);
using TPresent = void (*)(SDL_Renderer*);
using TSetTitle = void (*)(SDL_Window*, const char*);

int LogFile() {
  static const int File = OpenLog("PELLIMORE_PROBE_LOG");
  return File;
}

int CaptionFile() {
  static const int File = OpenLog("PELLIMORE_PROBE_CAPTIONS");
  return File;
}

void Stamp(bool Drawn, const char* Path) {
  const long long Now = NowMicroseconds();
  if (LogFile() < 0) return;
  char Line[64];
  const int N = std::snprintf(Line, sizeof Line, "%lld %d %s\n", Now, Drawn ? 1 : 0, Path);
  if (write(LogFile(), Line, static_cast<size_t>(N)) != N) std::perror("pacing probe");
}

// One line in one write, so that a reader never meets half of one; a longer caption is cut (the game's are short).
void StampCaption(const char* Caption) {
  const long long Now = NowMicroseconds();
  if (CaptionFile() < 0) return;
  char Line[256];
  int N = std::snprintf(Line, sizeof Line, "%lld %s", Now, Caption ? Caption : "");
  if (N < 0) return;
  N = std::min<int>(N, sizeof Line - 2);
  Line[N++] = '\n';
  if (write(CaptionFile(), Line, static_cast<size_t>(N)) != N) std::perror("caption probe");
}

}  // namespace

extern "C" int SDL_UpdateWindowSurface(SDL_Window* Window) {
  static const auto Real = reinterpret_cast<TUpdate>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
  if (!Real) return SDL_SetError("the probe found no SDL_UpdateWindowSurface");
  const int Result = Real(Window);
  if (LogFile() >= 0) Stamp(Drawn(Window), "surface");
  return Result;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* Window, const SDL_Rect* Rects, int Count) {
  static const auto Real = reinterpret_cast<TUpdateRects>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects"));
  if (!Real) return SDL_SetError("the probe found no SDL_UpdateWindowSurfaceRects");
  const int Result = Real(Window, Rects, Count);
  if (LogFile() >= 0) Stamp(Drawn(Window), "surface");
  return Result;
}

extern "C" void SDL_SetWindowTitle(SDL_Window* Window, const char* Title) {
  static const auto Real = reinterpret_cast<TSetTitle>(dlsym(RTLD_NEXT, "SDL_SetWindowTitle"));
  if (Real) Real(Window, Title);
  StampCaption(Title);
}

extern "C" void SDL_RenderPresent(SDL_Renderer* Renderer) {
  static const auto Real = reinterpret_cast<TPresent>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  if (!Real) return;
  Real(Renderer);
  Stamp(true, "renderer");
}
