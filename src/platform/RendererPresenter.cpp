// The renderer path: the composed frame uploaded to a streaming texture that SDL's renderer enlarges on the GPU; and
// whether a renderer draws on a GPU at all.
#include "Desktop.h"
#include "Enlarge.h"
#include "Presenters.h"

#include <SDL.h>

#include <cstring>

namespace {

bool InvisibleDriver() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  return Driver && (std::strcmp(Driver, "offscreen") == 0 || std::strcmp(Driver, "dummy") == 0);
}

// The name GL gives the rasteriser of a GL renderer, whose context is current once the renderer is made; nullptr for
// any other renderer, or where GL does not say.
const char* GlRendererName(const SDL_RendererInfo& Info) {
  if (std::strncmp(Info.name, "opengl", 6) != 0) return nullptr;
  constexpr unsigned GlRenderer = 0x1F01;
  using TGetString = const unsigned char* (*)(unsigned);
  const auto GetString = reinterpret_cast<TGetString>(SDL_GL_GetProcAddress("glGetString"));
  return GetString && SDL_GL_GetCurrentContext() ? reinterpret_cast<const char*>(GetString(GlRenderer)) : nullptr;
}

class TRendererPresenter : public TPresenter {
public:
  // Takes a renderer made for the window.
  TRendererPresenter(SDL_Window* Window, SDL_Renderer* Renderer) : TPresenter(Window), FRenderer(Renderer) {}
  ~TRendererPresenter() override;
  void Present(SDL_Surface* Picture, int X, int Y, TColor Back) override;

private:
  SDL_Renderer* FRenderer;
  SDL_Texture* FTexture = nullptr;
};

TRendererPresenter::~TRendererPresenter() {
  if (FTexture) SDL_DestroyTexture(FTexture);
  SDL_DestroyRenderer(FRenderer);
}

void TRendererPresenter::Present(SDL_Surface* Picture, int X, int Y, TColor Back) {
  const int Width = FLogicalWidth, Height = FLogicalHeight;
  if (Width <= 0 || Height <= 0) return;
  SDL_Rect Changed;
  SDL_Surface* Frame = Compose(Picture, X, Y, Width, Height, Back, Changed);
  if (!Frame) return ReportOnce("cannot compose the frame");
  int TextureWidth = 0, TextureHeight = 0;
  if (FTexture && SDL_QueryTexture(FTexture, nullptr, nullptr, &TextureWidth, &TextureHeight) != 0)
    return ReportOnce("cannot query the frame's texture");
  if (!FTexture || TextureWidth != Width || TextureHeight != Height) {
    if (FTexture) SDL_DestroyTexture(FTexture);
    FTexture = SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, Width, Height);
    if (!FTexture) return ReportOnce("cannot create the frame's texture");
    // Whole factors, each pixel a sharp square.
    if (SDL_SetTextureScaleMode(FTexture, SDL_ScaleModeNearest) != 0)
      return ReportOnce("cannot set the texture's scaling");
    Changed = {0, 0, Width, Height};
  }
  int OutWidth = 0, OutHeight = 0;
  if (SDL_GetRendererOutputSize(FRenderer, &OutWidth, &OutHeight) != 0)
    return ReportOnce("cannot read the renderer's size");
  int Factor = 1;
  const SDL_Rect Scaled = WholeFactorFit(Width, Height, OutWidth, OutHeight, Factor);
  // The upload is the CPU's whole share: only what changed, at most the logical picture, whatever the screen.
  const void* Pixels = static_cast<const Uint8*>(Frame->pixels) + Changed.y * Frame->pitch + Changed.x * 4;
  if ((Changed.w > 0 && Changed.h > 0 && SDL_UpdateTexture(FTexture, &Changed, Pixels, Frame->pitch) != 0) ||
      SDL_SetRenderDrawColor(FRenderer, 0, 0, 0, 255) != 0 || SDL_RenderClear(FRenderer) != 0 ||
      SDL_RenderCopy(FRenderer, FTexture, nullptr, &Scaled) != 0)
    return ReportOnce("cannot draw the frame");
  SDL_RenderPresent(FRenderer);
}

}  // namespace

// Not by itself where the only renderer would be a software rasteriser; asked for, any renderer will do, SDL's own
// software one included (the tests' invisible drivers have no other).
std::unique_ptr<TPresenter> MakeRendererPresenter(SDL_Window* Window, bool Asked) {
  // The invisible drivers of the tests read the window surface back.
  if (!Asked && InvisibleDriver()) return nullptr;
  // An X server without direct rendering (Xvfb, Xvnc, most virtual machines) offers only Mesa's CPU rasteriser; asking
  // GL itself would load it, and with it some 70 MB that stay for the whole run.
  if (!Asked && !RendererMayUseGpu(Window)) return nullptr;
  SDL_Renderer* Renderer = SDL_CreateRenderer(Window, -1, Asked ? 0 : SDL_RENDERER_ACCELERATED);
  if (!Renderer) {
    SaySDLError("no renderer, presenting into the window surface");
    return nullptr;
  }
  if (Asked) return std::make_unique<TRendererPresenter>(Window, Renderer);
  return ChooseForRenderer(Window, Renderer);
}

bool RendersOnGpu(const SDL_RendererInfo& Info, const char* GlRenderer) {
  if (Info.flags & SDL_RENDERER_SOFTWARE) return false;
  // Renderers other than GL's (Direct3D, Metal, Vulkan) run on what the system gives them: a GPU.
  if (std::strncmp(Info.name, "opengl", 6) != 0) return true;
  if (!GlRenderer) return false;
  for (const char* Soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (std::strstr(GlRenderer, Soft)) return false;
  return true;
}

std::unique_ptr<TPresenter> ChooseForRenderer(SDL_Window* Window, SDL_Renderer* Renderer) {
  SDL_RendererInfo Info;
  bool OnGpu = false;
  if (SDL_GetRendererInfo(Renderer, &Info) != 0)
    SaySDLError("cannot query the renderer");
  else
    OnGpu = RendersOnGpu(Info, GlRendererName(Info));
  if (!OnGpu) {
    SDL_DestroyRenderer(Renderer);
    return nullptr;
  }
  return std::make_unique<TRendererPresenter>(Window, Renderer);
}
