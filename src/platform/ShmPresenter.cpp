// The shm path: frames enlarged by our own loops into shared-memory buffers of our own on a Wayland window, the
// compositor told what changed.
#include "Desktop.h"
#include "Enlarge.h"
#include "Presenters.h"
#include "WaylandSurface.h"

#include <SDL.h>

#include <utility>

namespace {

class TWaylandPresenter : public TPresenter {
public:
  TWaylandPresenter(SDL_Window* Window, std::unique_ptr<TWaylandSurface> Surface)
      : TPresenter(Window), FSurface(std::move(Surface)) {}
  void Present(SDL_Surface* Picture, int X, int Y, TColor Back) override;

private:
  std::unique_ptr<TWaylandSurface> FSurface;
  // The window's size in pixels when it was last fitted to the desktop's scale.
  int FFittedWidth = 0, FFittedHeight = 0;
};

void TWaylandPresenter::Present(SDL_Surface* Picture, int X, int Y, TColor Back) {
  if (FLogicalWidth <= 0 || FLogicalHeight <= 0) return;
  // The buffer has the window's pixels: on a HiDPI output its points times the output's scale.
  int Width = 0, Height = 0;
  SDL_GetWindowSizeInPixels(FWindow, &Width, &Height);
  // A fractional scale (or a new one, on another output) gives the window pixels that hold the picture a whole
  // number of times.
  if (Width != FFittedWidth || Height != FFittedHeight) {
    FitToDesktopScale(FWindow, FLogicalWidth, FLogicalHeight);
    SDL_GetWindowSizeInPixels(FWindow, &Width, &Height);
    FFittedWidth = Width;
    FFittedHeight = Height;
  }
  bool Fresh = false;
  SDL_Surface* Target = FSurface->Begin(Width, Height, Fresh);
  // The compositor still reads every buffer: this frame is left out, the next one shows what changed by then.
  if (!Target) return;
  SDL_Rect Changed, Shown;
  SDL_Surface* Frame = Compose(Picture, X, Y, FLogicalWidth, FLogicalHeight, Back, Changed);
  if (!Frame) return ReportOnce("cannot compose the frame");
  const bool Whole = FRepaintAll || Fresh;
  if (!EnlargeFrame(Frame, Changed, Target, Whole, Shown)) return ReportOnce("cannot copy the frame to the window");
  FRepaintAll = false;
  FSurface->Commit(Shown);
}

}  // namespace

std::unique_ptr<TPresenter> MakeShmPresenter(SDL_Window* Window, bool) {
  std::unique_ptr<TWaylandSurface> Surface = TWaylandSurface::Create(Window);
  if (!Surface) return nullptr;
  return std::make_unique<TWaylandPresenter>(Window, std::move(Surface));
}
