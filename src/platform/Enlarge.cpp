// The pixel loops of presentation: a picture enlarged by a whole factor onto black bars, the colour around it, and
// the 16-bit picture made 32-bit with the values SDL reads from it.
#include "Enlarge.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

}  // namespace

SDL_Rect WholeFactorFit(int Width, int Height, int TargetWidth, int TargetHeight, int& Factor) {
  Factor = std::max(1, std::min(TargetWidth / Width, TargetHeight / Height));
  return {(TargetWidth - Width * Factor) / 2, (TargetHeight - Height * Factor) / 2, Width * Factor, Height * Factor};
}

void FillAround(SDL_Surface* Target, const SDL_Rect& Covered, std::uint32_t Value) {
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

// SDL's own copy from RGB565 reads some greens one step lower (full green as 254, so white would not be white).
bool CopyRgb565(SDL_Surface* Picture, SDL_Surface* Target, const SDL_Rect& At) {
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

bool EnlargeFrame(SDL_Surface* Frame, const SDL_Rect& Part, SDL_Surface* Target, bool Whole, SDL_Rect& Shown) {
  int Factor = 1;
  const SDL_Rect Scaled = WholeFactorFit(Frame->w, Frame->h, Target->w, Target->h, Factor);
  SDL_Rect Changed = Part;
  if (Whole) {
    FillAround(Target, Scaled, SDL_MapRGB(Target->format, 0, 0, 0));
    Changed = {0, 0, Frame->w, Frame->h};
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
