// The drawing surface's operations on SDL surfaces, its text canvas, and the picture list.
#include "DXDraws.h"

#include "DIB.h"
#include "DXSounds.h"
#include "Graphics.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

Uint32 PixelFormatOfDepth(int BitCount) {
  switch (BitCount) {
    case 8: return SDL_PIXELFORMAT_INDEX8;
    case 15: return SDL_PIXELFORMAT_RGB555;
    case 16: return SDL_PIXELFORMAT_RGB565;
    case 24: return SDL_PIXELFORMAT_RGB24;
    default: return SDL_PIXELFORMAT_RGB888;
  }
}

// The rectangle cut to the surface; false when nothing is left.
bool Clip(const TRect& R, int W, int H, SDL_Rect& Out) {
  const int L = std::max(R.Left, 0), T = std::max(R.Top, 0);
  const int Rt = std::min(R.Right, W), B = std::min(R.Bottom, H);
  if (L >= Rt || T >= B) return false;
  Out = {L, T, Rt - L, B - T};
  return true;
}

class TSurfaceLock {
public:
  explicit TSurfaceLock(SDL_Surface* S)
      : FS(S), FLocked(SDL_MUSTLOCK(S) && SDL_LockSurface(S) == 0), FOk(FLocked || !SDL_MUSTLOCK(S)) {}
  ~TSurfaceLock() {
    if (FLocked) SDL_UnlockSurface(FS);
  }
  // Whether the pixels may be touched.
  bool Ok() const { return FOk; }

private:
  SDL_Surface* FS;
  bool FLocked, FOk;
};

