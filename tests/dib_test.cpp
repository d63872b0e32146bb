// The packed-DIB and icon reader: what each kind of bitmap decodes to, and what bad bytes give.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DIB.h"
#include "Embedded.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Packs red into the low byte, so RGB(10, 20, 30) is 0x1E140A. The expected pixels and tables are
// written in this order, not in the blue-first order of the stored bytes.
constexpr std::uint32_t RGB(int R, int G, int B) { return std::uint32_t(R) | std::uint32_t(G) << 8 | std::uint32_t(B) << 16; }
constexpr std::uint32_t A = RGB(10, 20, 30), B = RGB(200, 100, 50), C = RGB(0, 255, 0), D = RGB(255, 0, 255);

// Appends the low byte first and drops anything above 16 bits.
void Put16(Bytes& O, std::uint32_t V) { O.insert(O.end(), {std::uint8_t(V), std::uint8_t(V >> 8)}); }
void Put32(Bytes& O, std::uint32_t V) {
  Put16(O, V & 0xFFFF);
  Put16(O, V >> 16);
}
// Overwrites four bytes in place, low byte first. It never grows the vector, so At + 3 must
// already lie inside it.
void Set32(Bytes& O, std::size_t At, std::uint32_t V) {
  for (int I = 0; I < 4; ++I) O[At + std::size_t(I)] = std::uint8_t(V >> (8 * I));
}

// Describes a bitmap before it is packed. The cases fill it by position, so the order of the
// fields matters. Nothing ties the fields to one another, which lets a case state a size, count or
// compression that its bytes don't bear out.
struct TBitmap {
  std::uint32_t HeaderSize = 40;
  std::int32_t Width = 0, Height = 0;
  std::uint32_t Bits = 8, Compression = 0, ColorsUsed = 0;
  std::vector<std::uint32_t> Table;
  // Both are raw stored bytes: Masks go between the header and the colour table, and Pixels must
  // already hold each row's padding or the run-length codes.
  Bytes Masks, Pixels;
};

// Lays out header, masks, colour table and pixels with no gap between them. It checks nothing and
// writes ColorsUsed as given, not the length of Table, so malformed bitmaps can be built the same
// way as good ones.
Bytes Packed(const TBitmap& S) {
  Bytes O;
  Put32(O, S.HeaderSize);
  // The 12-byte header has 16-bit sizes and no room for a compression or a colour count, so those
  // two fields of S are dropped here.
  if (S.HeaderSize == 12) {
    Put16(O, std::uint32_t(S.Width));
    Put16(O, std::uint32_t(S.Height));
    Put16(O, 1);
    Put16(O, S.Bits);
  } else {
    Put32(O, std::uint32_t(S.Width));
    Put32(O, std::uint32_t(S.Height));
    Put16(O, 1);
    Put16(O, S.Bits);
    Put32(O, S.Compression);
    Put32(O, std::uint32_t(S.Pixels.size()));
    // The two resolution fields, left at zero.
    for (int I = 0; I < 2; ++I) Put32(O, 0);
    Put32(O, S.ColorsUsed);
    Put32(O, 0);
  }
  O.insert(O.end(), S.Masks.begin(), S.Masks.end());
  for (std::uint32_t E : S.Table) {
    // Entries are stored blue, green, red: A, 0x1E140A, becomes 30, 20, 10. Only the 40-byte
    // header's entries have a fourth byte.
    O.insert(O.end(), {std::uint8_t(E >> 16), std::uint8_t(E >> 8), std::uint8_t(E)});
    if (S.HeaderSize != 12) O.push_back(0);
  }
  O.insert(O.end(), S.Pixels.begin(), S.Pixels.end());
  return O;
}

// Puts the length byte and the class name before the bitmap. With "TDIB" that is 1 + 4 bytes, so
// the packed DIB starts at offset 5, which later tests count on. The single length byte limits the
// name to 255 characters.
Bytes Value(const Bytes& PackedDIB, const std::string& ClassName = "TDIB") {
  Bytes O(1 + ClassName.size() + PackedDIB.size());
  O[0] = std::uint8_t(ClassName.size());
  std::copy(ClassName.begin(), ClassName.end(), O.begin() + 1);
  std::copy(PackedDIB.begin(), PackedDIB.end(), O.begin() + 1 + std::ptrdiff_t(ClassName.size()));
  return O;
}

// Fills a table up with black entries. A colour count of 0 means a full table, 16 entries at 4
// bits and 256 at 8, so the bytes must hold that many, and ColorTable is expected to return them
// all.
std::vector<std::uint32_t> Padded(std::vector<std::uint32_t> T, std::size_t N) {
  T.resize(N, 0);
  return T;
}

