// Packed device-independent bitmaps as the picture list stores them.
#pragma once

#include "Classes.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Surface;

class TDIB {
public:
  explicit TDIB(SDL_Surface* Decoded, int BitCount);
  ~TDIB();
  TDIB(const TDIB&) = delete;
  TDIB& operator=(const TDIB&) = delete;
  int Width() const;
  int Height() const;
  int BitCount() const { return FBitCount; }
  SDL_Surface* Surface() const { return FSurface; }

private:
  SDL_Surface* FSurface;
  int FBitCount;
};

// A picture's stored value: null when it names no known graphic class or holds an empty bitmap.
std::unique_ptr<TDIB> ReadPictureData(TBytes Value);
std::unique_ptr<TDIB> ReadPackedDIB(TBytes Data);
// The program's icon as a new ARGB surface for the window system; the caller frees it.
SDL_Surface* CreateIconSurface(TBytes IcoFile);