inline int Sub(int Channel, int By) { return Channel > By ? Channel - By : 0; }


}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Colours of a direct-colour format. SDL_MapRGB drops the low bits, which is not the nearest colour (RGB(200, 30, 10)
// becomes red 205 on a 16-bit surface, where 197 is nearer); so we pick the nearest channel value ourselves, against
// the channel values that SDL_GetRGB and SDL's blits read back from the surface.

struct TChannelTables {
  struct TChannel {
    std::uint32_t Mask = 0;
    int Shift = 0;
    int Levels = 0;                // raw values the channel holds
    std::uint8_t Expand[256]{};    // raw channel value -> 8-bit value
    std::uint8_t Nearest[256]{};   // 8-bit value -> raw channel value
  } Channel[3];                    // red, green, blue
  std::uint32_t Alpha = 0;

  // A 16-bit pixel with blue in its low five bits, darkened by a colour: High[V >> 5] | Low[V & 31]. Kept for the
  // few colours a frame darkens by (trail, strip), so that a 16 x 16 square does not rebuild them.
  struct TLowered16 {
    TColor Color = 0;
    std::uint16_t High[2048];
    std::uint16_t Low[32];
  };
  TLowered16 Lowered16[4];
  int Lowered16Count = 0, Lowered16Next = 0;

  explicit TChannelTables(const SDL_PixelFormat* F) {
    const std::uint32_t Masks[3] = {F->Rmask, F->Gmask, F->Bmask};
    const int Shifts[3] = {F->Rshift, F->Gshift, F->Bshift};
    Alpha = F->Amask;
    for (int K = 0; K < 3; ++K) {
      TChannel& C = Channel[K];
      C.Mask = Masks[K];
      C.Shift = Shifts[K];
      C.Levels = static_cast<int>(std::min<std::uint32_t>(C.Mask >> C.Shift, 255)) + 1;
      for (int V = 0; V < C.Levels; ++V) {
        Uint8 RGB[3];
        SDL_GetRGB(static_cast<Uint32>(V) << C.Shift, F, &RGB[0], &RGB[1], &RGB[2]);
        C.Expand[V] = RGB[K];
      }
      // The levels rise with the raw value: walk both together; a tie goes to the lower level.
      int V = 0;
      for (int Value = 0; Value < 256; ++Value) {
        while (V + 1 < C.Levels && std::abs(C.Expand[V + 1] - Value) < std::abs(C.Expand[V] - Value)) ++V;
        C.Nearest[Value] = static_cast<std::uint8_t>(V);
      }
    }
  }

  std::uint32_t Match(int R, int G, int B) const {
    return Alpha | static_cast<std::uint32_t>(Channel[0].Nearest[R]) << Channel[0].Shift |
           static_cast<std::uint32_t>(Channel[1].Nearest[G]) << Channel[1].Shift |
           static_cast<std::uint32_t>(Channel[2].Nearest[B]) << Channel[2].Shift;
  }
};

TDirectDrawSurfaceCanvas::TDirectDrawSurfaceCanvas(TDirectDrawSurface& Surface) : FSurface(Surface) {}
TDirectDrawSurfaceCanvas::~TDirectDrawSurfaceCanvas() = default;

TCanvasFont& TDirectDrawSurfaceCanvas::CurrentFont() {
  if (!FFont || !FFont->Is(Font.Name, Font.Size)) {
    FFont.reset();
    FFont = std::make_unique<TCanvasFont>(Font.Name, Font.Size);
  }
  return *FFont;
}

void TDirectDrawSurfaceCanvas::TextExtent(const std::string& Text, int& W, int& H) {
  CurrentFont().Extent(Text, W, H);
}

void TDirectDrawSurfaceCanvas::TextOut(int X, int Y, const std::string& Text) {
  TCanvasFont& F = CurrentFont();
  if (Text.empty()) return;
  SDL_Surface* Glyphs = F.Rendered(Text, Font.Color);
  SDL_Surface* Target = FSurface.Handle();
  SDL_Rect At{X, Y, Glyphs->w, Glyphs->h};
  if (Brush.Style == bsSolid) FSurface.FillRect(Bounds(X, Y, Glyphs->w, Glyphs->h), FSurface.ColorMatch(Brush.Color));
  if (SDL_BlitSurface(Glyphs, nullptr, Target, &At) != 0)
    throw Exception(std::string("Canvas does not allow drawing: ") + SDLError());
}

// ---------------------------------------------------------------------------------------------------------------
// TDirectDrawSurface

TDirectDrawSurface::TDirectDrawSurface(int Width, int Height, int BitCount)
    : FSurface(SDL_CreateRGBSurfaceWithFormat(0, std::max(Width, 0), std::max(Height, 0), BitCount,
                                              PixelFormatOfDepth(BitCount))) {
  if (!FSurface) throw Exception(std::string("Cannot create the drawing surface: ") + SDLError());
  if (FSurface->format->palette) {
    // SDL starts a palette all white; like the system palette, ours has black at 0 and white at 255.
    SDL_Color Cube[256];
    for (int I = 0; I < 256; ++I) {
      static constexpr Uint8 Levels8[8] = {0, 32, 64, 96, 128, 160, 192, 255}, Levels4[4] = {0, 64, 128, 255};
      Cube[I] = {Levels8[I >> 5], Levels8[(I >> 2) & 7], Levels4[I & 3], 255};
    }
    if (SDL_SetPaletteColors(FSurface->format->palette, Cube, 0, 256) != 0) {
      const std::string Error = SDLError();
      SDL_FreeSurface(FSurface);
      throw Exception("Cannot set the drawing surface's palette: " + Error);
    }
  }
  Adopt();
}

TDirectDrawSurface::TDirectDrawSurface(SDL_Surface* Adopted) : FSurface(Adopted) {
  if (!FSurface) throw Exception(std::string("Cannot create the drawing surface: ") + SDLError());
  Adopt();
}

void TDirectDrawSurface::Adopt() {
  if (SDL_SetSurfaceBlendMode(FSurface, SDL_BLENDMODE_NONE) != 0) {
    const std::string Error = SDLError();
    SDL_FreeSurface(FSurface);
    throw Exception("Cannot create the drawing surface: " + Error);
  }
  if (!FSurface->format->palette) FChannels = std::make_unique<TChannelTables>(FSurface->format);
  FCanvas = std::make_unique<TDirectDrawSurfaceCanvas>(*this);
}

TDirectDrawSurface::~TDirectDrawSurface() {
  FCanvas.reset();
  SDL_FreeSurface(FSurface);
}

int TDirectDrawSurface::Width() const { return FSurface->w; }
int TDirectDrawSurface::Height() const { return FSurface->h; }
int TDirectDrawSurface::BitCount() const { return FSurface->format->BitsPerPixel; }
bool TDirectDrawSurface::PaletteIndexed() const { return FSurface->format->palette != nullptr; }

void TDirectDrawSurface::Fill(std::uint32_t DevColor) { FillRect(Bounds(0, 0, Width(), Height()), DevColor); }

void TDirectDrawSurface::FillRect(const TRect& Rect, std::uint32_t DevColor) {
  SDL_Rect R;
  if (!Clip(Rect, Width(), Height(), R)) return;
  const SDL_PixelFormat* F = FSurface->format;
  const std::uint32_t Bits = F->palette ? (1u << F->BitsPerPixel) - 1 : F->Rmask | F->Gmask | F->Bmask | F->Amask;
  const std::uint32_t Value = DevColor & Bits;
  if (F->BytesPerPixel != 2 && F->BytesPerPixel != 4) {
    if (SDL_FillRect(FSurface, &R, Value) != 0) Failed("Cannot fill a rectangle");
    return;
  }
  // SDL_FillRect streams past the cache, which costs more than it saves on cell-sized squares and leaves the frame
  // to be read back from memory.
  TSurfaceLock Lock(FSurface);
  if (!Lock.Ok()) return Failed("Cannot fill a rectangle");
  auto* Row = static_cast<std::uint8_t*>(FSurface->pixels) + R.y * FSurface->pitch;
  // The first row pixel by pixel, the others copied from it: a row's copy goes many pixels at a time.
  auto* First = Row + R.x * F->BytesPerPixel;
  if (F->BytesPerPixel == 4)
    std::fill_n(reinterpret_cast<std::uint32_t*>(First), R.w, Value);
  else
    std::fill_n(reinterpret_cast<std::uint16_t*>(First), R.w, static_cast<std::uint16_t>(Value));
  const std::size_t Bytes = static_cast<std::size_t>(R.w) * F->BytesPerPixel;
  for (int Y = 1; Y < R.h; ++Y) std::memcpy(First + Y * FSurface->pitch, First, Bytes);
}

void TDirectDrawSurface::Failed(const char* What) { FLastError = std::string(What) + ": " + SDLError(); }

void TDirectDrawSurface::FillRectSub(const TRect& Rect, TColor Color) {
  if ((Color & 0xFFFFFF) == 0 || Width() == 0 || Height() == 0 || PaletteIndexed()) return;
  SDL_Rect R;
  if (!Clip(Rect, Width(), Height(), R)) return;
  const int CR = Color & 0xFF, CG = (Color >> 8) & 0xFF, CB = (Color >> 16) & 0xFF;
  TSurfaceLock Lock(FSurface);
  if (!Lock.Ok()) return Failed("Cannot darken a rectangle");
  const SDL_PixelFormat* F = FSurface->format;
  auto* Row0 = static_cast<std::uint8_t*>(FSurface->pixels) + R.y * FSurface->pitch;
  if (F->BytesPerPixel == 4 && F->Rmask == 0xFF0000 && F->Gmask == 0xFF00 && F->Bmask == 0xFF) {
    // Blue, green, red and the unused byte of four pixels, lowered byte by byte: the compiler makes this one
    // saturating vector subtraction per 16 bytes.
    std::uint8_t By[16];
    for (int K = 0; K < 16; K += 4) {
      By[K] = static_cast<std::uint8_t>(CB);
      By[K + 1] = static_cast<std::uint8_t>(CG);
      By[K + 2] = static_cast<std::uint8_t>(CR);
      By[K + 3] = 0;
    }
    const int Bytes = R.w * 4;
    for (int Y = 0; Y < R.h; ++Y) {
      std::uint8_t* P = Row0 + Y * FSurface->pitch + R.x * 4;
      int K = 0;
      for (; K + 16 <= Bytes; K += 16)
        for (int L = 0; L < 16; ++L) P[K + L] = static_cast<std::uint8_t>(P[K + L] - std::min(P[K + L], By[L]));
      for (; K < Bytes; ++K) P[K] = static_cast<std::uint8_t>(P[K] - std::min(P[K], By[K & 15]));
    }
    return;
  }
  // Other formats channel by channel: read as the surface reports them, stored as the nearest it can show.
  const TChannelTables::TChannel* C = FChannels->Channel;
  const int By[3] = {CR, CG, CB};
  std::uint8_t Lowered[3][256];
  for (int K = 0; K < 3; ++K)
    for (int V = 0; V < C[K].Levels; ++V) Lowered[K][V] = C[K].Nearest[Sub(C[K].Expand[V], By[K])];
  const std::uint32_t Keep = ~(C[0].Mask | C[1].Mask | C[2].Mask);
  const auto Lower = [&](std::uint32_t V) {
    return (V & Keep) | static_cast<std::uint32_t>(Lowered[0][(V & C[0].Mask) >> C[0].Shift]) << C[0].Shift |
           static_cast<std::uint32_t>(Lowered[1][(V & C[1].Mask) >> C[1].Shift]) << C[1].Shift |
           static_cast<std::uint32_t>(Lowered[2][(V & C[2].Mask) >> C[2].Shift]) << C[2].Shift;
  };
  const int Bpp = F->BytesPerPixel;
  if (Bpp == 2 && C[2].Shift == 0 && C[2].Mask == 0x1F) {
    TChannelTables::TLowered16* T = nullptr;
    for (int K = 0; K < FChannels->Lowered16Count; ++K)
      if (FChannels->Lowered16[K].Color == (Color & 0xFFFFFF)) T = &FChannels->Lowered16[K];
    if (!T) {
      T = &FChannels->Lowered16[FChannels->Lowered16Next];
      FChannels->Lowered16Next = (FChannels->Lowered16Next + 1) % 4;
      FChannels->Lowered16Count = std::min(FChannels->Lowered16Count + 1, 4);
      T->Color = Color & 0xFFFFFF;
      for (std::uint32_t V = 0; V < 2048; ++V) T->High[V] = static_cast<std::uint16_t>(Lower(V << 5));
      for (std::uint32_t V = 0; V < 32; ++V) T->Low[V] = static_cast<std::uint16_t>(Lower(V) & 0x1F);
    }
    for (int Y = 0; Y < R.h; ++Y) {
      auto* P = reinterpret_cast<std::uint16_t*>(Row0 + Y * FSurface->pitch) + R.x;
      for (int X = 0; X < R.w; ++X) P[X] = static_cast<std::uint16_t>(T->High[P[X] >> 5] | T->Low[P[X] & 31]);
    }
    return;
  }
  for (int Y = 0; Y < R.h; ++Y) {
    std::uint8_t* Row = Row0 + Y * FSurface->pitch + R.x * Bpp;
    if (Bpp == 2) {
      auto* P = reinterpret_cast<std::uint16_t*>(Row);
      for (int X = 0; X < R.w; ++X) P[X] = static_cast<std::uint16_t>(Lower(P[X]));
    } else {
      for (int X = 0; X < R.w; ++X) {
        std::uint32_t V = 0;
        std::memcpy(&V, Row + X * Bpp, Bpp);  // little-endian: the low bytes are the pixel
        V = Lower(V);
        std::memcpy(Row + X * Bpp, &V, Bpp);
      }
    }
  }
}

std::uint32_t TDirectDrawSurface::ColorMatch(TColor Color) const {
  const int R = Color & 0xFF, G = (Color >> 8) & 0xFF, B = (Color >> 16) & 0xFF;
  // On a palette SDL_MapRGB already finds the nearest entry.
  if (!FChannels) return SDL_MapRGB(FSurface->format, R, G, B);
  return FChannels->Match(R, G, B);
}

bool TDirectDrawSurface::Exact() const {
  return !FChannels || (FChannels->Channel[0].Levels == 256 && FChannels->Channel[1].Levels == 256 &&
                        FChannels->Channel[2].Levels == 256);
}

std::unique_ptr<TDirectDrawSurface> TDirectDrawSurface::Prepared(SDL_Surface* Picture) const {
  const bool Larger = static_cast<long long>(Picture->w) * Picture->h > static_cast<long long>(Width()) * Height();
  if (!Larger || !Picture->format->palette || Picture->format->BytesPerPixel != 1 || FSurface->format->palette ||
      !Exact())
    return Converted(Picture);
  // SDL's palette copy maps each entry as SDL_ConvertSurface does: the same pixels as the converted copy's.
  ++Picture->refcount;
  return std::make_unique<TDirectDrawSurface>(Picture);
}

std::unique_ptr<TDirectDrawSurface> TDirectDrawSurface::Converted(SDL_Surface* Picture) const {
  const SDL_PixelFormat* F = FSurface->format;
  if (Exact()) {
    SDL_Surface* Copy = SDL_ConvertSurface(Picture, F, 0);
    if (!Copy) throw Exception(std::string("Cannot convert a picture for the drawing surface: ") + SDLError());
    return std::make_unique<TDirectDrawSurface>(Copy);
  }
  SDL_Surface* True = SDL_ConvertSurfaceFormat(Picture, SDL_PIXELFORMAT_RGB888, 0);
  if (!True) throw Exception(std::string("Cannot convert a picture for the drawing surface: ") + SDLError());
  SDL_Surface* Copy = SDL_CreateRGBSurfaceWithFormat(0, True->w, True->h, F->BitsPerPixel, F->format);
  if (!Copy) {
    const std::string Error = SDLError();
    SDL_FreeSurface(True);
    throw Exception("Cannot convert a picture for the drawing surface: " + Error);
  }
  const int Bpp = F->BytesPerPixel;
  for (int Y = 0; Y < True->h; ++Y) {
    const auto* Row = static_cast<const std::uint8_t*>(True->pixels) + Y * True->pitch;
    const auto* From = reinterpret_cast<const std::uint32_t*>(Row);
    auto* To = static_cast<std::uint8_t*>(Copy->pixels) + Y * Copy->pitch;
    for (int X = 0; X < True->w; ++X) {
      const std::uint32_t V = FChannels->Match((From[X] >> 16) & 0xFF, (From[X] >> 8) & 0xFF, From[X] & 0xFF);
      std::memcpy(To + X * Bpp, &V, Bpp);  // little-endian: the low bytes are the pixel
    }
  }
  SDL_FreeSurface(True);
  return std::make_unique<TDirectDrawSurface>(Copy);
}

void TDirectDrawSurface::SetTransparentColor(std::uint32_t DevColor) {
  if (SDL_SetColorKey(FSurface, SDL_TRUE, DevColor) != 0) Failed("Cannot set the transparent colour");
}

void TDirectDrawSurface::Draw(int X, int Y, const TDirectDrawSurface& Source, bool Transparent) {
  SDL_Surface* Src = Source.Handle();
  const bool HasKey = SDL_HasColorKey(Src);
  if ((!Transparent || !HasKey) && Src->format->format == FSurface->format->format && !FSurface->format->palette)
    return CopyOpaque(X, Y, Src);
  if ((!Transparent || !HasKey) && CopyPaletted(X, Y, Src)) return;
  Uint32 Key = 0;
  if (HasKey && (SDL_GetColorKey(Src, &Key) != 0 || SDL_SetColorKey(Src, Transparent ? SDL_TRUE : SDL_FALSE, Key) != 0))
    return Failed("Cannot draw a picture");
  SDL_Rect At{X, Y, Src->w, Src->h};
  if (SDL_BlitSurface(Src, nullptr, FSurface, &At) != 0) Failed("Cannot draw a picture");
  if (HasKey && SDL_SetColorKey(Src, SDL_TRUE, Key) != 0) Failed("Cannot draw a picture");
}

// SDL's copy streams past the cache, so the fills and the presentation after the background would read the whole
// frame back from memory; a plain copy row by row leaves it in the cache.
void TDirectDrawSurface::CopyOpaque(int X, int Y, SDL_Surface* Src) {
  const long long X0 = std::max(0LL, static_cast<long long>(X)), Y0 = std::max(0LL, static_cast<long long>(Y));
  const long long X1 = std::min(static_cast<long long>(Width()), static_cast<long long>(X) + Src->w);
  const long long Y1 = std::min(static_cast<long long>(Height()), static_cast<long long>(Y) + Src->h);
  if (X0 >= X1 || Y0 >= Y1) return;
  TSurfaceLock From(Src), To(FSurface);
  if (!From.Ok() || !To.Ok()) return Failed("Cannot draw a picture");
  const int Bpp = FSurface->format->BytesPerPixel;
  const std::size_t Bytes = static_cast<std::size_t>(X1 - X0) * Bpp;
  for (long long Row = Y0; Row < Y1; ++Row)
    std::memcpy(static_cast<std::uint8_t*>(FSurface->pixels) + Row * FSurface->pitch + X0 * Bpp,
                static_cast<const std::uint8_t*>(Src->pixels) + (Row - Y) * Src->pitch + (X0 - X) * Bpp, Bytes);
}

// A palette picture onto a surface of 32-bit pixels without alpha, as SDL's copy maps it (each entry's colour through
// SDL_MapRGB) but with the picture's rows fetched ahead: a picture wider than the surface is read in short pieces of
// rows far apart, which the processor does not foresee, and SDL's copy waited on memory for each. Measured on the
// background's 320 x 320 of 860 x 860 after the caches were emptied: 81-90 us with SDL's copy, 38-45 us this way. False
// where it does not apply (a colour or alpha modulation, a blend, another format), which SDL's copy then serves.
bool TDirectDrawSurface::CopyPaletted(int X, int Y, SDL_Surface* Src) {
  const SDL_PixelFormat* To = FSurface->format;
  const SDL_Palette* Palette = Src->format->palette;
  if (!Palette || Src->format->BytesPerPixel != 1 || To->palette || To->BytesPerPixel != 4 || To->Amask != 0)
    return false;
  Uint8 R = 0, G = 0, B = 0, A = 0;
  SDL_BlendMode Blend = SDL_BLENDMODE_NONE;
  if (SDL_GetSurfaceColorMod(Src, &R, &G, &B) != 0 || SDL_GetSurfaceAlphaMod(Src, &A) != 0 ||
      SDL_GetSurfaceBlendMode(Src, &Blend) != 0 || (R & G & B & A) != 255 || Blend != SDL_BLENDMODE_NONE)
    return false;
  const long long X0 = std::max(0LL, static_cast<long long>(X)), Y0 = std::max(0LL, static_cast<long long>(Y));
  const long long X1 = std::min(static_cast<long long>(Width()), static_cast<long long>(X) + Src->w);
  const long long Y1 = std::min(static_cast<long long>(Height()), static_cast<long long>(Y) + Src->h);
  if (X0 >= X1 || Y0 >= Y1) return true;
  if (FMappedPalette != Palette || FMappedVersion != Palette->version) {
    // An entry past the palette's colours, which a picture should not use, shows as SDL's copy shows it: as 0.
    for (int I = 0; I < 256; ++I)
      FPaletteMap[I] =
          I < Palette->ncolors ? SDL_MapRGB(To, Palette->colors[I].r, Palette->colors[I].g, Palette->colors[I].b) : 0;
    FMappedPalette = Palette;
    FMappedVersion = Palette->version;
  }
  TSurfaceLock From(Src), Into(FSurface);
  if (!From.Ok() || !Into.Ok()) {
    Failed("Cannot draw a picture");
    return true;
  }
  const std::uint32_t* Map = FPaletteMap;
  const int Count = static_cast<int>(X1 - X0);
  // Rows this far ahead are asked for while a row is copied.
  constexpr long long Ahead = 4;
  for (long long Row = Y0; Row < Y1; ++Row) {
    const auto* Line = static_cast<const std::uint8_t*>(Src->pixels) + (Row - Y) * Src->pitch + (X0 - X);
    if (Row + Ahead < Y1)
      for (int K = 0; K < Count; K += 64) __builtin_prefetch(Line + Ahead * Src->pitch + K);
    auto* Out =
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(FSurface->pixels) + Row * FSurface->pitch) + X0;
    int I = 0;
    for (; I + 4 <= Count; I += 4) {
      const std::uint32_t P0 = Map[Line[I]], P1 = Map[Line[I + 1]], P2 = Map[Line[I + 2]], P3 = Map[Line[I + 3]];
      Out[I] = P0;
      Out[I + 1] = P1;
      Out[I + 2] = P2;
      Out[I + 3] = P3;
    }
    for (; I < Count; ++I) Out[I] = Map[Line[I]];
  }
  return true;
}

