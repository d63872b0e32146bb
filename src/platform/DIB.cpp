// Reads packed DIBs and the icon: every length is checked against the input before SDL decodes it.
#include "DIB.h"

#include <SDL.h>

#include <cstring>
#include <string>

namespace {

const char* const InvalidDIB = "DIB is invalid";
const char* const InvalidIcon = "Icon is invalid";

// Larger bitmaps than this are refused rather than decoded: a run-length bitmap of a few bytes
// could otherwise claim a surface of gigabytes.
constexpr std::int64_t MaxSide = 32768;
// The pixel limit binds before both sides reach their maximum: 32768 x 2048 is exactly 2^26 and
// passes, one more row does not. At four bytes a pixel that caps a surface at 256 MB.
constexpr std::int64_t MaxPixels = std::int64_t(1) << 26;

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;

// Neither reader checks a bound, so a caller must have compared the length with At + 2 or At + 4
// first. The bytes 28 00 00 00 read as 40.
std::uint32_t LE16(TBytes B, std::size_t At) { return std::uint32_t(B[At]) | std::uint32_t(B[At + 1]) << 8; }
std::uint32_t LE32(TBytes B, std::size_t At) { return LE16(B, At) | LE16(B, At + 2) << 16; }

void PutLE32(std::vector<std::uint8_t>& Out, std::size_t At, std::uint32_t V) {
  for (int I = 0; I < 4; ++I) Out[At + std::size_t(I)] = std::uint8_t(V >> (8 * I));
}

// Red goes in the lowest byte: red 255, green 128, blue 0 gives 0x000080FF. The colour table and
// TDIB::Pixel both build their values here, so the two can be compared directly.
std::uint32_t RGBValue(std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  return std::uint32_t(R) | std::uint32_t(G) << 8 | std::uint32_t(B) << 16;
}

// Bytes of a stored row, rounded up to whole groups of 32 bits: 5 pixels of 4 bits are 20 bits and
// take 4 bytes, 9 pixels are 36 bits and take 8.
std::int64_t RowLength(std::int64_t Width, std::int64_t Bits) { return (Width * Bits + 31) / 32 * 4; }

[[noreturn]] void Invalid() { throw Exception(InvalidDIB); }

// Stored rows of 1- or 4-bit pixels (each padded to four bytes, the bottom row first unless TopDown), the first pixel
// in the high bits, into a surface of a byte a pixel of their size.
void UnpackRows(TBytes Stored, int Bits, bool TopDown, SDL_Surface* To) {
  const std::size_t Stride = std::size_t(RowLength(To->w, Bits));
  for (int Y = 0; Y < To->h; ++Y) {
    // Stored must hold h rows of Stride bytes, which ReadPackedDIB has checked. Bottom-up with
    // three rows, the surface's row 0 comes from stored row 2.
    const std::uint8_t* From = Stored.data() + std::size_t(TopDown ? Y : To->h - 1 - Y) * Stride;
    auto* Row = static_cast<std::uint8_t*>(To->pixels) + std::ptrdiff_t(Y) * To->pitch;
    if (Bits == 4) {
      const int Pairs = To->w / 2;
      for (int X = 0; X < Pairs; ++X) {
        Row[2 * X] = From[X] >> 4;
        Row[2 * X + 1] = From[X] & 0x0F;
      }
      // An odd width leaves one pixel in the high half of a last byte: at width 5, two pairs fill
      // pixels 0 to 3 and pixel 4 is the high half of byte 2.
      if (To->w % 2) Row[To->w - 1] = From[Pairs] >> 4;
    } else {
      for (int X = 0; X < To->w; ++X) Row[X] = (From[X / 8] >> (7 - X % 8)) & 1;
    }
  }
}

// Frees its surface when a throw leaves the scope. Release empties the owner first, so a surface
// handed on is not freed twice; SDL_FreeSurface accepts the null that remains.
struct TSurfaceOwner {
  SDL_Surface* S = nullptr;
  ~TSurfaceOwner() { SDL_FreeSurface(S); }
  SDL_Surface* Release() {
    SDL_Surface* R = S;
    S = nullptr;
    return R;
  }
};

}  // namespace

// Takes over the surface, which the destructor frees. It must not be null, since its size is read
// here.
TDIB::TDIB(SDL_Surface* ASurface, int ABitCount, std::vector<std::uint32_t> AColorTable)
    : FSurface(ASurface), FWidth(ASurface->w), FHeight(ASurface->h), FBitCount(ABitCount),
      FColorTable(std::move(AColorTable)) {}

