// The floor's work for one frame, shared by the floor program (floor.cpp) and tick_bench: the stored board copied into
// the frame, and the board's part of the frame enlarged by a whole factor into the window's surface with a plain loop.
#pragma once

#include <SDL.h>

#include <cstring>

// The board's part Part of the frame enlarged by Factor to (Left, Top) of the target: each row widened into its first
// target row, and that row copied to the others. Both surfaces have 32-bit pixels of one format.
inline void FloorEnlarge(const SDL_Surface* Frame, const SDL_Rect& Part, SDL_Surface* Target, int Left, int Top,
                         int Factor) {
  const int Width = Part.w * Factor;
  for (int Y = 0; Y < Part.h; ++Y) {
    const auto* From =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(Frame->pixels) + (Part.y + Y) * Frame->pitch) +
        Part.x;
    auto* First = static_cast<Uint8*>(Target->pixels) + (Top + Y * Factor) * Target->pitch + Left * 4;
    if (Factor == 1) {
      std::memcpy(First, From, static_cast<size_t>(Width) * 4);
      continue;
    }
    auto* To = reinterpret_cast<Uint32*>(First);
    for (int X = 0; X < Part.w; ++X)
      for (int K = 0; K < Factor; ++K) *To++ = From[X];
    for (int K = 1; K < Factor; ++K) std::memcpy(First + K * Target->pitch, First, static_cast<size_t>(Width) * 4);
  }
}

// One frame of the floor: Board copied to its place Part in Frame (SDL's own copy), one pixel of it changed as
// something on the board moves (Tick says which), and that part enlarged into Target. False where SDL cannot copy.
inline bool FloorFrame(SDL_Surface* Board, SDL_Surface* Frame, const SDL_Rect& Part, SDL_Surface* Target, int Left,
                       int Top, int Factor, int Tick) {
  SDL_Rect At = Part;
  if (SDL_BlitSurface(Board, nullptr, Frame, &At) != 0) return false;
  static_cast<Uint32*>(Frame->pixels)[(Part.y + Tick / Part.w % Part.h) * Frame->pitch / 4 + Part.x + Tick % Part.w] =
      0xFFFFFF;
  if (Left >= 0 && Top >= 0 && Left + Part.w * Factor <= Target->w && Top + Part.h * Factor <= Target->h)
    FloorEnlarge(Frame, Part, Target, Left, Top, Factor);
  return true;
}