std::uint32_t TDirectDrawSurface::Pixel(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= Width() || Y >= Height()) return 0;
  TSurfaceLock Lock(FSurface);
  if (!Lock.Ok()) return 0;
  const int Bpp = FSurface->format->BytesPerPixel;
  const auto* P = static_cast<const std::uint8_t*>(FSurface->pixels) + Y * FSurface->pitch + X * Bpp;
  std::uint32_t V = 0;
  std::memcpy(&V, P, Bpp);
  return V;
}

TColor TDirectDrawSurface::PixelRGB(int X, int Y) const {
  Uint8 R, G, B;
  SDL_GetRGB(Pixel(X, Y), FSurface->format, &R, &G, &B);
  return RGB(R, G, B);
}

// ---------------------------------------------------------------------------------------------------------------
// The sound's opening after the first frame

namespace {

class TSoundAfterFirstFrame : public TIdleClient {
public:
  void DoIdle() override {
    if (!Application || !Application->FrameShown()) return;
    Application->RemoveIdleClient(this);
    TDXSound::OpeningWaits = nullptr;
    if (TForm* Main = Application->MainForm())
      for (TComponent* C : Main->Components())
        if (auto* Sound = dynamic_cast<TDXSound*>(C); Sound && Sound->InitializeWaiting()) Sound->Initialize();
  }
  std::uint32_t IdleDue() const override { return Application && Application->FrameShown() ? 0 : UINT32_MAX; }
} SoundAfterFirstFrame;

}  // namespace