TDIB::~TDIB() { SDL_FreeSurface(FSurface); }

std::uint32_t TDIB::Pixel(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
    throw Exception("Pixel (" + std::to_string(X) + ", " + std::to_string(Y) + ") lies outside the " +
                    std::to_string(FWidth) + "x" + std::to_string(FHeight) + " DIB");
  const SDL_PixelFormat* F = FSurface->format;
  // Addressing by whole bytes needs at least a byte a pixel. SDL also reports one byte per pixel
  // for 1- and 4-bit surfaces, where several pixels share it, which is why ReadPackedDIB passes
  // its surface through WithBytePixels first.
  const auto* P = static_cast<const std::uint8_t*>(FSurface->pixels) + std::ptrdiff_t(Y) * FSurface->pitch +
                  std::ptrdiff_t(X) * F->BytesPerPixel;
  std::uint32_t Raw = 0;
  switch (F->BytesPerPixel) {
    case 1: Raw = P[0]; break;
    case 2: {
      std::uint16_t V;
      std::memcpy(&V, P, 2);
      Raw = V;
      break;
    }
    case 3:
      Raw = SDL_BYTEORDER == SDL_LIL_ENDIAN ? std::uint32_t(P[0]) | std::uint32_t(P[1]) << 8 | std::uint32_t(P[2]) << 16
                                            : std::uint32_t(P[0]) << 16 | std::uint32_t(P[1]) << 8 | std::uint32_t(P[2]);
      break;
    default: std::memcpy(&Raw, P, 4); break;
  }
  std::uint8_t R, G, B;
  SDL_GetRGB(Raw, F, &R, &G, &B);
  return RGBValue(R, G, B);
}

// The value is a length byte, a class name of that length, then the packed DIB, which for "TDIB"
// starts at offset 5. Empty input or another name gives null; a name that runs past the end
// throws.
std::unique_ptr<TDIB> ReadPictureData(TBytes Value) {
  if (Value.empty()) return nullptr;
  const std::size_t NameLength = Value[0];
  if (1 + NameLength > Value.size()) Invalid();
  if (NameLength != 4 || std::memcmp(Value.data() + 1, "TDIB", 4) != 0) return nullptr;
  return ReadPackedDIB(Value.subspan(1 + NameLength));
}

