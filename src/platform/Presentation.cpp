// The presentation paths: frames composed with the form's colour, enlarged by whole factors into the window surface or
// our own Wayland buffers, or uploaded to a renderer's texture that the GPU enlarges; and the chooser between them.
#include "Presentation.h"

#include "Desktop.h"
#include "WaylandSurface.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Fills what a picture at Covered leaves of the target: filling all of it each frame costs as much as the picture.
void FillAround(SDL_Surface* Target, const SDL_Rect& Covered, Uint32 Value) {
  const SDL_Rect Whole{0, 0, Target->w, Target->h};
  SDL_Rect C;
  if (!SDL_IntersectRect(&Covered, &Whole, &C)) {
    SDL_FillRect(Target, nullptr, Value);
    return;
  }
  const SDL_Rect Around[4] = {{0, 0, Target->w, C.y},
                              {0, C.y + C.h, Target->w, Target->h - C.y - C.h},
                              {0, C.y, C.x, C.h},
                              {C.x + C.w, C.y, Target->w - C.x - C.w, C.h}};
  for (const SDL_Rect& R : Around) {
    if (R.w <= 0 || R.h <= 0) continue;
    if (Target->format->BytesPerPixel != 4) {
      SDL_FillRect(Target, &R, Value);
      continue;
    }
    // Plain stores: SDL's fill streams past the cache and is slow on the short rows beside the picture.
    for (int Y = R.y; Y < R.y + R.h; ++Y)
      std::fill_n(reinterpret_cast<Uint32*>(static_cast<Uint8*>(Target->pixels) + Y * Target->pitch) + R.x, R.w, Value);
  }
}

// A 16-bit picture onto the 32-bit screen picture with the channel values that SDL_GetRGB reads from it: SDL's own
// copy from RGB565 reads some greens one step lower (full green as 254, so white would not be white).
bool Copy565(SDL_Surface* Picture, SDL_Surface* Target, const SDL_Rect& At) {
  if (Picture->format->format != SDL_PIXELFORMAT_RGB565 || Target->format->format != SDL_PIXELFORMAT_RGB888)
    return false;
  static const std::vector<Uint32> Table = [] {
    std::vector<Uint32> T(65536);
    SDL_PixelFormat* F = SDL_AllocFormat(SDL_PIXELFORMAT_RGB565);
    for (Uint32 V = 0; V < 65536; ++V) {
      Uint8 R = 0, G = 0, B = 0;
      if (F) SDL_GetRGB(V, F, &R, &G, &B);
      T[V] = static_cast<Uint32>(R) << 16 | static_cast<Uint32>(G) << 8 | B;
    }
    if (F) SDL_FreeFormat(F);
    return T;
  }();
  const SDL_Rect Whole{0, 0, Target->w, Target->h};
  SDL_Rect C;
  if (!SDL_IntersectRect(&At, &Whole, &C)) return true;
  for (int Y = C.y; Y < C.y + C.h; ++Y) {
    const auto* From = reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(Picture->pixels) +
                                                       (Y - At.y) * Picture->pitch) + (C.x - At.x);
    auto* To = reinterpret_cast<Uint32*>(static_cast<Uint8*>(Target->pixels) + Y * Target->pitch) + C.x;
    for (int X = 0; X < C.w; ++X) To[X] = Table[From[X]];
  }
  return true;
}

// Stores a row to the screen past the caches: the enlarged picture is read only by the window system, and on a
// large screen it is many times the size of the caches, so ordinary stores would first read every line they fill.
void StreamRow(Uint32* To, const Uint32* From, int Count) {
  int X = 0;
#if defined(__SSE2__)
  for (; X < Count && (reinterpret_cast<std::uintptr_t>(To + X) & 15) != 0; ++X) To[X] = From[X];
  for (; X + 4 <= Count; X += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(To + X), _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + X)));
#endif
  for (; X < Count; ++X) To[X] = From[X];
}

// The part Part of the screen picture enlarged by a whole factor to (ToX, ToY) of the target: each row widened once
// into a buffer that stays in the cache, then streamed to its Factor rows of the screen.
bool ScaleWhole(SDL_Surface* Source, const SDL_Rect& Part, SDL_Surface* Target, int ToX, int ToY, int Factor) {
  if (Source->format->format != Target->format->format || Source->format->BytesPerPixel != 4) return false;
  const int Width = Part.w * Factor;
  if (ToX < 0 || ToY < 0 || ToX + Width > Target->w || ToY + Part.h * Factor > Target->h) return false;
  static std::vector<Uint32> Row;
  Row.resize(static_cast<size_t>(Width));
  for (int Y = 0; Y < Part.h; ++Y) {
    const auto* From =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(Source->pixels) + (Part.y + Y) * Source->pitch) +
        Part.x;
    Uint32* Wide = Row.data();
    if (Factor == 2) {
      // The common case on today's screens, written so that the compiler can widen it.
      for (int X = 0; X < Part.w; ++X) Wide[2 * X] = Wide[2 * X + 1] = From[X];
    } else {
      for (int X = 0; X < Part.w; ++X)
        for (int K = 0; K < Factor; ++K) *Wide++ = From[X];
    }
    auto* First = static_cast<Uint8*>(Target->pixels) + (ToY + Y * Factor) * Target->pitch;
    for (int K = 0; K < Factor; ++K)
      StreamRow(reinterpret_cast<Uint32*>(First + K * Target->pitch) + ToX, Row.data(), Width);
  }