void OpenSoundAfterFirstFrame() {
  if (!Application) return;
  TDXSound::OpeningWaits = [] { return Application && !Application->FrameShown(); };
  Application->AddIdleClient(&SoundAfterFirstFrame);
  // The hold is the application's: one that ends before its first frame takes it along.
  Application->AddShutdown([] { TDXSound::OpeningWaits = nullptr; });
}

// ---------------------------------------------------------------------------------------------------------------
// TDXDraw

TDXDraw::TDXDraw(TComponent* AOwner) : TControl(AOwner) {}

TDXDraw::~TDXDraw() { Finalize(); }

void TDXDraw::ReadDefinition(const TDXDrawDefinition& D) {
  Name = D.Name;
  SetLeft(D.Left);
  SetTop(D.Top);
  SetWidth(D.Width);
  SetHeight(D.Height);
  AutoInitialize = D.AutoInitialize;
  AutoSize = D.AutoSize;
  Color = D.Color;
  Cursor = D.Cursor;
  Display = D.Display;
  Options = D.Options;
  SurfaceWidth = D.SurfaceWidth;
  SurfaceHeight = D.SurfaceHeight;
  TabOrder = D.TabOrder;
}

void TDXDraw::FormShown() {
  if (AutoInitialize && !FInitializeTried) Initialize();
}

