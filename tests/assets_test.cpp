// The stored pictures and the icon, decoded through the platform's reader, against what they must show.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "DIB.h"
#include "Embedded.h"

namespace {

// Checks the embedded pictures and the icon at two levels: the raw bytes, read by offset through
// LE32, and what ReadPictureData or CreateIconSurface makes of them. Layout and face checks are
// parameterised, so a table row or a case adds a picture. The title and background suites decode
// once in SetUpTestSuite and share the result through static members, which their tests only read.
// Colours are compared as numbers with red in the low byte, the packing made here: yellow is
// 0x0000FFFF. The icon's decoded pixels are ARGB instead, so their expected values are written out
// as constants.
constexpr std::uint32_t RGB(int R, int G, int B) { return std::uint32_t(R) | std::uint32_t(G) << 8 | std::uint32_t(B) << 16; }

std::uint32_t LE32(TBytes B, std::size_t At) {
  return std::uint32_t(B[At]) | std::uint32_t(B[At + 1]) << 8 | std::uint32_t(B[At + 2]) << 16 |
         std::uint32_t(B[At + 3]) << 24;
}

// The numbers depend on each other: StoredBytes is 5 bytes of prefix, 40 of header, 4 for each
// table entry and RowLength times Height. For "titel" that is 5 + 40 + 1024 + 268 * 64 = 18221.
// RowLength is the row rounded up to a multiple of four bytes, so 265 pixels of 8 bits take 268,
// and 860 pixels of 4 bits take 432 rather than 430.
struct TStoredPicture {
  const char* Name;
  const TEmbeddedFile& File;
  int Width, Height, Bits, TableEntries, RowLength, StoredBytes;
};
// GoogleTest finds this overload by its argument's type and prints the name for a parameter
// instead of a dump of the struct's bytes.
void PrintTo(const TStoredPicture& P, std::ostream* OS) { *OS << P.Name; }

const TStoredPicture Pictures[] = {
    {"hero", hero_dib, 20, 20, 8, 256, 20, 1469},
    {"titel", titel_dib, 265, 64, 8, 256, 268, 18221},
    {"hero big", hero_big_dib, 25, 25, 8, 256, 28, 1769},
    {"test bg", test_bg_dib, 860, 860, 4, 16, 432, 371629},
};

class StoredPicture : public ::testing::TestWithParam<TStoredPicture> {};

TEST_P(StoredPicture, HasTheStoredLayoutAndDecodesToItsSize) {
  const TStoredPicture& P = GetParam();
  const TBytes B = P.File.Bytes();
  ASSERT_EQ(B.size(), std::size_t(P.StoredBytes));
  // The bytes open with a length-prefixed class name, 4 and then "TDIB", so the bitmap header
  // begins at offset 5. Both size and prefix come before the reads by offset below.
  ASSERT_EQ(B[0], 4);
  EXPECT_EQ(std::memcmp(B.data() + 1, "TDIB", 4), 0);
  const TBytes H = B.subspan(5);
  EXPECT_EQ(LE32(H, 0), 40u);
  EXPECT_EQ(LE32(H, 4), std::uint32_t(P.Width));
  // A positive height in a bitmap header means bottom-up rows; a top-down picture would hold a
  // negative number here and fail.
  EXPECT_EQ(LE32(H, 8), std::uint32_t(P.Height)) << "rows are stored bottom-up";
  EXPECT_EQ(H[12] | H[13] << 8, 1);
  EXPECT_EQ(H[14] | H[15] << 8, P.Bits);
  EXPECT_EQ(LE32(H, 16), 0u) << "no compression";
  EXPECT_EQ(LE32(H, 20), std::uint32_t(P.RowLength * P.Height));
  // These are the two resolutions and the two colour counts. A count of zero stands for a full
  // table, 256 entries at 8 bits and 16 at 4 bits, which is what TableEntries expects.
  for (std::size_t At : {24u, 28u, 32u, 36u}) EXPECT_EQ(LE32(H, At), 0u) << "field at " << At;
  EXPECT_EQ(H.size(), 40u + 4u * P.TableEntries + std::size_t(P.RowLength) * P.Height);

  // The decoder gets the whole stored block with its name prefix, not the header part H that was
  // checked above.
  const auto D = ReadPictureData(B);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->Width(), P.Width);
  EXPECT_EQ(D->Height(), P.Height);
  EXPECT_EQ(D->BitCount(), P.Bits);
  EXPECT_EQ(D->ColorTable().size(), std::size_t(P.TableEntries));
  EXPECT_EQ(D->Surface()->w, P.Width);
}