#if defined(__SSE2__)
  _mm_sfence();
#endif
  return true;
}

// The largest whole factor by which Width x Height fits the target, the result centred.
SDL_Rect Enlarged(int Width, int Height, int TargetWidth, int TargetHeight, int& Factor) {
  Factor = std::max(1, std::min(TargetWidth / Width, TargetHeight / Height));
  return {(TargetWidth - Width * Factor) / 2, (TargetHeight - Height * Factor) / 2, Width * Factor, Height * Factor};
}

Uint32 DeviceColor(const SDL_Surface* Target, TColor Color) {
  return SDL_MapRGB(Target->format, Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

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

// Into the window's own surface, by our own loops.
class TSurfacePresenter : public TPresenter {
public:
  // Every window of the X11 driver and of the tests' invisible drivers has a surface.
  static std::unique_ptr<TPresenter> Make(SDL_Window* Window, bool) {
    return std::unique_ptr<TPresenter>(new TSurfacePresenter(Window));
  }
  void Present(SDL_Surface* Picture, int X, int Y, TColor Back) override;

private:
  using TPresenter::TPresenter;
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
  if (!EnlargeInto(Frame, Changed, Target, Whole, Shown)) return ReportOnce("cannot copy the frame to the window");
  FRepaintAll = false;
  int Result = 0;
  if (Whole)
    Result = SDL_UpdateWindowSurface(FWindow);
  else if (Shown.w > 0 && Shown.h > 0)
    Result = SDL_UpdateWindowSurfaceRects(FWindow, &Shown, 1);
  if (Result != 0) ReportOnce("cannot update the window");
}

// Into shared-memory buffers of our own on a Wayland window, the compositor told what changed.
class TWaylandPresenter : public TPresenter {
public:
  static std::unique_ptr<TPresenter> Make(SDL_Window* Window, bool Asked);
  void Present(SDL_Surface* Picture, int X, int Y, TColor Back) override;

private:
  TWaylandPresenter(SDL_Window* Window, std::unique_ptr<TWaylandSurface> Surface)
      : TPresenter(Window), FSurface(std::move(Surface)) {}
  std::unique_ptr<TWaylandSurface> FSurface;
};

std::unique_ptr<TPresenter> TWaylandPresenter::Make(SDL_Window* Window, bool) {
  std::unique_ptr<TWaylandSurface> Surface = TWaylandSurface::Create(Window);
  if (!Surface) return nullptr;
  return std::unique_ptr<TPresenter>(new TWaylandPresenter(Window, std::move(Surface)));
}

void TWaylandPresenter::Present(SDL_Surface* Picture, int X, int Y, TColor Back) {
  if (FLogicalWidth <= 0 || FLogicalHeight <= 0) return;
  // The buffer has the window's pixels: on a HiDPI output its points times the output's scale.
  int Width = 0, Height = 0;
  SDL_GetWindowSizeInPixels(FWindow, &Width, &Height);
  bool Fresh = false;
  SDL_Surface* Target = FSurface->Begin(Width, Height, Fresh);
  // The compositor still reads every buffer: this frame is left out, the next one shows what changed by then.
  if (!Target) return;
  SDL_Rect Changed, Shown;
  SDL_Surface* Frame = Compose(Picture, X, Y, FLogicalWidth, FLogicalHeight, Back, Changed);
  if (!Frame) return ReportOnce("cannot compose the frame");
  const bool Whole = FRepaintAll || Fresh;
  if (!EnlargeInto(Frame, Changed, Target, Whole, Shown)) return ReportOnce("cannot copy the frame to the window");
  FRepaintAll = false;
  FSurface->Commit(Shown);
}

// Through SDL's renderer: the composed frame uploaded to a streaming texture, which the GPU enlarges.
class TRendererPresenter : public TPresenter {
public:
  // The presenter that takes a renderer made for the window.
  static std::unique_ptr<TPresenter> Wrap(SDL_Window* Window, SDL_Renderer* Renderer) {
    return std::unique_ptr<TPresenter>(new TRendererPresenter(Window, Renderer));
  }
  // Not by itself where the only renderer would be a software rasteriser; asked for, any renderer will do, SDL's own
  // software one included (the tests' invisible drivers have no other).
  static std::unique_ptr<TPresenter> Make(SDL_Window* Window, bool Asked);
  ~TRendererPresenter() override;
  void Present(SDL_Surface* Picture, int X, int Y, TColor Back) override;

private:
  TRendererPresenter(SDL_Window* Window, SDL_Renderer* Renderer) : TPresenter(Window), FRenderer(Renderer) {}
  SDL_Renderer* FRenderer;
  SDL_Texture* FTexture = nullptr;
};

std::unique_ptr<TPresenter> TRendererPresenter::Make(SDL_Window* Window, bool Asked) {
  // The invisible drivers of the tests read the window surface back.
  if (!Asked && InvisibleDriver()) return nullptr;
  // An X server without direct rendering (Xvfb, Xvnc, most virtual machines) offers only Mesa's CPU rasteriser; asking
  // GL itself would load it, and with it some 70 MB that stay for the whole run.
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (!Asked && Driver && std::strcmp(Driver, "x11") == 0 && !DirectRendering(Window)) return nullptr;
  SDL_Renderer* Renderer = SDL_CreateRenderer(Window, -1, Asked ? 0 : SDL_RENDERER_ACCELERATED);
  if (!Renderer) {
    SaySDLError("no renderer, presenting into the window surface");
    return nullptr;
  }
  return Asked ? Wrap(Window, Renderer) : ChooseForRenderer(Window, Renderer);
}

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
  const SDL_Rect Scaled = Enlarged(Width, Height, OutWidth, OutHeight, Factor);
  // The upload is the CPU's whole share: only what changed, at most the logical picture, whatever the screen.
  const void* Pixels = static_cast<const Uint8*>(Frame->pixels) + Changed.y * Frame->pitch + Changed.x * 4;
  if ((Changed.w > 0 && Changed.h > 0 && SDL_UpdateTexture(FTexture, &Changed, Pixels, Frame->pitch) != 0) ||
      SDL_SetRenderDrawColor(FRenderer, 0, 0, 0, 255) != 0 || SDL_RenderClear(FRenderer) != 0 ||
      SDL_RenderCopy(FRenderer, FTexture, nullptr, &Scaled) != 0)
    return ReportOnce("cannot draw the frame");
  SDL_RenderPresent(FRenderer);
}

// Every path, tried in this order where none is asked for; a path's Make gives nothing where the path does not
// suit the window. The window surface, last, always does.
using TMake = std::unique_ptr<TPresenter> (*)(SDL_Window* Window, bool Asked);
constexpr struct {
  const char* Name;
  TMake Make;
} Paths[] = {
    {"renderer", TRendererPresenter::Make},
    {"shm", TWaylandPresenter::Make},
    {"surface", TSurfacePresenter::Make},
};

}  // namespace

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
  return TRendererPresenter::Wrap(Window, Renderer);
}

