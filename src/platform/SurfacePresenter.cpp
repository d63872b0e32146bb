// The window-surface path: frames enlarged by our own loops into the window's own surface, only what changed updated.
#include "Enlarge.h"
#include "Presenters.h"

#include <SDL.h>

namespace {

class TSurfacePresenter : public TPresenter {
public:
  explicit TSurfacePresenter(SDL_Window* Window) : TPresenter(Window) {}
  void Present(SDL_Surface* Picture, int X, int Y, TColor Back) override;

private:
  int FTargetWidth = 0, FTargetHeight = 0;
};

void TSurfacePresenter::Present(SDL_Surface* Picture, int X, int Y, TColor Back) {
  if (FLogicalWidth <= 0 || FLogicalHeight <= 0) return;
  SDL_Surface* Target = SDL_GetWindowSurface(FWindow);
  if (!Target) return ReportOnce("no window surface to present into");
  if (Target->w != FTargetWidth || Target->h != FTargetHeight) {
    FTargetWidth = Target->w;
    FTargetHeight = Target->h;
    FRepaintAll = true;
  }
  SDL_Rect Changed, Shown;
  SDL_Surface* Frame = Compose(Picture, X, Y, FLogicalWidth, FLogicalHeight, Back, Changed);
  if (!Frame) return ReportOnce("cannot compose the frame");
  const bool Whole = FRepaintAll;
  if (!EnlargeFrame(Frame, Changed, Target, Whole, Shown)) return ReportOnce("cannot copy the frame to the window");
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