struct TDecodeCase {
  const char* Name;
  TBitmap Bitmap;
  std::vector<std::vector<std::uint32_t>> Rows;  // top row first
};
// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of its raw bytes.
void PrintTo(const TDecodeCase& K, std::ostream* OS) { *OS << K.Name; }

// Stored rows are padded to four bytes and run from the bottom up unless the height is negative:
// in the first case 3, 2, 1, 0 is the bottom row D, C, B and one pad byte. In the run-length cases
// a pair such as 4, 1 repeats index 1 four times, 0, 0 ends the line, 0, 1 ends the bitmap, and 0,
// 3 starts three literal indices followed by a pad byte to keep the length even. At 4 bits, 4,
// 0x12 alternates the nibbles: 1, 2, 1, 2.
const TDecodeCase DecodeCases[] = {
    {"Uncompressed8BitRowsBottomUpAndPadded",
     {40, 3, 2, 8, 0, 4, {A, B, C, D}, {}, {3, 2, 1, 0, 0, 1, 2, 0}},
     {{A, B, C}, {D, C, B}}},
    {"TopDown8BitWhenHeightIsNegative",
     {40, 2, -2, 8, 0, 4, {A, B, C, D}, {}, {0, 1, 0, 0, 2, 3, 0, 0}},
     {{A, B}, {C, D}}},
    {"Uncompressed4BitHighNibbleFirst",
     {40, 5, 2, 4, 0, 0, Padded({A, B, C, D}, 16), {}, {0x33, 0x21, 0x10, 0, 0x01, 0x23, 0x00, 0}},
     {{A, B, C, D, A}, {D, D, C, B, B}}},
    {"Uncompressed1BitHighBitFirst",
     {40, 10, 1, 1, 0, 2, {A, B}, {}, {0xB3, 0x80, 0, 0}},
     {{B, A, B, B, A, A, B, B, B, A}}},
    {"OldStyle12ByteHeaderWith3ByteEntries",
     {12, 2, 2, 8, 0, 0, Padded({A, B, C, D}, 256), {}, {0, 1, 0, 0, 2, 3, 0, 0}},
     {{C, D}, {A, B}}},
    {"RunLength8WithRunsAbsoluteRunsAndEndsOfLine",
     {40, 4, 3, 8, 1, 4, {A, B, C, D}, {}, {4, 1, 0, 0, 0, 3, 2, 3, 0, 0, 1, 2, 0, 0, 2, 0, 2, 1, 0, 1}},
     {{A, A, B, B}, {C, D, A, C}, {B, B, B, B}}},
    {"RunLength4WithAlternatingRunsAndAbsoluteRuns",
     {40, 4, 2, 4, 2, 4, {A, B, C, D}, {}, {4, 0x12, 0, 0, 0, 4, 0x30, 0x21, 0, 1}},
     {{D, A, C, B}, {B, C, B, C}}},
    {"Uncompressed24BitBlueGreenRed",
     {40, 2, 2, 24, 0, 0, {}, {}, {0, 255, 0, 255, 0, 255, 0, 0, 30, 20, 10, 50, 100, 200, 0, 0}},
     {{A, B}, {C, D}}},
    {"Uncompressed32Bit",
     {40, 1, 1, 32, 0, 0, {}, {}, {30, 20, 10, 0}},
     {{A}}},
    {"Uncompressed16BitIs555",
     {40, 2, 1, 16, 0, 0, {}, {}, {0x00, 0x7C, 0xFF, 0x7F}},
     {{RGB(255, 0, 0), RGB(255, 255, 255)}}},
    {"BitFields16BitWith565Masks",
     {40, 3, 1, 16, 3, 0, {}, {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0}},
     {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}}},
};

