// The pixel loops of presentation: a picture enlarged by a whole factor onto black bars, the colour around it, and
// the 16-bit picture made 32-bit with the values SDL reads from it.
#include "Enlarge.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Above this many bytes written in one frame the enlarged picture goes to memory past the caches: it is read only by
// the window system, and on a large screen it is many times the size of the caches, so ordinary stores would first
// read every line they fill. Measured side by side with the floor (bench/floor.sh), full screen on 1920 x 1080 (1.6 MB
// a frame): the game's share of a core 3.5 % with ordinary stores, 2.4 % past the caches, and its X server's 2.2 %
// and 2.6 %; in a window of 320 x 320 (0.4 MB) both ways cost the same.
constexpr std::size_t StreamAbove = std::size_t{1} << 20;

// The target pixel J of a row enlarged by Factor shows the picture's pixel J / Factor.
inline void PutScalar(Uint32* To, const Uint32* From, int J, int End, int Factor) {
  for (; J < End; ++J) To[J] = From[J / Factor];
}

#if defined(__SSE2__)
template <bool Stream> inline void Put(Uint32* To, __m128i V) {
  if constexpr (Stream)
    _mm_stream_si128(reinterpret_cast<__m128i*>(To), V);
  else
    _mm_store_si128(reinterpret_cast<__m128i*>(To), V);
}

inline __m128i Load4(const Uint32* From) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(From)); }
inline __m128i Load2(const Uint32* From) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(From)); }
#endif

// One row of Count picture pixels enlarged by a factor of 1, 2 or 3 into To, each pixel Factor times, straight into
// the target: no row buffer in between. Whole aligned vectors from the target's first 16-byte boundary on; the vector
// that stands at target pixel J is built from the picture's pixel B = J / Factor on, of which R = J % Factor copies
// lie before J.
template <bool Stream> void WidenRow(Uint32* To, const Uint32* From, int Count, int Factor) {
  const int Total = Count * Factor;
  if (Total <= 0) return;
  if (!Stream && Factor == 1) {
    std::memcpy(To, From, static_cast<std::size_t>(Count) * sizeof(Uint32));
    return;
  }
  int J = 0;
#if defined(__SSE2__)
  J = std::min(static_cast<int>((16 - (reinterpret_cast<std::uintptr_t>(To) & 15)) / 4 % 4), Total);
  PutScalar(To, From, 0, J, Factor);
  int B = J / Factor, R = J % Factor;
  if (Factor == 1) {
    for (; J + 4 <= Total; J += 4) Put<Stream>(To + J, Load4(From + J));
  } else if (Factor == 2) {
    // Every vector holds two pixels twice, or the second copy of one, two of the next and the first of a third.
    if (R == 0)
      for (; J + 4 <= Total; J += 4, B += 2) Put<Stream>(To + J, _mm_shuffle_epi32(Load2(From + B), 0x50));
    else
      for (; J + 4 <= Total && B + 4 <= Count; J += 4, B += 2)
        Put<Stream>(To + J, _mm_shuffle_epi32(Load4(From + B), 0x94));
  } else if (Factor == 3) {
    // Three vectors hold four pixels; which lanes show the second of the two pixels a vector holds follows from R,
    // which goes 0, 1, 2 round.
    for (; J + 4 <= Total; J += 4) {
      const __m128i V = Load2(From + B);
      if (R == 0) {
        Put<Stream>(To + J, _mm_shuffle_epi32(V, 0x40));
        R = 1, B += 1;
      } else if (R == 1) {
        Put<Stream>(To + J, _mm_shuffle_epi32(V, 0x50));
        R = 2, B += 1;
      } else {
        Put<Stream>(To + J, _mm_shuffle_epi32(V, 0x54));
        R = 0, B += 2;
      }
    }
  }
  PutScalar(To, From, J, Total, Factor);
#else
  for (int X = 0; X < Count; ++X)
    for (int K = 0; K < Factor; ++K) To[J++] = From[X];
#endif
}

// One row of Count picture pixels enlarged by a factor of 4 or more into Wide, which has room for 8 pixels more: at
// these factors a row's widening, done once into a buffer that stays in the cache, costs less than its copies.
void WidenIntoBuffer(Uint32* Wide, const Uint32* From, int Count, int Factor) {
#if defined(__SSE2__)
  if (Factor <= 8) {
    // Each pixel's eight copies overrun its square by as many as the next pixel's copies then cover again.
    for (int X = 0; X < Count; ++X) {
      const __m128i V = _mm_set1_epi32(static_cast<int>(From[X]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Wide + X * Factor), V);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Wide + X * Factor + 4), V);
    }
    return;
  }