INSTANTIATE_TEST_SUITE_P(Assets, StoredPicture, ::testing::ValuesIn(Pictures),
                         [](const auto& Info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "hero big" has to become "hero_big".
                           std::string N = Info.param.Name;
                           for (char& C : N)
                             if (C == ' ') C = '_';
                           return N;
                         });

// The faces drawn by hand, pixel by pixel, independently of the asset maker: K black, Y yellow, W white, B blue.
const std::vector<std::string> HeroMap = {
    "KKKKKKKKKKKKKKKKKKKK", "KYYYYYYYYYYYYYYYYYYK", "KYKYYYYYYYYYYYYYYKYK", "KYYYYYYYYYYYYYYYYYYK",
    "KYYYYYKKYYYYKKYYYYYK", "KYYYYKWWKYYKWWKYYYYK", "KYYYYKWWKYYKWWKYYYYK", "KYYYYKWBKYYKBWKYYYYK",
    "KYYYYKBBKYYKBBKYYYYK", "KYYYYKBBKYYKBBKYYYYK", "KYYYYYKKYYYYKKYYYYYK", "KYYYYYYYYYYYYYYYYYYK",
    "KYYYYKKKKKKKKKKYYYYK", "KYYYYYKWWWWWWKYYYYYK", "KYYYYYYKWWWWKYYYYYYK", "KYYYYYYYKKKKYYYYYYYK",
    "KYYYYYYYYYYYYYYYYYYK", "KYKYYYYYYYYYYYYYYKYK", "KYYYYYYYYYYYYYYYYYYK", "KKKKKKKKKKKKKKKKKKKK",
};

// Indexed as Map[Y][X] with the top row first, although the file stores its rows bottom-up, so a
// picture decoded upside down fails. The string count must equal the height and each string's
// length the width, 25 by 25 here.
const std::vector<std::string> HeroBigMap = {
    "KKKKKKKKKKKKKKKKKKKKKKKKK",  // 0
    "KYYYYYYYYYYYYYYYYYYYYYYYK",  // 1
    "KYKYYYYYYYYYYYYYYYYYYYKYK",  // 2 rivets
    "KYYYYYYYYYYYYYYYYYYYYYYYK",  // 3
    "KYYYYYYYYYYYYYYYYYYYYYYYK",  // 4
    "KYYYYYYYKKKYYYYKKKYYYYYYK",  // 5 eye tops
    "KYYYYYYKWWWKYYKWWWKYYYYYK",  // 6
    "KYYYYYYKWWWKYYKWWWKYYYYYK",  // 7
    "KYYYYYYKWBBKYYKBBWKYYYYYK",  // 8 pupils toward the nose
    "KYYYYYYKWBBKYYKBBWKYYYYYK",  // 9
    "KYYYYYYKWBBKYYKBBWKYYYYYK",  // 10
    "KYYYYYYYKKKYYYYKKKYYYYYYK",  // 11 eye bottoms
    "KYYYYYYYYYYYKKYYYYYYYYYYK",  // 12 nose
    "KYYYYYYYYYYKKKKYYYYYYYYYK",  // 13 nose
    "KYYYYYYYYYYYYYYYYYYYYYYYK",  // 14
    "KYYYYYYKKKKKKKKKKKKYYYYYK",  // 15 mouth
    "KYYYYYYYYKWWWWWWKYYYYYYYK",  // 16
    "KYYYYYYYYYKWWWWKYYYYYYYYK",  // 17
    "KYYYYYYYYYYKKKKYYYYYYYYYK",  // 18
    "KYYYYYYYYYYYYYYYYYYYYYYYK",  // 19
    "KYYYYYYYYYYYKKYYYYYYYYYYK",  // 20 chin mark
    "KYYYYYYYYYYYYYYYYYYYYYYYK",  // 21
    "KYKYYYYYYYYYYYYYYYYYYYKYK",  // 22 rivets
    "KYYYYYYYYYYYYYYYYYYYYYYYK",  // 23
    "KKKKKKKKKKKKKKKKKKKKKKKKK",  // 24
};

