// The storage forms the game reads and the PNGs for the desktop and for looking at: indexed pictures as the
// image list's packed DIBs, sounds as RIFF WAVE files, RGBA pixels as PNG files (written by libpng).
#pragma once

#include "asset_common.h"

#include <functional>

namespace assets {

// An indexed picture: a colour table and one entry per pixel, top row first.
struct TPicture {
  int Width = 0, Height = 0, Bits = 8;
  std::vector<RGB> Table;
  std::vector<std::uint8_t> Index;  // top row first

  TPicture(int W, int H, int B, std::vector<RGB> T, std::uint8_t Fill)
      : Width(W), Height(H), Bits(B), Table(std::move(T)), Index(std::size_t(W) * H, Fill) {}
  std::uint8_t& At(int X, int Y) { return Index[std::size_t(Y) * Width + X]; }
  std::uint8_t At(int X, int Y) const { return Index[std::size_t(Y) * Width + X]; }
  void Row(int Y, int X0, int X1, std::uint8_t C) {
    for (int X = X0; X <= X1; ++X) At(X, Y) = C;
  }
  void Column(int X, int Y0, int Y1, std::uint8_t C) {
    for (int Y = Y0; Y <= Y1; ++Y) At(X, Y) = C;
  }
  void Rect(int X0, int Y0, int X1, int Y1, std::uint8_t C) {
    for (int Y = Y0; Y <= Y1; ++Y) Row(Y, X0, X1, C);
  }
};

// The item's Picture.Data value: class-name length, "TDIB", then the BMP file less its file header.
Bytes PictureData(const TPicture& P);

// 8-bit unsigned mono PCM at Rate samples a second.
Bytes WaveFile(const Bytes& Samples, std::uint32_t Rate);

// A PNG of RGBA pixels, 4 bytes each, top row first.
Bytes EncodePNG(int Width, int Height, const Bytes& RGBA);

// Nearest-neighbour scaling by Num/Den, one colour per pixel from Pixel(x, y) as RGBA.
Bytes ScaledPNG(int W, int H, int Num, int Den, const std::function<std::uint32_t(int, int)>& Pixel);

// A picture enlarged by a whole factor, for a person to look at.
Bytes PicturePNG(const TPicture& P, int Scale);

}  // namespace assets