void TDXDraw::Initialize() {
  if (FInitialized) return;
  FInitializeTried = true;
  try {
    const bool Full = Options.count(doFullScreen) > 0;
    if (Full) Parent()->EnterFullScreen(Display.Width, Display.Height, Display.BitCount);
    const int W = AutoSize ? Width() : SurfaceWidth, H = AutoSize ? Height() : SurfaceHeight;
    FSurface = std::make_unique<TDirectDrawSurface>(W, H, Full ? Display.BitCount : 32);
    FSurface->Fill(0);
    FInitialized = true;
  } catch (const std::exception& E) {
    // Without a surface there is nothing to play on: report and end the program.
    if (Application) {
      Application->ShowException(E);
      Application->Terminate(1);
    }
    return;
  }
  if (OnInitialize) {
    try {
      OnInitialize(this);
    } catch (const std::exception& E) {
      if (Application) Application->ShowException(E);
      return;
    }
  }
  const std::vector<TDXDrawNotify*> Notifies = FNotifies;
  for (TDXDrawNotify* N : Notifies) N->SurfaceInitialized(*this);
}

void TDXDraw::Finalize() {
  if (!FInitialized) return;
  const std::vector<TDXDrawNotify*> Notifies = FNotifies;
  for (TDXDrawNotify* N : Notifies) N->SurfaceFinalized(*this);
  FSurface.reset();
  FInitialized = false;
}