std::uint32_t HeroColour(char C) {
  switch (C) {
    case 'K': return RGB(0, 0, 0);
    case 'Y': return RGB(255, 255, 0);
    case 'W': return RGB(255, 255, 255);
    case 'B': return RGB(0, 0, 255);
  }
  // A mistyped map character fails the test without ending it. The value returned next is a red of
  // 1, which is none of the four face colours, so it cannot pass for a proper one.
  ADD_FAILURE() << "bad map character " << C;
  return 1;
}

// Holds references, so file and map must outlive the registered cases; both are objects of static
// lifetime. Their contents are read when a test runs, not when the suite is registered.
struct THeroCase {
  const char* Name;
  const TEmbeddedFile& File;
  const std::vector<std::string>& Map;
};
void PrintTo(const THeroCase& C, std::ostream* OS) { *OS << C.Name; }

class HeroPicture : public ::testing::TestWithParam<THeroCase> {};

TEST_P(HeroPicture, ShowsTheFacePixelForPixel) {
  const auto D = ReadPictureData(GetParam().File.Bytes());
  ASSERT_NE(D, nullptr);
  const auto& Map = GetParam().Map;
  ASSERT_EQ(D->Height(), int(Map.size()));
  for (int Y = 0; Y < D->Height(); ++Y) {
    // Stops before a row of the wrong length could be indexed past its end, as the height check
    // above does for the number of rows.
    ASSERT_EQ(int(Map[std::size_t(Y)].size()), D->Width()) << "map row " << Y;
    for (int X = 0; X < D->Width(); ++X)
      EXPECT_EQ(D->Pixel(X, Y), HeroColour(Map[std::size_t(Y)][std::size_t(X)])) << "at (" << X << ", " << Y << ")";
  }
}

// The table index is 32 * red step + 4 * green step + blue step, with 8 * 8 * 4 = 256
// combinations. Entry 252 gives steps 7, 7 and 0, which is the face's yellow (255, 255, 0); entry
// 3 gives 0, 0 and 3, its blue.
TEST_P(HeroPicture, UsesTheColourCube) {
  const auto D = ReadPictureData(GetParam().File.Bytes());
  ASSERT_NE(D, nullptr);
  const int R[8] = {0, 32, 64, 96, 128, 160, 192, 255}, B[4] = {0, 64, 128, 255};
  ASSERT_EQ(D->ColorTable().size(), 256u);
  for (int I = 0; I < 256; ++I)
    EXPECT_EQ(D->ColorTable()[std::size_t(I)], RGB(R[I / 32], R[(I / 4) % 8], B[I % 4])) << "entry " << I;
}

