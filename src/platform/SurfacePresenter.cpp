// The window-surface path: frames enlarged by our own loops into the window's own surface, only what changed updated.
#include "Classes.h"
#include "Enlarge.h"
#include "Presenters.h"

#include <SDL.h>

#include <cstring>

namespace {

class TSurfacePresenter : public TPresenter {
public:
  explicit TSurfacePresenter(SDL_Window* Window) : TPresenter(Window) {}
  ~TSurfacePresenter() override { Release(true); }
  void Present(SDL_Surface* Picture, int X, int Y, TColor Back) override;

private:
  // Whether Picture, shown at (X, Y), is all of Target's pixels one for one, in its format and row length.
  bool Fills(const SDL_Surface* Picture, int X, int Y, const SDL_Surface* Target) const;
  // Gives the lent picture its own pixels back, with what the window shows when CopyBack (the window's pixels still
  // being there), and lets go of it.
  void Release(bool CopyBack);

  int FTargetWidth = 0, FTargetHeight = 0;
  // At a factor of 1, with nothing around it, the picture is drawn straight into the window's surface: between two
  // frames its pixels are the window's (FLent), and its own (FOwnPixels) wait aside, so that a frame is shown without
  // the copy of the whole picture into the window (0.4 MB a tick in the 320 window: an eighth of the game's CPU in
  // play, by perf). The window keeps the picture it was given: it is held (its reference count) until it is given
  // back, before anything else draws into the window (the bars, another picture, a picture moved off its place) and
  // before SDL may make the window's surface anew (a resize, told with an exposure by Invalidate, which comes first).
  SDL_Surface* FLent = nullptr;
  void* FOwnPixels = nullptr;
};

// sdl2-compat (numbered 2.32.50 and up) keeps an SDL 3 surface beneath each SDL 2 one and draws, copies and frees
// through it: a pixels pointer changed on the SDL 2 side is not the one SDL 3 draws into or frees (the heap was
// corrupted by the first frame in a window there), so there a frame is copied into the window as on other paths.
bool MayLendPixels() {
  static const bool May = !RunningSdlFrom(2, 32, 50);
  return May;
}

bool TSurfacePresenter::Fills(const SDL_Surface* Picture, int X, int Y, const SDL_Surface* Target) const {
  return X == 0 && Y == 0 && Picture->w == FLogicalWidth && Picture->h == FLogicalHeight && Target->w == Picture->w &&
         Target->h == Picture->h && Target->pitch == Picture->pitch &&
         Target->format->format == Picture->format->format && !SDL_MUSTLOCK(Picture) && !SDL_MUSTLOCK(Target) &&
         !(Picture->flags & SDL_PREALLOC);
}

void TSurfacePresenter::Release(bool CopyBack) {
  if (!FLent) return;
  if (CopyBack)
    std::memcpy(FOwnPixels, FLent->pixels, static_cast<std::size_t>(FLent->pitch) * static_cast<std::size_t>(FLent->h));
  FLent->pixels = FOwnPixels;
  SDL_FreeSurface(FLent);
  FLent = nullptr;
  FOwnPixels = nullptr;
}

void TSurfacePresenter::Present(SDL_Surface* Picture, int X, int Y, TColor Back) {
  if (FLogicalWidth <= 0 || FLogicalHeight <= 0) return;
  // Given back while the window's pixels are surely those it was lent: SDL makes a surface anew only inside
  // SDL_GetWindowSurface, after a resize that Invalidate has told.
  if (FLent && (FRepaintAll || Picture != FLent || X != 0 || Y != 0)) Release(true);
  SDL_Surface* Target = SDL_GetWindowSurface(FWindow);
  if (!Target) {
    Release(false);
    return ReportOnce("no window surface to present into");
  }
  // A surface made anew without a word: the pixels lent are gone with the old one, and the picture goes on from its
  // own, as the frame before the loan left them.
  if (FLent && FLent->pixels != Target->pixels) Release(false);
  if (Target->w != FTargetWidth || Target->h != FTargetHeight) {
    FTargetWidth = Target->w;
    FTargetHeight = Target->h;
    FRepaintAll = true;
  }
  const bool Whole = FRepaintAll;
  SDL_Rect Shown{0, 0, Target->w, Target->h};
  if (!FLent) {
    SDL_Rect Changed;
    SDL_Surface* Frame = Compose(Picture, X, Y, FLogicalWidth, FLogicalHeight, Back, Changed);
    if (!Frame) return ReportOnce("cannot compose the frame");
    if (!EnlargeFrame(Frame, Changed, Target, Whole, Shown)) return ReportOnce("cannot copy the frame to the window");
    if (Frame == Picture && MayLendPixels() && Fills(Picture, X, Y, Target)) {
      ++Picture->refcount;
      FLent = Picture;
      FOwnPixels = Picture->pixels;
      Picture->pixels = Target->pixels;
    }
  }
  FRepaintAll = false;
  int Result = 0;
  if (Whole)
    Result = SDL_UpdateWindowSurface(FWindow);
  else if (Shown.w > 0 && Shown.h > 0)
    Result = SDL_UpdateWindowSurfaceRects(FWindow, &Shown, 1);
  if (Result != 0) ReportOnce("cannot update the window");
}

}  // namespace

// Every window of the X11 driver and of the tests' invisible drivers has a surface.
std::unique_ptr<TPresenter> MakeSurfacePresenter(SDL_Window* Window, bool) {
  return std::make_unique<TSurfacePresenter>(Window);
}