#endif
  for (int X = 0; X < Count; ++X) std::fill_n(Wide + X * Factor, Factor, From[X]);
}

// The part Part of the screen picture enlarged by a whole factor to (ToX, ToY) of the target.
bool ScaleWhole(SDL_Surface* Source, const SDL_Rect& Part, SDL_Surface* Target, int ToX, int ToY, int Factor) {
  if (Source->format->format != Target->format->format || Source->format->BytesPerPixel != 4) return false;
  const int Width = Part.w * Factor;
  if (ToX < 0 || ToY < 0 || ToX + Width > Target->w || ToY + Part.h * Factor > Target->h) return false;
  const bool Stream = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Part.h * Factor) * 4 > StreamAbove;
  static std::vector<Uint32> Row;
  if (Factor >= 4) Row.resize(static_cast<std::size_t>(Width) + 8);
  for (int Y = 0; Y < Part.h; ++Y) {
    const auto* From =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(Source->pixels) + (Part.y + Y) * Source->pitch) +
        Part.x;
    auto* First = static_cast<Uint8*>(Target->pixels) + (ToY + Y * Factor) * Target->pitch;
    // At a factor of 4 or more each target row is a copy of the row widened once; below, a row widened anew.
    int Count = Part.w, RowFactor = Factor;
    if (Factor >= 4) {
      WidenIntoBuffer(Row.data(), From, Part.w, Factor);
      From = Row.data();
      Count = Width;
      RowFactor = 1;
    }
    for (int K = 0; K < Factor; ++K) {
      auto* To = reinterpret_cast<Uint32*>(First + K * Target->pitch) + ToX;
      if (Stream)
        WidenRow<true>(To, From, Count, RowFactor);
      else
        WidenRow<false>(To, From, Count, RowFactor);
    }
  }
#if defined(__SSE2__)
  if (Stream) _mm_sfence();
#endif
  return true;
}

// The colour SDL_GetRGB reads from an RGB565 value, as RGB888: each channel's value v of n bits becomes
// v * 255 / (2^n - 1), rounded down, so that a full channel is 255.
inline Uint32 Expand565(Uint32 V) {
  const Uint32 R = V >> 11 & 31, G = V >> 5 & 63, B = V & 31;
  return R * 255 / 31 << 16 | G * 255 / 63 << 8 | B * 255 / 31;
}

#if defined(__SSE2__)
// Expand565 on eight values, the 16-bit lanes of V, into two vectors of four: each channel moved to the top of its
// lane and multiplied by 255 / (2^n - 1) in fixed point (1053 / 2^18 for five bits, 4145 / 2^20 for six: exact for
// every value of the channel).
inline void Expand565(__m128i V, __m128i& Low, __m128i& High) {
  const __m128i Five = _mm_set1_epi16(1053), Six = _mm_set1_epi16(4145);
  const __m128i RedBits = _mm_and_si128(V, _mm_set1_epi16(static_cast<short>(0xF800)));
  const __m128i GreenBits = _mm_slli_epi16(_mm_and_si128(V, _mm_set1_epi16(0x07E0)), 5);
  const __m128i R = _mm_srli_epi16(_mm_mulhi_epu16(RedBits, Five), 2);
  const __m128i G = _mm_srli_epi16(_mm_mulhi_epu16(GreenBits, Six), 4);
  const __m128i B = _mm_srli_epi16(_mm_mulhi_epu16(_mm_slli_epi16(V, 11), Five), 2);
  const __m128i GreenBlue = _mm_or_si128(_mm_slli_epi16(G, 8), B);
  Low = _mm_unpacklo_epi16(GreenBlue, R);
  High = _mm_unpackhi_epi16(GreenBlue, R);
}
#endif

void Expand565Row(Uint32* To, const Uint16* From, int Count) {
  int X = 0;
#if defined(__SSE2__)
  for (; X + 8 <= Count; X += 8) {
    __m128i Low, High;
    Expand565(_mm_loadu_si128(reinterpret_cast<const __m128i*>(From + X)), Low, High);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To + X), Low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To + X + 4), High);
  }
#endif
  for (; X < Count; ++X) To[X] = Expand565(From[X]);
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
  const SDL_Rect Whole{0, 0, Target->w, Target->h};
  SDL_Rect C;
  if (!SDL_IntersectRect(&At, &Whole, &C)) return true;
  for (int Y = C.y; Y < C.y + C.h; ++Y)
    Expand565Row(reinterpret_cast<Uint32*>(static_cast<Uint8*>(Target->pixels) + Y * Target->pitch) + C.x,
                 reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(Picture->pixels) +
                                                 (Y - At.y) * Picture->pitch) + (C.x - At.x),
                 C.w);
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