// Null means there is no picture (empty data or a side of zero); anything malformed throws. The
// checks run from the header to the sizes to the offsets, each relying on those before it, and
// only then is a BMP file assembled in memory for SDL.
std::unique_ptr<TDIB> ReadPackedDIB(TBytes Data) {
  if (Data.empty()) return nullptr;
  if (Data.size() < 4) Invalid();
  const std::uint32_t HeaderSize = LE32(Data, 0);
  if (HeaderSize != 12 && HeaderSize != 40) Invalid();
  if (Data.size() < HeaderSize) Invalid();

  std::int64_t Width, Height;
  std::uint32_t Bits, Compression = BI_RGB, ColorsUsed = 0;
  if (HeaderSize == 12) {
    Width = LE16(Data, 4);
    Height = LE16(Data, 6);
    Bits = LE16(Data, 10);
  } else {
    Width = std::int32_t(LE32(Data, 4));
    Height = std::int32_t(LE32(Data, 8));
    Bits = LE16(Data, 14);
    Compression = LE32(Data, 16);
    ColorsUsed = LE32(Data, 32);
  }
  if (Compression > BI_BITFIELDS) Invalid();
  if (Width == 0 || Height == 0) return nullptr;
  // A negative height marks rows stored top-down. In 64 bits even the lowest 32-bit height can be
  // negated without overflow.
  const std::int64_t Rows = Height < 0 ? -Height : Height;
  if (Width < 0 || Width > MaxSide || Rows > MaxSide || Width * Rows > MaxPixels) Invalid();
  const bool Indexed = Bits == 1 || Bits == 4 || Bits == 8;
  const bool BitCountFits = Compression == BI_RGB    ? Indexed || Bits == 16 || Bits == 24 || Bits == 32
                            : Compression == BI_RLE8 ? Bits == 8
                            : Compression == BI_RLE4 ? Bits == 4
                                                     : Bits == 16 || Bits == 32;
  if (!BitCountFits || (HeaderSize == 12 && (Bits == 16 || Bits == 32))) Invalid();
  // Run-length bitmaps are stored bottom-up only.
  if ((Compression == BI_RLE8 || Compression == BI_RLE4) && Height < 0) Invalid();

  const std::int64_t MaskBytes = Compression == BI_BITFIELDS ? 12 : 0;
  const std::int64_t EntrySize = HeaderSize == 12 ? 3 : 4;
  // For indexed pixels a count of zero means the full table, and the 12-byte header has no count
  // at all. With 4 bits, a 40-byte header and a count of 0, there are 16 entries and the pixels
  // start at 40 + 64 = 104. At other depths the count only says how many bytes to skip before the
  // pixels.
  std::int64_t Entries = ColorsUsed;
  if (Indexed) {
    if (Entries == 0 || HeaderSize == 12) Entries = std::int64_t(1) << Bits;
    if (Entries > (std::int64_t(1) << Bits)) Invalid();
  }
  const std::int64_t TableAt = HeaderSize + MaskBytes;
  const std::int64_t PixelsAt = TableAt + Entries * EntrySize;
  if (PixelsAt > std::int64_t(Data.size())) Invalid();
  const bool RunLength = Compression == BI_RLE8 || Compression == BI_RLE4;
  // A run-length bitmap's size cannot be told from its sides, so it gets all the bytes after the
  // table. Otherwise the sides fix the size, and bytes beyond it are ignored.
  const std::int64_t PixelBytes = RunLength ? std::int64_t(Data.size()) - PixelsAt : RowLength(Width, Bits) * Rows;
  if (PixelsAt + PixelBytes > std::int64_t(Data.size())) Invalid();

  std::vector<std::uint32_t> Table;
  for (std::int64_t I = 0; I < Entries; ++I) {
    const std::size_t At = std::size_t(TableAt + I * EntrySize);
    Table.push_back(RGBValue(Data[At + 2], Data[At + 1], Data[At]));
  }

  // SDL reads 1- and 4-bit pixels a byte at a time through its stream, 4 ms for the 860 x 860 background: it is given
  // their first row only, which says what surface and palette it makes of them, and the rows are unpacked here. Not
  // under a 12-byte header: SDL 2.26 then fills the palette past the table from the bytes that follow it, the pixels.
  const bool UnpackedHere = Compression == BI_RGB && HeaderSize == 40 && (Bits == 1 || Bits == 4);
  // For 860 x 860 at 4 bits this is one row of 432 bytes instead of 371520.
  const std::int64_t GivenBytes = UnpackedHere ? RowLength(Width, Bits) : PixelBytes;

  // SDL reads a BMP file: give it one with a file header, the header as read, a full colour table
  // (so that no pixel can index past it) and exactly the pixel bytes that were checked above.
  const std::int64_t FullEntries = Indexed ? std::int64_t(1) << Bits : 0;
  // The offsets in this file differ from those in Data: with 10 colours at 4 bits the source's
  // pixels start at 40 + 40 = 80, the file's at 14 + 40 + 64 = 118, and the six added entries stay
  // zero, which is black.
  const std::int64_t OutPixelsAt = 14 + TableAt + FullEntries * EntrySize;
  std::vector<std::uint8_t> File(std::size_t(OutPixelsAt + GivenBytes), 0);
  File[0] = 'B';
  File[1] = 'M';
  PutLE32(File, 2, std::uint32_t(File.size()));
  PutLE32(File, 10, std::uint32_t(OutPixelsAt));
  std::memcpy(File.data() + 14, Data.data(), std::size_t(TableAt));
  if (HeaderSize == 40) {
    PutLE32(File, 14 + 20, std::uint32_t(GivenBytes));
    // The count must match the table as written, not as read, or it would disagree with the pixel
    // offset above.
    PutLE32(File, 14 + 32, std::uint32_t(FullEntries));
  }
  // The header must claim just the one row supplied; the sign keeps the row order.
  if (UnpackedHere) PutLE32(File, 14 + 8, Height < 0 ? std::uint32_t(-1) : 1);
  if (Indexed) std::memcpy(File.data() + 14 + TableAt, Data.data() + TableAt, std::size_t(Entries * EntrySize));
  std::memcpy(File.data() + OutPixelsAt, Data.data() + PixelsAt, std::size_t(GivenBytes));

  if (File.size() > std::size_t(INT32_MAX)) Invalid();
  SDL_RWops* Stream = SDL_RWFromConstMem(File.data(), int(File.size()));
  if (!Stream) throw Exception(std::string("DIB cannot be read (SDL_RWFromConstMem: ") + SDLError() + ")");
  // The 1 makes SDL close the stream whether or not the load succeeds, so no path below has to.
  TSurfaceOwner Surface{SDL_LoadBMP_RW(Stream, 1)};
  if (!Surface.S) throw Exception(std::string(InvalidDIB) + " (SDL_LoadBMP_RW: " + SDLError() + ")");
  // WithBytePixels takes the surface over, so the owner lets go of it first; on failure it holds
  // null and nothing is freed twice.
  if (!(Surface.S = WithBytePixels(Surface.Release())))
    throw Exception(std::string("DIB cannot be read (a byte a pixel: ") + SDLError() + ")");
  if (UnpackedHere) {
    const SDL_PixelFormat* F = Surface.S->format;
    if (Surface.S->w != Width || Surface.S->h != 1 || F->BytesPerPixel != 1 || !F->palette)
      throw Exception(std::string(InvalidDIB) + " (its first row decoded to the wrong size)");
    // The same format and the very palette SDL made.
    TSurfaceOwner Whole{SDL_CreateRGBSurfaceWithFormat(0, int(Width), int(Rows), 8, F->format)};
    // The new surface takes its own reference to the palette, so the palette outlives the one-row
    // surface freed below.
    if (!Whole.S || SDL_SetSurfacePalette(Whole.S, F->palette) != 0)
      throw Exception(std::string("DIB cannot be read (a surface of its size: ") + SDLError() + ")");
    UnpackRows(Data.subspan(std::size_t(PixelsAt), std::size_t(PixelBytes)), int(Bits), Height < 0, Whole.S);
    SDL_FreeSurface(Surface.Release());
    Surface.S = Whole.Release();
  }
  if (Surface.S->w != Width || Surface.S->h != Rows)
    throw Exception(std::string(InvalidDIB) + " (decoded to the wrong size)");
  // The bit count is the stored one: a 4-bit DIB reports 4 although its surface holds a byte a
  // pixel.
  return std::unique_ptr<TDIB>(new TDIB(Surface.Release(), int(Bits), std::move(Table)));
}

