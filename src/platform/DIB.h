// The packed-DIB reader: pictures in their stored form, and the program's icon.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Classes.h"

struct SDL_Surface;

// A decoded device-independent bitmap. Indexed bitmaps (1, 4 and 8 bits) decode to an 8-bit
// indexed surface with their colour table as its palette; deeper ones keep their own RGB layout.
class TDIB {
public:
  ~TDIB();
  TDIB(const TDIB&) = delete;
  TDIB& operator=(const TDIB&) = delete;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Bits per pixel of the stored bitmap, not of the decoded surface.
  int BitCount() const { return FBitCount; }
  // The stored colour table as RGB values, red in the low byte.
  const std::vector<std::uint32_t>& ColorTable() const { return FColorTable; }
  // The RGB value (red in the low byte) of the pixel at (X, Y), counted from the top-left corner.
  std::uint32_t Pixel(int X, int Y) const;
  // The decoded surface, owned by this object: convert it to draw it.
  SDL_Surface* Surface() const { return FSurface; }

private:
  TDIB(SDL_Surface* ASurface, int ABitCount, std::vector<std::uint32_t> AColorTable);
  friend std::unique_ptr<TDIB> ReadPackedDIB(TBytes Data);

  SDL_Surface* FSurface;
  int FWidth, FHeight, FBitCount;
  std::vector<std::uint32_t> FColorTable;
};

// A picture's stored value: one length byte, the graphic class name, then the packed DIB.
// Returns nullptr when the name is not "TDIB" or the bitmap is empty; throws "DIB is invalid"
// when the bitmap is malformed.
std::unique_ptr<TDIB> ReadPictureData(TBytes Value);

// A bare packed DIB: the contents of a BMP file less its 14-byte file header.
// Returns nullptr for an empty bitmap (no bytes, or a width or height of 0).
std::unique_ptr<TDIB> ReadPackedDIB(TBytes Data);

// SDL 3 (under sdl2-compat) decodes 1- and 4-bit bitmaps to surfaces of that many bits a pixel, where SDL 2 gives
// one byte a pixel: such a surface becomes one of a byte a pixel with the same palette, so that drawing and Pixel
// see the same on either. Returns Indexed itself when it has a byte a pixel or more; else a new surface, Indexed
// being freed; null, with SDL's error, when the new one cannot be made.
SDL_Surface* WithBytePixels(SDL_Surface* Indexed);

// Decodes the first image of a Windows .ico file (1, 4, 8, 24 or 32 bits with its AND mask)
// into a new ARGB8888 surface, transparent where masked; the caller frees it with
// SDL_FreeSurface. Throws "Icon is invalid" on bad data.
SDL_Surface* CreateIconSurface(TBytes IcoFile);
