// How a frame reaches the screen: the presenter of a window, its paths (the window's own surface, SDL's renderer)
// and the chooser that picks one; the whole-factor enlargement of the full screen.
#pragma once

#include "Graphics.h"

#include <memory>

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;

// Puts a control's picture on a window at the control's place, the form's colour around it. In full screen the
// picture is part of a logical screen of a fixed size, which is enlarged by the largest whole factor that fits and
// centred on black bars.
class TPresenter {
public:
  virtual ~TPresenter();
  TPresenter(const TPresenter&) = delete;
  TPresenter& operator=(const TPresenter&) = delete;

  // The path's name, as PELLIMORE_PRESENTATION names it.
  const char* Name() const { return FName; }
  // The window shows a logical screen of that size from now on.
  void EnterFullScreen(int LogicalWidth, int LogicalHeight);
  // Shows Picture with its top-left corner at (X, Y) of the client area (of the logical screen in full screen),
  // Back around it.
  virtual void Present(SDL_Surface* Picture, int X, int Y, TColor Back) = 0;
  // The window was uncovered or resized: the next frame draws all of it again.
  void Invalidate() { FRepaintAll = true; }

protected:
  explicit TPresenter(SDL_Window* Window) : FWindow(Window) {}
  // The frame as the screen shows it before any enlarging: the client area, or the full screen's logical picture.
  // Changed is set to the part of it that differs from the frame composed before.
  SDL_Surface* Compose(SDL_Surface* Picture, int X, int Y, int Width, int Height, TColor Back, SDL_Rect& Changed);
  // A problem of presentation, told once for the path: a frame that cannot be shown is no error of the game's, and
  // 43 a second would bury everything else on standard error.
  void ReportOnce(const char* What);

  SDL_Window* FWindow;
  bool FFullScreen = false;
  int FLogicalWidth = 0, FLogicalHeight = 0;
  // Whether the bars and the colour around the picture must be drawn again (first frame, new size, uncovered).
  bool FRepaintAll = true;

private:
  friend std::unique_ptr<TPresenter> ChoosePresenter(SDL_Window* Window);
  const char* FName = "";
  bool FTold = false;
  SDL_Surface* FComposed = nullptr;
  // Where the picture was composed last, and on which colour: the colour around it stays until it moves.
  int FComposedX = 0, FComposedY = 0;
  TColor FComposedColor = 0;
};

// The presenter for a window that is about to be shown (a GL renderer may have SDL make the window anew): through
// SDL's renderer where it runs on a real GPU, which then enlarges the frames, or into the window's own surface where
// the only renderer is a software rasteriser. PELLIMORE_PRESENTATION=renderer or =surface takes that path whatever
// the rasteriser, where it can be had.
std::unique_ptr<TPresenter> ChoosePresenter(SDL_Window* Window);