// Consumes its argument: it returns the same surface if nothing needs widening, otherwise frees it
// and returns a new one, or null if that cannot be made. The caller must not use the old pointer
// afterwards.
SDL_Surface* WithBytePixels(SDL_Surface* Indexed) {
  const SDL_PixelFormat* F = Indexed->format;
  if (F->BitsPerPixel >= 8 || !F->palette) return Indexed;
  TSurfaceOwner Narrow{Indexed};
  TSurfaceOwner Wide{SDL_CreateRGBSurfaceWithFormat(0, Indexed->w, Indexed->h, 8, SDL_PIXELFORMAT_INDEX8)};
  if (!Wide.S || SDL_SetPaletteColors(Wide.S->format->palette, F->palette->colors, 0, F->palette->ncolors) != 0)
    return nullptr;
  const int Bits = F->BitsPerPixel, PerByte = 8 / Bits;
  const unsigned Mask = (1u << Bits) - 1;
  // The first pixel in the high bits, as bitmaps store them, unless the format says the low ones.
  const bool LowFirst = SDL_PIXELORDER(F->format) == SDL_BITMAPORDER_4321;
  for (int Y = 0; Y < Indexed->h; ++Y) {
    const auto* From = static_cast<const std::uint8_t*>(Indexed->pixels) + std::ptrdiff_t(Y) * Indexed->pitch;
    auto* To = static_cast<std::uint8_t*>(Wide.S->pixels) + std::ptrdiff_t(Y) * Wide.S->pitch;
    for (int X = 0; X < Indexed->w; ++X) {
      // At 4 bits with the high bits first, pixel 3 is slot 1 of byte 1 and needs a shift of 8 - 4
      // - 4 = 0; with the low bits first the shift is 4.
      const int Slot = X % PerByte, Shift = LowFirst ? Slot * Bits : 8 - Bits - Slot * Bits;
      To[X] = std::uint8_t((From[X / PerByte] >> Shift) & Mask);
    }
  }
  return Wide.Release();
}

