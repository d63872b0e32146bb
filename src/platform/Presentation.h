// How a frame reaches the screen: the presenter of a window and the chooser that picks its path (the window's own
// surface, SDL's renderer, our own Wayland buffers: a file each), which enlarges by whole factors to any window size.
#pragma once

#include "Graphics.h"

#include <memory>

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;
struct SDL_Renderer;
struct SDL_RendererInfo;

// Puts a control's picture on a window at the control's place, the form's colour around it, in a logical client
// area of a fixed size: the form's client size in pixels, or the full screen's logical screen. Whatever size the
// window gets (its own, a tile, maximised, full screen, a HiDPI drawable of more pixels than points), that area is
// enlarged by the largest whole factor that fits, never smoothed, and centred on black bars, which are drawn once per
// size; each frame enlarges and shows anew only what changed.
class TPresenter {
public:
  virtual ~TPresenter();
  TPresenter(const TPresenter&) = delete;
  TPresenter& operator=(const TPresenter&) = delete;

  // The path's name, as PELLIMORE_PRESENTATION names it.
  const char* Name() const { return FName; }
  // The logical client area of the window, in the pixels the pictures have.
  void SetLogicalSize(int LogicalWidth, int LogicalHeight);
  // The window shows a logical screen of that size from now on.
  void EnterFullScreen(int LogicalWidth, int LogicalHeight) { SetLogicalSize(LogicalWidth, LogicalHeight); }
  // Shows Picture with its top-left corner at (X, Y) of the client area (of the logical screen in full screen),
  // Back around it.
  virtual void Present(SDL_Surface* Picture, int X, int Y, TColor Back) = 0;
  // The window was uncovered or resized: the next frame draws all of it again.
  void Invalidate() { FRepaintAll = true; }

protected:
  explicit TPresenter(SDL_Window* Window) : FWindow(Window) {}
  // The frame as the screen shows it before any enlarging: the client area, or the full screen's logical picture.
  // Changed is set to the part of it that differs from the frame composed before. It is Picture itself where Picture
  // covers all of it in the frame's format, so it is only read. The paths that enlarge it themselves do so with
  // EnlargeFrame (Enlarge.h).
  SDL_Surface* Compose(SDL_Surface* Picture, int X, int Y, int Width, int Height, TColor Back, SDL_Rect& Changed);
  // A problem of presentation, told once for the path: a frame that cannot be shown is no error of the game's, and
  // 43 a second would bury everything else on standard error.
  void ReportOnce(const char* What);

  SDL_Window* FWindow;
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
// SDL's renderer where it runs on a real GPU, which then enlarges the frames; where the only renderer is a software
// rasteriser, into shared-memory buffers of our own on Wayland (SDL 2.26 has no software framebuffer there: its window
// surface goes through that rasteriser) and into the window's own surface elsewhere. PELLIMORE_PRESENTATION=renderer,
// =shm or =surface takes that path whatever the rasteriser, where it can be had.
std::unique_ptr<TPresenter> ChoosePresenter(SDL_Window* Window);

// Where none is asked for, SDL's renderer is kept only where it draws on a GPU, which then enlarges the frames for
// nothing: Info is the renderer's, GlRenderer the name GL gives its rasteriser (GL_RENDERER) for a GL renderer, or
// nullptr. Mesa's CPU rasterisers (llvmpipe, softpipe: Xvfb, most virtual machines) and SDL's software renderer
// cost more than the window surface's own loops.
bool RendersOnGpu(const SDL_RendererInfo& Info, const char* GlRenderer);

// The choice where none is asked for, once SDL has made Renderer for Window: the renderer's presenter, which takes
// the renderer, where it draws on a GPU; else nullptr, the renderer given back, and another path it is.
std::unique_ptr<TPresenter> ChooseForRenderer(SDL_Window* Window, SDL_Renderer* Renderer);