void TDXDraw::Flip() {
  if (!FInitialized || !Parent()) return;
  Parent()->PresentControl(FSurface->Handle(), Left(), Top());
}

void TDXDraw::Repaint() { Flip(); }

void TDXDraw::Resized() {
  if (!FInitialized || !AutoSize) return;
  if (FSurface->Width() == Width() && FSurface->Height() == Height()) return;
  auto Resized = std::make_unique<TDirectDrawSurface>(Width(), Height(), FSurface->BitCount());
  Resized->Fill(0);
  FSurface = std::move(Resized);
}

void TDXDraw::RegisterNotify(TDXDrawNotify* N) {
  if (std::find(FNotifies.begin(), FNotifies.end(), N) == FNotifies.end()) FNotifies.push_back(N);
}

void TDXDraw::UnregisterNotify(TDXDrawNotify* N) {
  FNotifies.erase(std::remove(FNotifies.begin(), FNotifies.end(), N), FNotifies.end());
}

// ---------------------------------------------------------------------------------------------------------------
// TDXImageList

TPictureCollectionItem::TPictureCollectionItem(const TPictureItemDefinition& D)
    : Name(D.Name), PatternHeight(D.PatternHeight), PatternWidth(D.PatternWidth), SkipHeight(D.SkipHeight),
      SkipWidth(D.SkipWidth), SystemMemory(D.SystemMemory), Transparent(D.Transparent),
      TransparentColor(D.TransparentColor), FPicture(ReadPictureData(D.Picture)) {}

