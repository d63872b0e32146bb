// Frames put on a Wayland window's surface in shared-memory buffers of our own, for compositors without a GPU.
#pragma once

#include <memory>
#include <vector>

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;

// SDL 2.26's Wayland driver has no software framebuffer: its window surface goes through its renderer, which on a
// machine without a GPU is Mesa's CPU rasteriser, drawing the whole window anew each frame (on a 1276 x 771 tile half
// a core). These buffers are the compositor's own kind of memory: a frame writes only what changed, and says so.
class TWaylandSurface {
public:
  // Null unless the window lives on Wayland and the compositor offers shared memory.
  static std::unique_ptr<TWaylandSurface> Create(SDL_Window* Window);
  ~TWaylandSurface();
  TWaylandSurface(const TWaylandSurface&) = delete;
  TWaylandSurface& operator=(const TWaylandSurface&) = delete;

  // A buffer of Width x Height pixels (the window's size in pixels, 32-bit XRGB) to draw the next frame into: only
  // what the frame changes is to be drawn, Commit brings the rest up to the last frame shown. Fresh is set for a
  // buffer new at this size, to be drawn whole. Null when the compositor still reads every buffer of ours (the frame
  // is then left out) or no memory could be had.
  SDL_Surface* Begin(int Width, int Height, bool& Fresh);
  // Shows the buffer begun; Changed is what differs from the frame before, in the buffer's pixels.
  void Commit(const SDL_Rect& Changed);

  struct TBuffer;
  struct TConnection;

private:
  TWaylandSurface() = default;
  void Release();
  void Dispatch();

  std::unique_ptr<TConnection> FConnection;
  std::vector<std::unique_ptr<TBuffer>> FBuffers;
  int FWidth = 0, FHeight = 0;
  TBuffer* FDrawing = nullptr;
  TBuffer* FShown = nullptr;
};
