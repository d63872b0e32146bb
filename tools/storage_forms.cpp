// The storage forms: packed DIBs, RIFF WAVE files and PNGs.
#include "storage_forms.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <stdexcept>
#include <string>

namespace assets {

Bytes PictureData(const TPicture& P) {
  const std::uint32_t RowLength = ((std::uint32_t(P.Width) * P.Bits + 31) / 32) * 4;
  Bytes Out;
  Out.push_back(4);
  PutText(Out, "TDIB");
  PutLE32(Out, 40);
  PutLE32(Out, std::uint32_t(P.Width));
  PutLE32(Out, std::uint32_t(P.Height));
  PutLE16(Out, 1);
  PutLE16(Out, std::uint32_t(P.Bits));
  PutLE32(Out, 0);
  PutLE32(Out, RowLength * std::uint32_t(P.Height));
  PutLE32(Out, 0);
  PutLE32(Out, 0);
  PutLE32(Out, 0);
  PutLE32(Out, 0);
  for (const RGB& C : P.Table) {
    Out.push_back(C.B);
    Out.push_back(C.G);
    Out.push_back(C.R);
    Out.push_back(0);
  }
  // The rows, the bottom one first, each padded to whole 32-bit words, written in place once the buffer has its
  // whole size: no row of its own to copy in, whose growth GCC 14 takes for a free of memory it never allocated.
  const std::size_t First = Out.size();
  Out.resize(First + std::size_t(RowLength) * std::size_t(P.Height), 0);
  for (int Y = P.Height - 1; Y >= 0; --Y) {
    const std::size_t Row = First + std::size_t(P.Height - 1 - Y) * RowLength;
    for (int X = 0; X < P.Width; ++X) {
      if (P.Bits == 8)
        Out[Row + std::size_t(X)] = P.At(X, Y);
      else
        Out[Row + std::size_t(X / 2)] |= std::uint8_t(X % 2 == 0 ? P.At(X, Y) << 4 : P.At(X, Y));
    }
  }
  return Out;
}

Bytes WaveFile(const Bytes& Samples, std::uint32_t Rate) {
  Bytes Out;
  PutText(Out, "RIFF");
  // The data chunk ends the file; an odd one gets no pad byte, and the length says so.
  PutLE32(Out, std::uint32_t(4 + 8 + 16 + 8 + Samples.size()));
  PutText(Out, "WAVE");
  PutText(Out, "fmt ");
  PutLE32(Out, 16);
  PutLE16(Out, 1);
  PutLE16(Out, 1);
  PutLE32(Out, Rate);
  PutLE32(Out, Rate);
  PutLE16(Out, 1);
  PutLE16(Out, 8);
  PutText(Out, "data");
  PutLE32(Out, std::uint32_t(Samples.size()));
  Out.insert(Out.end(), Samples.begin(), Samples.end());
  return Out;
}

namespace {

void AppendToBytes(png_structp Png, png_bytep Data, png_size_t Length) {
  auto* Out = static_cast<Bytes*>(png_get_io_ptr(Png));
  Out->insert(Out->end(), Data, Data + Length);
}

void NoFlush(png_structp) {}

std::string PngMessage;

void KeepPngError(png_structp Png, png_const_charp Message) {
  PngMessage = Message;
  png_longjmp(Png, 1);
}

// libpng writes the signature, the header and every chunk with its CRC. The image data it is given ready made:
// filter byte 0 on every row and zlib's stored (level 0) deflate in one chunk, because libpng's own row writer
// narrows the zlib window in the stream's first byte for small images, and the committed icons must keep their
// bytes. Returns false with PngMessage set on an error. Holds no C++ object across the setjmp.
bool WritePng(Bytes* Out, int Width, int Height, const Bytes* Data) {
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, KeepPngError, nullptr);
  if (!Png) {
    PngMessage = "out of memory";
    return false;
  }
  png_infop Info = png_create_info_struct(Png);
  if (!Info || setjmp(png_jmpbuf(Png))) {
    png_destroy_write_struct(&Png, &Info);
    return false;
  }
  png_set_write_fn(Png, Out, AppendToBytes, NoFlush);
  png_set_IHDR(Png, Info, png_uint_32(Width), png_uint_32(Height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(Png, Info);
  png_write_chunk(Png, reinterpret_cast<png_const_bytep>("IDAT"), Data->data(), Data->size());
  png_write_chunk(Png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  png_destroy_write_struct(&Png, &Info);
  return true;
}

}  // namespace

Bytes EncodePNG(int Width, int Height, const Bytes& RGBA) {
  Bytes Raw;
  for (int Y = 0; Y < Height; ++Y) {
    Raw.push_back(0);
    const auto Begin = RGBA.begin() + std::ptrdiff_t(Y) * Width * 4;
    Raw.insert(Raw.end(), Begin, Begin + std::ptrdiff_t(Width) * 4);
  }
  uLongf Size = compressBound(uLong(Raw.size()));
  Bytes Deflated(Size);
  if (const int Z = compress2(Deflated.data(), &Size, Raw.data(), uLong(Raw.size()), 0); Z != Z_OK)
    throw std::runtime_error("zlib could not deflate the image data (" + std::to_string(Z) + ")");
  Deflated.resize(Size);
  Bytes Out;
  if (!WritePng(&Out, Width, Height, &Deflated)) throw std::runtime_error("libpng: " + PngMessage);
  return Out;
}

Bytes ScaledPNG(int W, int H, int Num, int Den, const std::function<std::uint32_t(int, int)>& Pixel) {
  const int SW = W * Num / Den, SH = H * Num / Den;
  Bytes RGBA;
  RGBA.reserve(std::size_t(SW) * SH * 4);
  for (int Y = 0; Y < SH; ++Y)
    for (int X = 0; X < SW; ++X) {
      const std::uint32_t C = Pixel(X * Den / Num, Y * Den / Num);
      for (int Shift = 24; Shift >= 0; Shift -= 8) RGBA.push_back(std::uint8_t(C >> Shift));
    }
  return EncodePNG(SW, SH, RGBA);
}

Bytes PicturePNG(const TPicture& P, int Scale) {
  return ScaledPNG(P.Width, P.Height, Scale, 1, [&](int X, int Y) {
    const RGB C = P.Table[P.At(X, Y)];
    return std::uint32_t(C.R) << 24 | std::uint32_t(C.G) << 16 | std::uint32_t(C.B) << 8 | 0xFF;
  });
}

}  // namespace assets