TPictureCollectionItem::~TPictureCollectionItem() = default;

int TPictureCollectionItem::Width() const { return FPicture ? FPicture->Width() : 0; }
int TPictureCollectionItem::Height() const { return FPicture ? FPicture->Height() : 0; }

int TPictureCollectionItem::PatternCount() const {
  if (!FPicture) return 0;
  const int PW = PatternWidth > 0 ? PatternWidth + SkipWidth : Width() + SkipWidth;
  const int PH = PatternHeight > 0 ? PatternHeight + SkipHeight : Height() + SkipHeight;
  if (PW <= 0 || PH <= 0) return 0;
  return std::max(1, (Width() + SkipWidth) / PW) * std::max(1, (Height() + SkipHeight) / PH);
}

void TPictureCollectionItem::Restore(const TDirectDrawSurface& Format) {
  FSurface.reset();
  if (!FPicture || !FPicture->Surface()) return;
  auto S = Format.Prepared(FPicture->Surface());
  S->SetTransparentColor(S->ColorMatch(TransparentColor));
  FSurface = std::move(S);
}

void TPictureCollectionItem::Finalize() { FSurface.reset(); }

void TPictureCollectionItem::Draw(TDirectDrawSurface& Dest, int X, int Y, int PatternIndex) {
  if (!FSurface || PatternIndex < 0 || PatternIndex >= PatternCount()) return;
  if (X > Dest.Width() || Y > Dest.Height()) return;
  Dest.Draw(X, Y, *FSurface, Transparent);
}

TDXImageList::TDXImageList(TComponent* AOwner) : TComponent(AOwner) {}

TDXImageList::~TDXImageList() {
  if (DXDraw) DXDraw->UnregisterNotify(this);
}

void TDXImageList::ReadDefinition(const TDXImageListDefinition& D) {
  Name = D.Name;
  FDXDrawName = D.DXDraw;
  Left = D.Left;
  Top = D.Top;
  for (const TPictureItemDefinition& Item : D.Items) Items.List.push_back(std::make_unique<TPictureCollectionItem>(Item));
}

void TDXImageList::Loaded() {
  if (!Owner() || FDXDrawName.empty()) return;
  DXDraw = dynamic_cast<TDXDraw*>(Owner()->FindComponent(FDXDrawName));
  if (!DXDraw) return;
  DXDraw->RegisterNotify(this);
  if (DXDraw->Initialized()) SurfaceInitialized(*DXDraw);
}

void TDXImageList::SurfaceInitialized(TDXDraw& Sender) {
  for (auto& Item : Items.List) Item->Restore(*Sender.Surface());
}

void TDXImageList::SurfaceFinalized(TDXDraw&) {
  for (auto& Item : Items.List) Item->Finalize();
}