// Reads the first image of the directory, whatever the number listed, into an ARGB surface that
// the caller owns.
SDL_Surface* CreateIconSurface(TBytes Ico) {
  auto Check = [](bool Ok) {
    if (!Ok) throw Exception(InvalidIcon);
  };
  Check(Ico.size() >= 6 + 16 && LE16(Ico, 0) == 0 && LE16(Ico, 2) == 1 && LE16(Ico, 4) >= 1);
  const std::int64_t ImageBytes = LE32(Ico, 6 + 8), ImageAt = LE32(Ico, 6 + 12);
  Check(ImageAt + ImageBytes <= std::int64_t(Ico.size()) && ImageBytes >= 40);
  const TBytes Image = Ico.subspan(std::size_t(ImageAt), std::size_t(ImageBytes));
  Check(LE32(Image, 0) == 40);
  const std::int64_t Width = std::int32_t(LE32(Image, 4)), DoubleHeight = std::int32_t(LE32(Image, 8));
  const std::uint32_t Bits = LE16(Image, 14), Compression = LE32(Image, 16), ColorsUsed = LE32(Image, 32);
  // The stored height counts the colour rows and the mask rows together, so a 32 x 32 icon says 64
  // and an odd value cannot be right.
  Check(Width > 0 && Width <= 256 && DoubleHeight > 0 && DoubleHeight <= 512 && DoubleHeight % 2 == 0);
  Check(Compression == BI_RGB && (Bits == 1 || Bits == 4 || Bits == 8 || Bits == 24 || Bits == 32));
  const std::int64_t Height = DoubleHeight / 2;
  const bool Indexed = Bits <= 8;
  const std::int64_t Entries = Indexed && ColorsUsed == 0 ? std::int64_t(1) << Bits : ColorsUsed;
  if (Indexed) Check(Entries <= (std::int64_t(1) << Bits));
  // Colours come first, then a mask of one bit a pixel. A 32 x 32 icon with 16 colours has its
  // colour rows at 104, its mask at 104 + 16 * 32 = 616 and ends at 616 + 4 * 32 = 744. The check
  // below covers these reads, so the loops test only the colour index.
  const std::int64_t XorAt = 40 + Entries * 4, XorRow = RowLength(Width, Bits), AndRow = RowLength(Width, 1);
  const std::int64_t AndAt = XorAt + XorRow * Height;
  Check(AndAt + AndRow * Height <= ImageBytes);

  SDL_Surface* S = SDL_CreateRGBSurfaceWithFormat(0, int(Width), int(Height), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!S) throw Exception(std::string("Icon surface cannot be created (SDL_CreateRGBSurfaceWithFormat: ") +
                          SDLError() + ")");
  // A 32-bit image whose alpha bytes are all zero is taken to have no alpha, or the whole icon
  // would vanish; the mask then decides. One non-zero alpha byte makes the alpha count and the
  // mask be ignored.
  bool AnyAlpha = false;
  if (Bits == 32)
    for (std::int64_t I = 0; I < Width * Height && !AnyAlpha; ++I) AnyAlpha = Image[std::size_t(XorAt + I * 4 + 3)] != 0;
  for (std::int64_t Y = 0; Y < Height; ++Y) {
    // Rows are stored bottom-up.
    const std::size_t Xor = std::size_t(XorAt + (Height - 1 - Y) * XorRow);
    const std::size_t And = std::size_t(AndAt + (Height - 1 - Y) * AndRow);
    auto* Out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(S->pixels) + Y * S->pitch);
    for (std::int64_t X = 0; X < Width; ++X) {
      const bool Masked = (Image[And + std::size_t(X / 8)] >> (7 - X % 8)) & 1;
      std::uint32_t B, G, R, A = 255;
      if (Indexed) {
        const std::uint32_t Bit = std::uint32_t(X) * Bits;
        const std::uint32_t Index = (Image[Xor + Bit / 8] >> (8 - Bits - Bit % 8)) & ((1u << Bits) - 1);
        // The table may be shorter than the bits allow, and an index past it would take pixel
        // bytes for a colour. The surface has no owner object here, so it is freed by hand before
        // the throw.
        if (Index >= Entries) {
          SDL_FreeSurface(S);
          throw Exception(InvalidIcon);
        }
        const std::size_t E = std::size_t(40 + Index * 4);
        B = Image[E], G = Image[E + 1], R = Image[E + 2];
      } else {
        const std::size_t P = Xor + std::size_t(X) * (Bits / 8);
        B = Image[P], G = Image[P + 1], R = Image[P + 2];
        if (AnyAlpha) A = Image[P + 3];
      }
      if (Masked && !AnyAlpha) A = 0;
      // Fully transparent pixels become zero throughout, so no leftover colour stays behind them.
      Out[X] = A == 0 ? 0 : A << 24 | R << 16 | G << 8 | B;
    }
  }
  return S;
}