INSTANTIATE_TEST_SUITE_P(Assets, HeroPicture,
                         ::testing::Values(THeroCase{"hero", hero_dib, HeroMap},
                                           THeroCase{"hero_big", hero_big_dib, HeroBigMap}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The tests share one decoded picture. A failed decode leaves Title null, which is why each test
// asserts it before use.
class TitlePicture : public ::testing::Test {
protected:
  // Ownership passes from the smart pointer to the static raw pointer here and ends with the
  // delete in TearDownTestSuite.
  static void SetUpTestSuite() { Title = ReadPictureData(titel_dib.Bytes()).release(); }
  static void TearDownTestSuite() { delete Title; }
  static TDIB* Title;
  // Outline differs from Black by a single step of red, too little to see but enough for the exact
  // comparisons below to tell the plate's edge from the credit's ink.
  static constexpr std::uint32_t Key = RGB(60, 44, 42), Outline = RGB(1, 0, 0), Green = RGB(0, 192, 0),
                                 Black = RGB(0, 0, 0);
  static bool InPlate(int X, int Y) { return X >= 7 && X <= 253 && Y >= 1 && Y <= 54; }
  // Covers the rule in row 41, the blank row 42 and the letters in rows 43 to 47. Bounds are
  // inclusive, as in InPlate.
  static bool InCredit(int X, int Y) { return X >= 189 && X <= 235 && Y >= 41 && Y <= 47; }
};
TDIB* TitlePicture::Title = nullptr;

TEST_F(TitlePicture, HasItsTableWithTheFixedEntries) {
  ASSERT_NE(Title, nullptr);
  const auto& T = Title->ColorTable();
  ASSERT_EQ(T.size(), 256u);
  EXPECT_EQ(T[0], Outline);
  EXPECT_EQ(T[1], Green);
  EXPECT_EQ(T[255], Black);
  std::set<std::uint32_t> Used;
  for (int Y = 0; Y < 64; ++Y)
    for (int X = 0; X < 265; ++X) Used.insert(Title->Pixel(X, Y));
  // Counts colours rather than table indices, since Pixel gives the colour: two entries of equal
  // colour would count once.
  EXPECT_EQ(Used.size(), 255u) << "distinct colours on the panel";
}

TEST_F(TitlePicture, KeyColourFillsTheMarginAndTwoPixelsOnly) {
  ASSERT_NE(Title, nullptr);
  for (int Y = 0; Y < 64; ++Y)
    for (int X = 0; X < 265; ++X) {
      const bool Hole = (X == 123 || X == 157) && Y == 15;
      // Compares two truth values, so it fails both for a key pixel inside the plate and for
      // another colour in the margin.
      EXPECT_EQ(Title->Pixel(X, Y) == Key, !InPlate(X, Y) || Hole) << "at (" << X << ", " << Y << ")";
    }
}

TEST_F(TitlePicture, PlateHasOutlineAndGreenFillAroundTheLettering) {
  ASSERT_NE(Title, nullptr);
  for (int X = 7; X <= 253; ++X) {
    EXPECT_EQ(Title->Pixel(X, 1), Outline) << X;
    EXPECT_EQ(Title->Pixel(X, 54), Outline) << X;
  }
  for (int Y = 1; Y <= 54; ++Y) {
    EXPECT_EQ(Title->Pixel(7, Y), Outline) << Y;
    EXPECT_EQ(Title->Pixel(253, Y), Outline) << Y;
  }
  // Inside the outline, everything outside the lettering box and the credit is plain green.
  int MinX = 999, MaxX = -1, MinY = 999, MaxY = -1;
  for (int Y = 2; Y <= 53; ++Y)
    for (int X = 8; X <= 252; ++X) {
      const std::uint32_t C = Title->Pixel(X, Y);
      // The credit's box shares rows 41 to 46 with the lettering, so its pixels are left out or
      // they could stretch the measured box. The starting values 999 and -1 make an empty plate
      // fail the four checks after the loop.
      if (C == Green || C == Key || InCredit(X, Y)) continue;
      MinX = std::min(MinX, X), MaxX = std::max(MaxX, X), MinY = std::min(MinY, Y), MaxY = std::max(MaxY, Y);
    }
  EXPECT_EQ(MinX, 10);
  EXPECT_EQ(MaxX, 250);
  EXPECT_EQ(MinY, 12);
  EXPECT_EQ(MaxY, 46);
}

TEST_F(TitlePicture, LetteringIsOutlinedMetalWithWarmSpeckles) {
  ASSERT_NE(Title, nullptr);
  int Greys = 0, Warm = 0, MetalTouchingGreen = 0, XBandInk = 0;
  for (int Y = 12; Y <= 46; ++Y)
    for (int X = 10; X <= 250; ++X) {
      const std::uint32_t C = Title->Pixel(X, Y);
      if (C == Green || C == Key || C == Outline || InCredit(X, Y)) continue;
      const int R = C & 0xFF, G = (C >> 8) & 0xFF, B = (C >> 16) & 0xFF;
      // A pixel cannot count as both grey and warm: channels within 8 of their neighbour differ by
      // at most 16 between red and blue, while warm needs more than 40. For example (200, 100, 40)
      // is warm and (120, 118, 115) is grey.
      if (std::abs(R - G) <= 8 && std::abs(G - B) <= 8 && G >= 60) ++Greys;
      if (R > G && G >= B && R - B > 40) ++Warm;
      if (Y >= 23 && Y <= 37) ++XBandInk;
      // Looks at the four direct neighbours of a pixel that is neither plate, key nor outline. The
      // scanned box lies well inside the picture, so the steps of one stay in range.
      for (auto [DX, DY] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        if (Title->Pixel(X + DX, Y + DY) == Green) ++MetalTouchingGreen;
    }
  EXPECT_GT(Greys, 1500) << "light and mid greys make the chrome";
  EXPECT_GT(Warm, 150) << "orange, red, brown and yellow speckles";
  EXPECT_LT(Warm, Greys / 3) << "speckles, not a warm fill";
  EXPECT_EQ(MetalTouchingGreen, 0) << "a dark outline separates the metal from the plate";
  EXPECT_GT(XBandInk, 1500) << "the body of the letters lies in the x-height band";
}

TEST_F(TitlePicture, CreditHasRuleAndFiveRowsOfCapitals) {
  ASSERT_NE(Title, nullptr);
  for (int X = 189; X <= 235; ++X) EXPECT_EQ(Title->Pixel(X, 41), Black) << X;
  // The pixels just beyond both ends must not be black, which fixes the rule's length at exactly
  // 47.
  EXPECT_NE(Title->Pixel(188, 41), Black);
  EXPECT_NE(Title->Pixel(236, 41), Black);
  for (int Y = 42; Y <= 48; ++Y) {
    int Ink = 0;
    for (int X = 189; X <= 235; ++X) Ink += Title->Pixel(X, Y) == Black;
    if (Y == 42 || Y == 48)
      EXPECT_EQ(Ink, 0) << "row " << Y;
    else
      EXPECT_GT(Ink, 4) << "row " << Y;
  }
}

// Keeps the table and a flat copy of the pixels, so the decoded picture can go when the setup
// returns. At finds a pixel at Y * 860 + X; (20, 20), the first one inside the border, is element
// 17220.
class BackgroundPicture : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    const auto D = ReadPictureData(test_bg_dib.Bytes());
    ASSERT_NE(D, nullptr);
    Table = D->ColorTable();
    Pixels.resize(860 * 860);
    for (int Y = 0; Y < 860; ++Y)
      for (int X = 0; X < 860; ++X) Pixels[std::size_t(Y) * 860 + X] = D->Pixel(X, Y);
  }
  static std::uint32_t At(int X, int Y) { return Pixels[std::size_t(Y) * 860 + X]; }
  // Finds the table index by colour, taking the first match, which is unambiguous only while the
  // entries' colours differ.
  static int EntryAt(int X, int Y) {
    for (std::size_t I = 0; I < Table.size(); ++I)
      if (Table[I] == At(X, Y)) return int(I);
    return -1;
  }
  static std::vector<std::uint32_t> Table, Pixels;
};
std::vector<std::uint32_t> BackgroundPicture::Table, BackgroundPicture::Pixels;

// The order matters beyond this test: others take entries up to 9 as green and from 13 on as gold.
// Entry 13 is the first whose red exceeds its green, 152 against 148.
TEST_F(BackgroundPicture, HasTheGreenToGoldRampInOrder) {
  const std::vector<std::uint32_t> Ramp = {
      RGB(0, 93, 40),   RGB(0, 100, 47),  RGB(2, 103, 45),   RGB(24, 105, 35),  RGB(3, 111, 48),  RGB(2, 119, 50),
      RGB(16, 117, 48), RGB(33, 120, 35), RGB(55, 119, 28),  RGB(53, 131, 31),  RGB(82, 126, 23), RGB(85, 138, 23),
      RGB(120, 141, 13), RGB(152, 148, 11), RGB(199, 160, 5), RGB(255, 176, 0)};
  EXPECT_EQ(Table, Ramp);
  std::set<std::uint32_t> Used(Pixels.begin(), Pixels.end());
  // Sixteen different colours from sixteen entries also means that no two entries are alike, which
  // EntryAt relies on.
  EXPECT_EQ(Used.size(), 16u) << "all 16 entries are used";
}

TEST_F(BackgroundPicture, BorderIsTwentyPixelsOfEntryThree) {
  for (int Y = 0; Y < 860; ++Y)
    for (int X = 0; X < 860; ++X) {
      const bool Border = X < 20 || Y < 20 || X >= 840 || Y >= 840;
      if (Border) {
        ASSERT_EQ(At(X, Y), RGB(24, 105, 35)) << "at (" << X << ", " << Y << ")";
      }
    }
  // The inside starts right at the border: its first ring is not all border colour.
  int Differ = 0;
  // Each step compares one pixel of the top inner row and one of the left inner column, so 1640
  // comparisons are made and about half must differ.
  for (int I = 20; I < 840; ++I) Differ += (At(I, 20) != RGB(24, 105, 35)) + (At(20, I) != RGB(24, 105, 35));
  EXPECT_GT(Differ, 800);
}

TEST_F(BackgroundPicture, InsideRepeatsEveryTwoHundredPixelsOnBothAxes) {
  for (int Y = 20; Y < 840; ++Y)
    for (int X = 20; X < 840; ++X) {
      // The inside is 820 pixels wide, four tiles and 20 pixels more; only pixels with a partner
      // one tile further inside the border are compared.
      if (X + 200 < 840) {
        ASSERT_EQ(At(X, Y), At(X + 200, Y)) << "at (" << X << ", " << Y << ")";
      }
      if (Y + 200 < 840) {
        ASSERT_EQ(At(X, Y), At(X, Y + 200)) << "at (" << X << ", " << Y << ")";
      }
    }
  // No shorter period hides in it, so the 200-pixel tile is the texture's own size.
  for (int P : {20, 40, 50, 100}) {
    int Same = 0;
    for (int Y = 20; Y < 220; ++Y)
      for (int X = 20; X < 220; ++X) Same += At(X, Y) == At(X + P, Y);
    // One tile is compared with itself shifted to the right by P. A true period would match all
    // 40000 pixels; fewer than 36000 may match.
    EXPECT_LT(Same, 200 * 200 * 9 / 10) << "period " << P;
  }
}

TEST_F(BackgroundPicture, TileIsMostlyGreenWithTwoGoldPatches) {
  // Takes inclusive tile coordinates and returns the gold part of that rectangle. The remainder
  // wraps columns past 199 to the tile's left edge, and the 20 skips the border: column 203 reads
  // picture column 23.
  auto GoldShare = [](int X0, int Y0, int X1, int Y1) {
    int Gold = 0, All = 0;
    for (int Y = Y0; Y <= Y1; ++Y)
      for (int X = X0; X <= X1; ++X, ++All) Gold += EntryAt(20 + (X % 200), 20 + (Y % 200)) >= 13;
    return double(Gold) / All;
  };
  int Greens = 0;
  for (int Y = 20; Y < 220; ++Y)
    for (int X = 20; X < 220; ++X) Greens += EntryAt(X, Y) <= 9;
  EXPECT_GT(Greens, 200 * 200 * 7 / 10) << "mostly greens";
  EXPECT_GT(GoldShare(10, 40, 55, 85), 0.25) << "the large patch in the upper left";
  EXPECT_GT(GoldShare(150, 95, 199, 125), 0.25) << "the smaller patch at the right edge";
  EXPECT_GT(GoldShare(200, 95, 206, 125), 0.0) << "which runs on across the left edge";
  EXPECT_LT(GoldShare(70, 0, 130, 60), 0.01) << "dark upper middle";
  EXPECT_LT(GoldShare(0, 170, 199, 199), 0.01) << "dark bottom";
}

TEST(Icon, DecodesToThirtyTwoSquareWithItsMask) {
  SDL_Surface* S = CreateIconSurface(MAINICON_ico.Bytes());
  ASSERT_NE(S, nullptr);
  ASSERT_EQ(S->w, 32);
  ASSERT_EQ(S->h, 32);
  // The pixels are read below as 32-bit words and compared with ARGB constants, so another format
  // must stop the test here.
  ASSERT_EQ(S->format->format, SDL_PIXELFORMAT_ARGB8888);
  // Rows 8..23 drawn by hand: K black, Y yellow, O olive, . transparent.
  const std::string FaceEdge = "KKKKKKKKKKKKKKKK", FacePlain = "KKYYYYYYYYYYYYKK";
  const std::string LongLines = "..KKKKKK..KK..KK", ShortLines = "..KKKK..KK..KK..", None = "................";
  const std::vector<std::string> Rows = {
      FaceEdge + LongLines,   FaceEdge + LongLines,   FacePlain + None,       FacePlain + None,
      "KKYYKKYYYYKKYYKK" + ShortLines, "KKYYKKOYYOKKYYKK" + ShortLines, FacePlain + None, FacePlain + None,
      "KKYYKYYYYYYKYYKK" + None, "KKYYKKYYYYKKYYKK" + None, "KKYYOKKKKKKOYYKK" + ShortLines,
      "KKYYYOKKKKOYYYKK" + ShortLines, FacePlain + None, FacePlain + None, FaceEdge + LongLines,
      FaceEdge + LongLines};
  // Zero marks a transparent pixel and cannot be mistaken for black, whose opaque value is
  // 0xFF000000. At (6, 13) the lookup is Rows[5][6], an O, giving 0xFF808000.
  auto Expected = [&](int X, int Y) -> std::uint32_t {
    if (Y < 8 || Y > 23) return 0;
    switch (Rows[std::size_t(Y - 8)][std::size_t(X)]) {
      case 'K': return 0xFF000000;
      case 'Y': return 0xFFFFFF00;
      case 'O': return 0xFF808000;
    }
    return 0;
  };
  for (int Y = 0; Y < 32; ++Y)
    for (int X = 0; X < 32; ++X) {
      // The pitch counts bytes and may include padding, so it is divided by four to step through
      // rows of 32-bit pixels.
      const std::uint32_t Got = static_cast<const std::uint32_t*>(S->pixels)[Y * (S->pitch / 4) + X];
      const std::uint32_t Want = Expected(X, Y);
      // Only the alpha is compared where the icon is transparent; the colour beneath it is left
      // open.
      if (Want == 0)
        EXPECT_EQ(Got >> 24, 0u) << "transparent at (" << X << ", " << Y << ")";
      else
        EXPECT_EQ(Got, Want) << "at (" << X << ", " << Y << ")";
    }
  SDL_FreeSurface(S);
}

TEST(Icon, StoresOneFourBitImageWithTheStandardColours) {
  const TBytes B = MAINICON_ico.Bytes();
  // Room for the 6-byte icon header with one 16-byte directory entry, the 40-byte bitmap header
  // and 16 colours of four bytes.
  ASSERT_GE(B.size(), 22u + 40u + 64u);
  EXPECT_EQ(B[4] | B[5] << 8, 1) << "one image";
  EXPECT_EQ(B[6], 32);
  EXPECT_EQ(B[7], 32);
  EXPECT_EQ(B[12] | B[13] << 8, 4) << "4 bits";
  // The directory entry gives the image's offset at 18 and its length at 14; together they must
  // reach exactly to the end of the file.
  const std::uint32_t At = LE32(B, 18);
  EXPECT_EQ(LE32(B, 14), B.size() - At);
  const std::uint32_t Standard[16] = {RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                                      RGB(0, 0, 128),   RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
                                      RGB(192, 192, 192), RGB(255, 0, 0), RGB(0, 255, 0),   RGB(255, 255, 0),
                                      RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
  for (int I = 0; I < 16; ++I) {
    // Colours follow the 40-byte header and are stored blue, green, red and a spare byte, hence
    // the reversed indices in the comparison.
    const std::size_t E = At + 40 + std::size_t(I) * 4;
    EXPECT_EQ(RGB(B[E + 2], B[E + 1], B[E]), Standard[I]) << "entry " << I;
  }
}

}  // namespace