TPresenter::~TPresenter() {
  if (FComposed) SDL_FreeSurface(FComposed);
}

void TPresenter::SetLogicalSize(int LogicalWidth, int LogicalHeight) {
  FLogicalWidth = LogicalWidth;
  FLogicalHeight = LogicalHeight;
  FRepaintAll = true;
}

bool TPresenter::EnlargeInto(SDL_Surface* Frame, SDL_Rect Changed, SDL_Surface* Target, bool Whole, SDL_Rect& Shown) {
  int Factor = 1;
  const SDL_Rect Scaled = Enlarged(FLogicalWidth, FLogicalHeight, Target->w, Target->h, Factor);
  if (Whole) {
    FillAround(Target, Scaled, SDL_MapRGB(Target->format, 0, 0, 0));
    Changed = {0, 0, FLogicalWidth, FLogicalHeight};
  }
  const SDL_Rect To{Scaled.x + Changed.x * Factor, Scaled.y + Changed.y * Factor, Changed.w * Factor,
                    Changed.h * Factor};
  const SDL_Rect All{0, 0, Target->w, Target->h};
  if (Whole)
    Shown = All;
  else if (!SDL_IntersectRect(&To, &All, &Shown))
    Shown = {0, 0, 0, 0};
  if (Changed.w <= 0 || Changed.h <= 0 || ScaleWhole(Frame, Changed, Target, To.x, To.y, Factor)) return true;
  // Another pixel format, or a window smaller than the picture: SDL's copies, which never smooth either.
  SDL_Rect At = To;
  return (Factor == 1 ? SDL_BlitSurface(Frame, &Changed, Target, &At) : SDL_BlitScaled(Frame, &Changed, Target, &At)) == 0;
}

void TPresenter::ReportOnce(const char* What) {
  if (FTold) return;
  FTold = true;
  SaySDLError(What);
}

SDL_Surface* TPresenter::Compose(SDL_Surface* Picture, int X, int Y, int Width, int Height, TColor Back,
                                 SDL_Rect& Changed) {
  const SDL_Rect All{0, 0, Width, Height};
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
  if (!Copy565(Picture, FComposed, At) && SDL_BlitSurface(Picture, nullptr, FComposed, &At) != 0) return nullptr;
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
