// The presenter's common part, frames composed with the form's colour around the picture, and the chooser between
// the paths (each path in a file of its own).
#include "Presentation.h"

#include "Enlarge.h"
#include "Presenters.h"

#include <SDL.h>

#include <string>

namespace {

Uint32 DeviceColor(const SDL_Surface* Target, TColor Color) {
  return SDL_MapRGB(Target->format, Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

// Every path, tried in this order where none is asked for; a path's Make gives nothing where the path does not
// suit the window. The window surface, last, always does.
using TMake = std::unique_ptr<TPresenter> (*)(SDL_Window* Window, bool Asked);
constexpr struct {
  const char* Name;
  TMake Make;
} Paths[] = {
    {"renderer", MakeRendererPresenter},
    {"shm", MakeShmPresenter},
    {"surface", MakeSurfacePresenter},
};

}  // namespace

TPresenter::~TPresenter() {
  if (FComposed) SDL_FreeSurface(FComposed);
}

void TPresenter::SetLogicalSize(int LogicalWidth, int LogicalHeight) {
  FLogicalWidth = LogicalWidth;
  FLogicalHeight = LogicalHeight;
  FRepaintAll = true;
}

void TPresenter::ReportOnce(const char* What) {
  if (FTold) return;
  FTold = true;
  SaySDLError(What);
}

SDL_Surface* TPresenter::Compose(SDL_Surface* Picture, int X, int Y, int Width, int Height, TColor Back,
                                 SDL_Rect& Changed) {
  const SDL_Rect All{0, 0, Width, Height};
  // A picture that covers the whole area in the frame's own format is the frame: one copy fewer. What was composed
  // before is then out of date, and the next frame composed is composed whole.
  if (X == 0 && Y == 0 && Picture->w == Width && Picture->h == Height &&
      Picture->format->format == SDL_PIXELFORMAT_RGB888) {
    if (FComposed) SDL_FreeSurface(FComposed);
    FComposed = nullptr;
    Changed = All;
    return Picture;
  }
  SDL_Rect At{X, Y, Picture->w, Picture->h};
  bool Whole = false;
  if (!FComposed || FComposed->w != Width || FComposed->h != Height) {
    if (FComposed) SDL_FreeSurface(FComposed);
    FComposed = SDL_CreateRGBSurfaceWithFormat(0, Width, Height, 32, SDL_PIXELFORMAT_RGB888);
    if (!FComposed) return nullptr;
    Whole = true;
  }
  const bool Moved = Whole || X != FComposedX || Y != FComposedY || Back != FComposedColor;
  // What the picture left uncovered before and now: the form's colour, only where the picture moves.
  if (Moved) FillAround(FComposed, At, DeviceColor(FComposed, Back));
  if (!CopyRgb565(Picture, FComposed, At) && SDL_BlitSurface(Picture, nullptr, FComposed, &At) != 0) return nullptr;
  SDL_Rect Before{FComposedX, FComposedY, Picture->w, Picture->h}, Both = At;
  if (Whole || Back != FComposedColor) Both = All;
  else if (Moved) SDL_UnionRect(&At, &Before, &Both);
  if (!SDL_IntersectRect(&Both, &All, &Changed)) Changed = {0, 0, 0, 0};
  FComposedX = X;
  FComposedY = Y;
  FComposedColor = Back;
  return FComposed;
}

std::unique_ptr<TPresenter> ChoosePresenter(SDL_Window* Window) {
  const char* Forced = SDL_getenv("PELLIMORE_PRESENTATION");
  const std::string Asked = Forced ? Forced : "";
  std::unique_ptr<TPresenter> Presenter;
  // The path asked for first; where it cannot be had, the others as if none had been asked for.
  for (const bool AskedFor : {true, false})
    for (const auto& Path : Paths)
      if (!Presenter && (Asked == Path.Name) == AskedFor) {
        Presenter = Path.Make(Window, AskedFor);
        if (Presenter) Presenter->FName = Path.Name;
      }
  return Presenter;
}