class DecodesBitmap : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(DecodesBitmap, ToTheStoredPixels) {
  const TDecodeCase& K = GetParam();
  const auto P = ReadPictureData(Value(Packed(K.Bitmap)));
  ASSERT_NE(P, nullptr);
  // Both sizes are asserted, not just expected, because the loops below index Rows by the
  // picture's own width and height.
  ASSERT_EQ(P->Width(), int(K.Rows[0].size()));
  ASSERT_EQ(P->Height(), int(K.Rows.size()));
  EXPECT_EQ(P->BitCount(), int(K.Bitmap.Bits));
  // The table must come back whole, with its padding entries, and empty for the cases at 16 bits
  // and above.
  EXPECT_EQ(P->ColorTable(), K.Bitmap.Table);
  for (int Y = 0; Y < P->Height(); ++Y)
    for (int X = 0; X < P->Width(); ++X)
      EXPECT_EQ(P->Pixel(X, Y), K.Rows[std::size_t(Y)][std::size_t(X)]) << "at (" << X << ", " << Y << ")";
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// hence the run-together case names.
INSTANTIATE_TEST_SUITE_P(Dib, DecodesBitmap, ::testing::ValuesIn(DecodeCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Dib, IndexedBitmapsDecodeToAnIndexedSurfaceWithTheirTable) {
  const auto P = ReadPictureData(test_bg_dib.Bytes());
  ASSERT_NE(P, nullptr);
  const SDL_Surface* S = P->Surface();
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->format->BitsPerPixel, 8);
  ASSERT_NE(S->format->palette, nullptr);
  const SDL_Color E3 = S->format->palette->colors[3];
  EXPECT_EQ(RGB(E3.r, E3.g, E3.b), RGB(24, 105, 35));
}

// The surfaces SDL 3 decodes 1- and 4-bit bitmaps to, either bit order, made here with SDL 2 itself: each becomes a
// byte a pixel, every pixel keeping its index and colour.
TEST(Dib, NarrowIndexedSurfacesBecomeABytePerPixel) {
  // Rows holds the bytes of each row without the pitch's padding. The two bit orders spell the
  // same first row: 0xB3 read from the high bit and 0xCD read from the low bit both give 1, 0, 1,
  // 1, 0, 0, 1, 1.
  const struct {
    const char* Name;
    Uint32 Format;
    int Bits, Width;
    Bytes Rows[2];
    std::vector<int> Indices[2];
  } Cases[] = {
      {"4 bits, high first", SDL_PIXELFORMAT_INDEX4MSB, 4, 5, {{0x01, 0x23, 0x40}, {0x32, 0x10, 0x00}},
       {{0, 1, 2, 3, 4}, {3, 2, 1, 0, 0}}},
      {"4 bits, low first", SDL_PIXELFORMAT_INDEX4LSB, 4, 5, {{0x10, 0x32, 0x04}, {0x23, 0x01, 0x00}},
       {{0, 1, 2, 3, 4}, {3, 2, 1, 0, 0}}},
      {"1 bit, high first", SDL_PIXELFORMAT_INDEX1MSB, 1, 10, {{0xB3, 0x80}, {0x00, 0x40}},
       {{1, 0, 1, 1, 0, 0, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}},
      {"1 bit, low first", SDL_PIXELFORMAT_INDEX1LSB, 1, 10, {{0xCD, 0x01}, {0x00, 0x02}},
       {{1, 0, 1, 1, 0, 0, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}},
  };
  const SDL_Color Colors[] = {{10, 20, 30, 255}, {200, 100, 50, 255}, {0, 255, 0, 255}, {255, 0, 255, 255},
                              {1, 2, 3, 255}};
  // C is the case here and hides the colour constant C.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    SDL_Surface* Narrow = SDL_CreateRGBSurfaceWithFormat(0, C.Width, 2, C.Bits, C.Format);
    ASSERT_NE(Narrow, nullptr) << SDL_GetError();
    // A 1-bit palette has only two entries, and SDL reports an error when asked to set more than
    // fit, so the count is min(2, 5) = 2 there and min(16, 5) = 5 at 4 bits.
    const int Entries = std::min(1 << C.Bits, 5);
    ASSERT_EQ(SDL_SetPaletteColors(Narrow->format->palette, Colors, 0, Entries), 0) << SDL_GetError();
    // Copied row by row because the surface's pitch may be wider than the bytes a row needs.
    for (int Y = 0; Y < 2; ++Y)
      std::memcpy(static_cast<std::uint8_t*>(Narrow->pixels) + Y * Narrow->pitch, C.Rows[Y].data(), C.Rows[Y].size());
    // Narrow is neither used nor freed after this call; only the result is.
    SDL_Surface* Wide = WithBytePixels(Narrow);
    ASSERT_NE(Wide, nullptr) << SDL_GetError();
    EXPECT_EQ(Wide->format->BitsPerPixel, 8);
    ASSERT_EQ(Wide->w, C.Width);
    ASSERT_EQ(Wide->h, 2);
    for (int Y = 0; Y < 2; ++Y)
      for (int X = 0; X < C.Width; ++X) {
        const int Index = static_cast<const std::uint8_t*>(Wide->pixels)[Y * Wide->pitch + X];
        ASSERT_EQ(Index, C.Indices[Y][std::size_t(X)]) << "at (" << X << ", " << Y << ")";
        const SDL_Color Got = Wide->format->palette->colors[Index];
        EXPECT_EQ(RGB(Got.r, Got.g, Got.b), RGB(Colors[Index].r, Colors[Index].g, Colors[Index].b));
      }
    SDL_FreeSurface(Wide);
  }
  // A byte a pixel already: the very surface.
  SDL_Surface* Eight = SDL_CreateRGBSurfaceWithFormat(0, 3, 3, 8, SDL_PIXELFORMAT_INDEX8);
  ASSERT_NE(Eight, nullptr);
  // The same pointer comes back, so the single free below is enough.
  EXPECT_EQ(WithBytePixels(Eight), Eight);
  SDL_FreeSurface(Eight);
}

// SDL's own reading of a whole packed DIB, its colour table made full as the reader gives it: what 1- and 4-bit
// bitmaps decoded to when SDL unpacked every row.
SDL_Surface* SdlsOwnReading(TBytes Packed) {
  const std::uint32_t HeaderSize = Packed[0] | Packed[1] << 8;
  const std::uint32_t Bits = HeaderSize == 12 ? Packed[10] : Packed[14];
  // A count of 0, or a header that has no count, stands for a full table.
  const std::uint32_t Used = HeaderSize == 12 ? 0 : Packed[32] | Packed[33] << 8;
  const std::size_t EntrySize = HeaderSize == 12 ? 3 : 4, Full = std::size_t(1) << Bits;
  const std::size_t Entries = Used ? Used : Full;
  // The signature, four bytes for the file size, which is set once the size is known, and four
  // reserved bytes.
  Bytes File{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0};
  // Where the pixels start, counted with the table already full: a 4-bit bitmap with a 40-byte
  // header gives 14 + 40 + 64 = 118, even if only 5 entries were stored.
  Put32(File, std::uint32_t(14 + HeaderSize + Full * EntrySize));
  File.insert(File.end(), Packed.begin(), Packed.begin() + HeaderSize + Entries * EntrySize);
  // The count must agree with the filled table, or SDL would make a shorter palette than the
  // reader does.
  if (HeaderSize == 40) Set32(File, 14 + 32, std::uint32_t(Full));
  File.resize(File.size() + (Full - Entries) * EntrySize, 0);
  File.insert(File.end(), Packed.begin() + HeaderSize + Entries * EntrySize, Packed.end());
  Set32(File, 2, std::uint32_t(File.size()));
  // The 1 makes SDL close the stream itself. The stream only points into File, which outlives the
  // load.
  SDL_Surface* S = SDL_LoadBMP_RW(SDL_RWFromConstMem(File.data(), int(File.size())), 1);
  return S ? WithBytePixels(S) : nullptr;
}

// 1- and 4-bit bitmaps are unpacked by the reader, not SDL: the surface is SDL's own reading's, pixel for pixel, with
// its format, palette (entries and their number) and settings, whatever the width's padding, the rows' order, the
// header's kind or the number of colours stored; the background too.
TEST(Dib, NarrowBitmapsDecodeAsSdlReadsThem) {
  std::vector<std::pair<std::string, Bytes>> Cases;
  std::uint32_t Seed = 12345;
  // A linear congruential generator with a fixed seed, so each run builds the same cases. It
  // returns the upper half because the low bits of such a generator repeat quickly.
  const auto Next = [&Seed] { return (Seed = Seed * 1103515245 + 12345) >> 16; };
  for (const std::uint32_t Bits : {1u, 4u})
    for (const std::uint32_t Header : {40u, 12u})
      for (const std::int32_t Width : {1, 2, 3, 7, 8, 9, 31, 33})
        for (const std::int32_t Height : {1, 3, -3}) {
          // The 12-byte header's height is an unsigned 16-bit number, so it can't state a top-down
          // bitmap.
          if (Header == 12 && Height < 0) continue;
          // Odd widths at 4 bits with the long header store just 5 colours. Random pixels then
          // also use indices 5 to 15, which must find the black entries that fill the table.
          const std::uint32_t Used = Header == 40 && Bits == 4 && Width % 2 ? 5 : 0;
          TBitmap M{Header, Width, Height, Bits, 0, Used, {}, {}, {}};
          for (std::uint32_t I = 0; I < (Used ? Used : 1u << Bits); ++I) M.Table.push_back(Next() & 0xFFFFFF);
          // Each row is rounded up to 32 bits: 9 pixels at 4 bits are 36 bits, (36 + 31) / 32 = 2
          // words, 8 bytes.
          M.Pixels.resize(std::size_t((Width * std::int32_t(Bits) + 31) / 32 * 4 * std::abs(Height)));
          // The padding is random too, so a reader that took it for pixels would show.
          for (auto& Byte : M.Pixels) Byte = std::uint8_t(Next());
          Cases.emplace_back(std::to_string(Bits) + " bits, header " + std::to_string(Header) + ", " +
                                 std::to_string(Width) + " x " + std::to_string(Height),
                             Packed(M));
        }
  // Skips the length byte and "TDIB", since ReadPackedDIB is given the bare bitmap.
  Cases.emplace_back("the background", Bytes(test_bg_dib.Bytes().begin() + 5, test_bg_dib.Bytes().end()));
  for (const auto& [Name, Bitmap] : Cases) {
    SCOPED_TRACE(Name);
    SDL_Surface* Own = SdlsOwnReading(Bitmap);
    ASSERT_NE(Own, nullptr) << SDL_GetError();
    const auto P = ReadPackedDIB(Bitmap);
    ASSERT_NE(P, nullptr);
    const SDL_Surface* S = P->Surface();
    ASSERT_EQ(S->w, Own->w);
    ASSERT_EQ(S->h, Own->h);
    EXPECT_EQ(S->format->format, Own->format->format);
    ASSERT_NE(S->format->palette, nullptr);
    ASSERT_EQ(S->format->palette->ncolors, Own->format->palette->ncolors);
    for (int I = 0; I < Own->format->palette->ncolors; ++I) {
      const SDL_Color Got = S->format->palette->colors[I], Want = Own->format->palette->colors[I];
      EXPECT_TRUE(Got.r == Want.r && Got.g == Want.g && Got.b == Want.b && Got.a == Want.a) << "entry " << I;
    }
    // SDL's getters take a non-const surface, hence the casts.
    SDL_BlendMode GotBlend, WantBlend;
    SDL_GetSurfaceBlendMode(const_cast<SDL_Surface*>(S), &GotBlend);
    SDL_GetSurfaceBlendMode(Own, &WantBlend);
    EXPECT_EQ(GotBlend, WantBlend);
    EXPECT_EQ(SDL_HasColorKey(const_cast<SDL_Surface*>(S)), SDL_HasColorKey(Own));
    int Differ = 0;
    // Compares w bytes of each row and not the pitch, as the bytes past the width are no pixels
    // and the two pitches may differ. Rows are counted so that a bad case fails once, not once a
    // pixel.
    for (int Y = 0; Y < S->h; ++Y)
      Differ += std::memcmp(static_cast<const std::uint8_t*>(S->pixels) + Y * S->pitch,
                            static_cast<const std::uint8_t*>(Own->pixels) + Y * Own->pitch, std::size_t(S->w)) != 0;
    EXPECT_EQ(Differ, 0) << "rows unlike SDL's";
    SDL_FreeSurface(Own);
  }
}

TEST(Dib, PixelOutsideThePictureIsAnError) {
  const auto P = ReadPictureData(hero_dib.Bytes());
  ASSERT_NE(P, nullptr);
  // Coordinates of -1 and of 20 must throw on either axis, not be clamped or wrapped.
  for (auto [X, Y] : {std::pair{-1, 0}, {0, -1}, {20, 0}, {0, 20}}) EXPECT_THROW(P->Pixel(X, Y), Exception);
}

// A valid 3 x 2, 8-bit value, then changed to make each bad case. Offsets count from the packed DIB.
const TBitmap Base = {40, 3, 2, 8, 0, 4, {A, B, C, D}, {}, {3, 2, 1, 0, 0, 1, 2, 0}};

// Change sees the packed DIB before the name is put in front, so offset 4 is the width, 8 the
// height, 14 the bit count, 16 the compression and 32 the colour count.
Bytes Changed(const std::function<void(Bytes&)>& Change, const TBitmap& From = Base) {
  Bytes P = Packed(From);
  Change(P);
  return Value(P);
}
Bytes Field(std::size_t At, std::uint32_t V, const TBitmap& From = Base) {
  return Changed([=](Bytes& P) { Set32(P, At, V); }, From);
}
// Shortens the bitmap only; the class name in front stays whole.
Bytes Cut(std::size_t Length) {
  Bytes P = Packed(Base);
  P.resize(Length);
  return Value(P);
}
// Edits the description before packing, so the fields and bytes that follow from it change with
// it. Changed and Field instead leave the rest of the packed bytes as they were.
TBitmap With(std::function<void(TBitmap&)> Change) {
  TBitmap S = Base;
  Change(S);
  return S;
}

// ocNoPicture stands for a null result without an exception, ocInvalid for the "DIB is invalid"
// exception.
enum TOutcome { ocNoPicture, ocInvalid };

struct TBadCase {
  const char* Name;
  Bytes Value;
  TOutcome Outcome;
};
void PrintTo(const TBadCase& K, std::ostream* OS) { *OS << K.Name; }

const std::vector<TBadCase>& BadCases() {
  // Base packs to 40 + 16 + 8 = 64 bytes, which is what the counts and sizes here overrun. A count
  // of 200 needs 800 bytes of table, and a count of 0 asks for 256 entries, 1024 bytes. 257 is
  // more than 8 bits can index. The run-length case of 30000 x 30000 needs its own refusal because
  // the length of compressed data doesn't tell how many pixels it covers.
  static const std::vector<TBadCase> Cases = {
      {"EmptyValue", {}, ocNoPicture},
      {"UnknownClassName", Value(Packed(Base), "TBitmap"), ocNoPicture},
      {"ClassNameRunsPastTheEnd", {10, 'T', 'D', 'I', 'B'}, ocInvalid},
      {"NoBitmapAfterTheName", Value({}), ocNoPicture},
      {"ZeroWidth", Field(4, 0), ocNoPicture},
      {"ZeroHeight", Field(8, 0), ocNoPicture},
      {"HeaderCutToThreeBytes", Cut(3), ocInvalid},
      {"HeaderCutToTwentyBytes", Cut(20), ocInvalid},
      {"HeaderCutToThirtyNineBytes", Cut(39), ocInvalid},
      {"HeaderLength0", Field(0, 0), ocInvalid},
      {"HeaderLength16", Field(0, 16), ocInvalid},
      {"HeaderLength108", Field(0, 108), ocInvalid},
      {"HeaderLengthHuge", Field(0, 0xFFFFFFFF), ocInvalid},
      {"Compression4", Field(16, 4), ocInvalid},
      {"Compression99", Field(16, 99), ocInvalid},
      {"HugeWidth", Field(4, 0x7FFFFFFF), ocInvalid},
      {"WidthAboveTheLimit", Field(4, 100000), ocInvalid},
      {"WidthPastTheRows", Field(4, 1000), ocInvalid},
      {"NegativeWidth", Field(4, std::uint32_t(-3)), ocInvalid},
      {"MostNegativeHeight", Field(8, 0x80000000), ocInvalid},
      {"HugeSidesOfARunLengthBitmap",
       Changed([](Bytes& P) { Set32(P, 4, 30000), Set32(P, 8, 30000); }, With([](TBitmap& S) { S.Compression = 1; })),
       ocInvalid},
      {"PaletteCountPastTheData", Field(32, 200), ocInvalid},
      {"PaletteCountAboveTheDepth", Field(32, 257), ocInvalid},
      {"PaletteCountHuge", Field(32, 0xFFFFFFFF), ocInvalid},
      {"PaletteCountPastTheDataAt24Bits", Field(32, 1000, With([](TBitmap& S) { S.Bits = 24, S.Table = {}; })),
       ocInvalid},
      {"FullTableMissingWhenCountIsZero", Field(32, 0), ocInvalid},
      {"PixelRowsCutByOneByte", Changed([](Bytes& P) { P.pop_back(); }), ocInvalid},
      {"BitCount0", Changed([](Bytes& P) { P[14] = 0; }), ocInvalid},
      {"BitCount2", Changed([](Bytes& P) { P[14] = 2; }), ocInvalid},
      {"BitCount64", Changed([](Bytes& P) { P[14] = 64; }), ocInvalid},
      {"RunLength8At4Bits", Value(Packed(With([](TBitmap& S) { S.Bits = 4, S.Compression = 1; }))), ocInvalid},
      {"RunLength4At8Bits", Field(16, 2), ocInvalid},
      {"RunLengthTopDown", Value(Packed(With([](TBitmap& S) { S.Height = -2, S.Compression = 1; }))), ocInvalid},
      {"BitFieldsAt8Bits", Field(16, 3), ocInvalid},
      {"BitFieldsWithoutMasks",
       Value(Packed(With([](TBitmap& S) { S.Bits = 16, S.Compression = 3, S.ColorsUsed = 0, S.Table = {}, S.Pixels = {0, 0, 0, 0, 0, 0, 0, 0}; }))),
       ocInvalid},
      {"OldStyleHeaderWithItsTableCut",
       Value(Packed(With([](TBitmap& S) { S.HeaderSize = 12, S.Pixels = {}; }))), ocInvalid},
      {"OldStyleHeaderAt16Bits",
       Value(Packed(With([](TBitmap& S) { S.HeaderSize = 12, S.Bits = 16, S.Table = {}; }))), ocInvalid},
  };
  return Cases;
}

class BadBitmap : public ::testing::TestWithParam<TBadCase> {};

TEST_P(BadBitmap, GivesItsMessageOrNoPicture) {
  const TBadCase& K = GetParam();
  if (K.Outcome == ocNoPicture) {
    EXPECT_EQ(ReadPictureData(K.Value), nullptr);
    return;
  }
  try {
    const auto P = ReadPictureData(K.Value);
    // Reached only if nothing was thrown. P may still be null, which is a failure here as well and
    // is reported as width 0.
    ADD_FAILURE() << "read a " << (P ? P->Width() : 0) << " pixel wide picture";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "DIB is invalid");
  }
}

INSTANTIATE_TEST_SUITE_P(Dib, BadBitmap, ::testing::ValuesIn(BadCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Whatever the bytes, the reader gives a picture, no picture or its error; under the sanitizers
// this also shows that it reads nothing outside them.
void ReadsSafely(const Bytes& V) {
  // Only the reader's own Exception is swallowed; one of another type leaves the function and
  // fails the test.
  try {
    const auto P = ReadPictureData(V);
    if (P)
      for (int Y = 0; Y < P->Height(); ++Y)
        for (int X = 0; X < P->Width(); ++X) P->Pixel(X, Y);
  } catch (const Exception&) {
  }
}

TEST(Dib, EveryCutOfAStoredPictureIsRefusedSafely) {
  const TBytes Hero = hero_dib.Bytes();
  // Stops one byte short of the whole picture, so even the loss of the last byte must be refused.
  for (std::size_t N = 0; N < Hero.size(); ++N) {
    // A fresh copy of just N bytes, so that a sanitizer can notice a read past the cut, which
    // would otherwise land in the rest of the picture.
    const Bytes V(Hero.begin(), Hero.begin() + std::ptrdiff_t(N));
    ReadsSafely(V);
    // Nothing, or the name alone, is no picture; any other cut is a malformed one.
    if (N == 0 || N == 5)
      EXPECT_EQ(ReadPictureData(V), nullptr) << N;
    else
      EXPECT_THROW(ReadPictureData(V), Exception) << N;
  }
}

// What a picture's value says of its bitmap: the header's length, then the width, height and bit count in that
// header's own layout. Known is false for a header of another length, whose fields say nothing.
struct TStated {
  bool Known = false;
  // 64 bits hold both the unsigned 16-bit and the signed 32-bit sizes, and let a height of
  // 0x80000000 be negated without overflow.
  std::int64_t Width = 0, Height = 0;
  int Bits = 0;
};

TStated Stated(const Bytes& V) {
  constexpr std::size_t At = 5;  // past the length byte and "TDIB"
  const auto LE16 = [&](std::size_t I) { return std::uint32_t(V[At + I]) | std::uint32_t(V[At + I + 1]) << 8; };
  const auto LE32 = [&](std::size_t I) { return LE16(I) | LE16(I + 2) << 16; };
  TStated S;
  // The bit count of the long header, at offsets 14 and 15, is the furthest field read, so 16
  // bytes are enough for either layout.
  if (V.size() < At + 16) return S;
  const std::uint32_t HeaderSize = LE32(0);
  if (HeaderSize == 12) {
    S = {true, LE16(4), LE16(6), int(LE16(10))};
  } else if (HeaderSize == 40) {
    // These sizes are signed, unlike the short header's: 0xFFFFFFFE is a height of -2.
    S = {true, std::int32_t(LE32(4)), std::int32_t(LE32(8)), int(LE16(14))};
  }
  // The sign only says that the rows run from the top down; the picture's height is the size
  // without it.
  if (S.Height < 0) S.Height = -S.Height;
  return S;
}

// Every scrambled bitmap is answered in one of the reader's three ways, each checked against what its header says:
// nothing for an empty one, a picture of the stated size and depth whose every pixel reads, or "DIB is invalid".
TEST(Dib, ScrambledHeadersAndRunsDecodeToTheStatedSizeOrAreRefused) {
  std::uint32_t Seed = 12345;
  auto Next = [&] {
    // A xorshift generator. Its seed must not be zero, since zero would give only zeros.
    Seed ^= Seed << 13, Seed ^= Seed >> 17, Seed ^= Seed << 5;
    return Seed;
  };
  int Decoded = 0, Refused = 0;
  for (const TDecodeCase& K : DecodeCases) {
    SCOPED_TRACE(K.Name);
    const Bytes Good = Value(Packed(K.Bitmap));
    for (int Round = 0; Round < 300; ++Round) {
      Bytes V = Good;
      // Overwrites one to four random bytes, perhaps the same one twice. Offsets start at 5, so
      // the class name stays whole and Stated finds the header where it expects it.
      for (int Flips = 1 + int(Next() % 4); Flips > 0; --Flips) V[5 + Next() % (V.size() - 5)] = std::uint8_t(Next());
      const TStated S = Stated(V);
      std::unique_ptr<TDIB> P;
      try {
        P = ReadPictureData(V);
      } catch (const Exception& E) {
        ++Refused;
        // Only the start of the message is compared, so a longer one beginning with these words
        // passes too.
        EXPECT_EQ(std::string(E.what()).rfind("DIB is invalid", 0), 0u) << "round " << Round << ": " << E.what();
        continue;
      }
      if (!P) {
        // Null is right only for a header of a known kind that states a zero side; for other bytes
        // it would hide a refusal.
        EXPECT_TRUE(S.Known && (S.Width == 0 || S.Height == 0))
            << "round " << Round << ": no picture for a " << S.Width << "x" << S.Height << " bitmap";
        continue;
      }
      ++Decoded;
      ASSERT_TRUE(S.Known) << "round " << Round << ": a picture from a header of another length";
      EXPECT_EQ(P->Width(), S.Width) << "round " << Round;
      EXPECT_EQ(P->Height(), S.Height) << "round " << Round;
      EXPECT_EQ(P->BitCount(), S.Bits) << "round " << Round;
      ASSERT_NE(P->Surface(), nullptr);
      EXPECT_EQ(P->Surface()->w, S.Width) << "round " << Round;
      EXPECT_EQ(P->Surface()->h, S.Height) << "round " << Round;
      // Outside the try block on purpose of the check: an exception from Pixel isn't counted as a
      // refusal but fails the test.
      for (int Y = 0; Y < P->Height(); ++Y)
        for (int X = 0; X < P->Width(); ++X) P->Pixel(X, Y);
    }
  }
  // Both answers come up, so that both are checked.
  EXPECT_GT(Decoded, 100);
  // The 11 cases at 300 rounds each make 3300 attempts, and the fixed seed gives the same bytes on
  // each run.
  EXPECT_GT(Refused, 100);
}

// Offsets count from the start of the icon file: a 6-byte directory header, then a 16-byte entry
// with the image's size at 14 and its offset at 18, then the image's own 40-byte header at 22.
Bytes IcoWith(const std::function<void(Bytes&)>& Change) {
  Bytes I(MAINICON_ico.Bytes().begin(), MAINICON_ico.Bytes().end());
  Change(I);
  return I;
}

TEST(Icon, BadFilesGiveTheIconError) {
  // An icon's header states twice the height, for the colour rows and the mask together, so 63
  // can't be halved. The "mask cut" case also corrects the size in the entry; otherwise the image
  // would simply run past the end of the file, which another case covers.
  const std::pair<const char*, Bytes> Cases[] = {
      {"empty", {}},
      {"directory cut", IcoWith([](Bytes& I) { I.resize(10); })},
      {"not an icon type", IcoWith([](Bytes& I) { I[2] = 2; })},
      {"no images", IcoWith([](Bytes& I) { I[4] = 0; })},
      {"image past the end", IcoWith([](Bytes& I) { Set32(I, 18, 0xFFFFFFF0); })},
      {"image size past the end", IcoWith([](Bytes& I) { Set32(I, 14, 0x7FFFFFFF); })},
      {"old-style header", IcoWith([](Bytes& I) { Set32(I, 22, 12); })},
      {"odd double height", IcoWith([](Bytes& I) { Set32(I, 22 + 8, 63); })},
      {"zero width", IcoWith([](Bytes& I) { Set32(I, 22 + 4, 0); })},
      {"huge width", IcoWith([](Bytes& I) { Set32(I, 22 + 4, 0x40000000); })},
      {"bit count 3", IcoWith([](Bytes& I) { I[22 + 14] = 3; })},
      {"compressed", IcoWith([](Bytes& I) { Set32(I, 22 + 16, 1); })},
      {"table count above the depth", IcoWith([](Bytes& I) { Set32(I, 22 + 32, 17); })},
      {"mask cut", IcoWith([](Bytes& I) { I.resize(I.size() - 1), Set32(I, 14, std::uint32_t(I.size() - 22)); })},
      {"index past a short table", IcoWith([](Bytes& I) { Set32(I, 22 + 32, 1); })},
  };
  for (const auto& [Name, Ico] : Cases) {
    try {
      SDL_Surface* S = CreateIconSurface(Ico);
      // Freed before the failure is reported, so a wrongly accepted file doesn't leak its surface
      // as well.
      SDL_FreeSurface(S);
      ADD_FAILURE() << Name << ": decoded";
    } catch (const Exception& E) {
      EXPECT_STREQ(E.what(), "Icon is invalid") << Name;
    }
  }
}

}  // namespace
