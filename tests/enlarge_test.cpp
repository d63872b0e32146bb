// The pixel loops of presentation on plain surfaces: whole-factor enlargement onto black bars, only the changed part
// written, the colour around a picture, and the 16-bit picture made 32-bit with the values SDL reads from it.
#include "Enlarge.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using TSurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

TSurfacePtr NewSurface(int W, int H, Uint32 Format) {
  return {SDL_CreateRGBSurfaceWithFormat(0, W, H, SDL_BITSPERPIXEL(Format), Format), SDL_FreeSurface};
}

Uint32 Raw(const SDL_Surface* S, int X, int Y) {
  const Uint8* Row = static_cast<const Uint8*>(S->pixels) + Y * S->pitch;
  if (S->format->BytesPerPixel == 2) return reinterpret_cast<const Uint16*>(Row)[X];
  return reinterpret_cast<const Uint32*>(Row)[X];
}

void SetRaw(SDL_Surface* S, int X, int Y, Uint32 V) {
  Uint8* Row = static_cast<Uint8*>(S->pixels) + Y * S->pitch;
  if (S->format->BytesPerPixel == 2)
    reinterpret_cast<Uint16*>(Row)[X] = static_cast<Uint16>(V);
  else
    reinterpret_cast<Uint32*>(Row)[X] = V;
}

// A colour that no picture of these tests has and that is not black: what a loop left alone keeps.
Uint32 Sentinel(const SDL_Surface* S) { return SDL_MapRGB(S->format, 0xFE, 0x01, 0xFE); }

void FillSentinel(SDL_Surface* S) {
  for (int Y = 0; Y < S->h; ++Y)
    for (int X = 0; X < S->w; ++X) SetRaw(S, X, Y, Sentinel(S));
}

// A picture whose neighbouring pixels all differ, its green never below 4, so that no pixel is the sentinel.
TSurfacePtr Numbered(int W, int H, Uint32 Format) {
  TSurfacePtr S = NewSurface(W, H, Format);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X)
      SetRaw(S.get(), X, Y,
             SDL_MapRGB(S->format, static_cast<Uint8>(X * 37 + Y * 11 + 16),
                        static_cast<Uint8>(4 + (Y * 53 + X * 7) % 250), static_cast<Uint8>((X + Y) * 19 + 71)));
  return S;
}

// The picture's pixel as the target's format holds that colour.
Uint32 AsTarget(const SDL_Surface* Picture, int X, int Y, const SDL_Surface* Target) {
  Uint8 R, G, B;
  SDL_GetRGB(Raw(Picture, X, Y), Picture->format, &R, &G, &B);
  return SDL_MapRGB(Target->format, R, G, B);
}

// Compares every pixel of S with Want; on failure names how many differ and the first of them.
::testing::AssertionResult EveryPixel(const SDL_Surface* S, const std::function<Uint32(int X, int Y)>& Want) {
  int Wrong = 0;
  char First[160] = "";
  for (int Y = 0; Y < S->h; ++Y)
    for (int X = 0; X < S->w; ++X) {
      const Uint32 Got = Raw(S, X, Y), Expected = Want(X, Y);
      if (Got != Expected && Wrong++ == 0)
        std::snprintf(First, sizeof First, "first at (%d, %d): 0x%X, wanted 0x%X", X, Y, Got, Expected);
    }
  if (Wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Wrong << " of " << S->w * S->h << " pixels differ, " << First;
}

std::string FormatName(Uint32 Format) { return SDL_GetPixelFormatName(Format) + 16; }

struct TEnlargeCase {
  std::string Name;
  int W, H;              // the logical frame
  int TargetW, TargetH;  // the window's pixels
  SDL_Rect Part;         // what changed in the frame
  bool Whole;            // the bars and all of the frame drawn anew
  Uint32 FrameFormat, TargetFormat;
  int Factor, Left, Top;  // where the enlarged frame must lie
};

std::vector<TEnlargeCase> EnlargeCases() {
  constexpr Uint32 X888 = SDL_PIXELFORMAT_RGB888, A888 = SDL_PIXELFORMAT_ARGB8888, R565 = SDL_PIXELFORMAT_RGB565;
  std::vector<TEnlargeCase> Cases = {
      {"a single pixel on a single pixel", 1, 1, 1, 1, {0, 0, 1, 1}, true, X888, X888, 1, 0, 0},
      {"a single pixel on 5 x 3", 1, 1, 5, 3, {0, 0, 1, 1}, true, X888, X888, 3, 1, 0},
      {"the window on a 1276 x 771 tile", 320, 320, 1276, 771, {0, 0, 320, 320}, true, X888, X888, 2, 318, 65},
      {"the window on a 1276 x 771 tile, the status line changed", 320, 320, 1276, 771, {0, 0, 320, 15}, false, X888,
       X888, 2, 318, 65},
      {"the window on a 1276 x 771 tile, its bottom-right corner changed", 320, 320, 1276, 771, {301, 297, 19, 23},
       false, X888, X888, 2, 318, 65},
      {"the full screen on 1920 x 1080", 512, 384, 1920, 1080, {0, 0, 512, 384}, true, X888, X888, 2, 448, 156},
      {"the first column", 9, 7, 40, 30, {0, 0, 1, 7}, false, X888, X888, 4, 2, 1},
      {"the last column", 9, 7, 40, 30, {8, 0, 1, 7}, false, X888, X888, 4, 2, 1},
      {"the last row", 9, 7, 40, 30, {0, 6, 9, 1}, false, X888, X888, 4, 2, 1},
      {"the bottom-right pixel", 9, 7, 40, 30, {8, 6, 1, 1}, false, X888, X888, 4, 2, 1},
      {"the bottom-right pixel, 16-bit", 9, 7, 40, 30, {8, 6, 1, 1}, false, R565, R565, 4, 2, 1},
      {"nothing changed", 9, 7, 40, 30, {3, 3, 0, 0}, false, X888, X888, 4, 2, 1},
      {"nothing changed but the bars drawn anew", 9, 7, 40, 30, {3, 3, 0, 0}, true, X888, X888, 4, 2, 1},
      {"a window smaller than the frame", 9, 7, 5, 5, {0, 0, 9, 7}, true, X888, X888, 1, -2, -1},
      {"a window smaller than the frame, a part beyond its edge changed", 9, 7, 5, 5, {6, 0, 3, 7}, false, X888, X888,
       1, -2, -1},
  };
  // Every factor up to 8, for each pair of formats a window may have: odd sizes with a bar of 1 and 2 pixels on the
  // near sides and 2 on the far ones, drawn whole and with a part at the far edge changed.
  const struct {
    Uint32 Frame, Target;
  } Formats[] = {{X888, X888}, {R565, R565}, {X888, R565}, {X888, A888}};
  for (int F = 1; F <= 8; ++F)
    for (const auto& P : Formats) {
      const std::string Name =
          "factor " + std::to_string(F) + ", " + FormatName(P.Frame) + " on " + FormatName(P.Target);
      Cases.push_back({Name, 7, 5, 7 * F + 3, 5 * F + 4, {0, 0, 7, 5}, true, P.Frame, P.Target, F, 1, 2});
      Cases.push_back({Name + ", a part at the far edge", 7, 5, 7 * F + 3, 5 * F + 4, {4, 3, 3, 2}, false, P.Frame,
                       P.Target, F, 1, 2});
    }
  // Rows long enough for the whole vectors of every factor, each starting at every place within the target's 16
  // bytes (bars of 0 to 3 pixels, and a part that begins one column in), whole and in part.
  for (int F = 1; F <= 8; ++F)
    for (int Left = 0; Left < 4; ++Left) {
      const std::string Name = "factor " + std::to_string(F) + ", a long row " + std::to_string(Left) + " in";
      Cases.push_back({Name, 41, 3, 41 * F + 2 * Left, 3 * F + 2, {0, 0, 41, 3}, true, X888, X888, F, Left, 1});
      Cases.push_back({Name + ", from its second column", 41, 3, 41 * F + 2 * Left, 3 * F + 2, {1, 1, 37, 2}, false,
                       X888, X888, F, Left, 1});
    }
  // Frames whose enlarged picture is larger than the caches go to memory past them: the same pixels.
  for (int F = 2; F <= 5; ++F) {
    const std::string Name = "the full screen at factor " + std::to_string(F);
    Cases.push_back({Name, 512, 384, 512 * F + 6, 384 * F + 2, {0, 0, 512, 384}, true, X888, X888, F, 3, 1});
    Cases.push_back({Name + ", the board changed", 512, 384, 512 * F + 6, 384 * F + 2, {104, 32, 321, 321}, false,
                     X888, X888, F, 3, 1});
  }
  Cases.push_back({"a large frame at factor 1", 1030, 770, 1031, 771, {1, 0, 1029, 770}, false, X888, X888, 1, 0, 0});
  return Cases;
}

// The enlarged frame pixel for pixel against the plain rule: a target pixel at (X, Y) inside the enlarged frame shows
// frame pixel ((X - Left) / Factor, (Y - Top) / Factor) if that pixel was to be shown; outside it the bars are black
// when drawn whole; everything else keeps what the target held.
TEST(Enlarge, EachFramePixelBecomesASquareOfTheFactorCentredOnBlackAndNothingElseIsWritten) {
  for (const TEnlargeCase& C : EnlargeCases()) {
    SCOPED_TRACE(C.Name);
    TSurfacePtr Frame = Numbered(C.W, C.H, C.FrameFormat);
    TSurfacePtr Target = NewSurface(C.TargetW, C.TargetH, C.TargetFormat);
    ASSERT_TRUE(Frame && Target) << SDL_GetError();
    FillSentinel(Target.get());
    SDL_Rect Shown{-1, -1, -1, -1};
    ASSERT_TRUE(EnlargeFrame(Frame.get(), C.Part, Target.get(), C.Whole, Shown)) << SDL_GetError();

    const Uint32 Black = SDL_MapRGB(Target->format, 0, 0, 0), Untouched = Sentinel(Target.get());
    EXPECT_TRUE(EveryPixel(Target.get(), [&](int X, int Y) {
      const int DX = X - C.Left, DY = Y - C.Top;
      if (DX < 0 || DY < 0 || DX >= C.W * C.Factor || DY >= C.H * C.Factor) return C.Whole ? Black : Untouched;
      const int PX = DX / C.Factor, PY = DY / C.Factor;
      const bool Changed = PX >= C.Part.x && PX < C.Part.x + C.Part.w && PY >= C.Part.y && PY < C.Part.y + C.Part.h;
      return C.Whole || Changed ? AsTarget(Frame.get(), PX, PY, Target.get()) : Untouched;
    }));

    // What the window is told to show anew: all of it when whole, else the changed part's squares within it.
    SDL_Rect Want{0, 0, C.TargetW, C.TargetH};
    if (!C.Whole) {
      const SDL_Rect Squares{C.Left + C.Part.x * C.Factor, C.Top + C.Part.y * C.Factor, C.Part.w * C.Factor,
                             C.Part.h * C.Factor};
      const SDL_Rect All = Want;
      if (!SDL_IntersectRect(&Squares, &All, &Want)) Want = {0, 0, 0, 0};
    }
    EXPECT_EQ((std::vector<int>{Shown.x, Shown.y, Shown.w, Shown.h}),
              (std::vector<int>{Want.x, Want.y, Want.w, Want.h}));
  }
}

// The bars are the darkest black of each format, alpha opaque where the format has one, whatever the target held.
TEST(Enlarge, TheBarsAreOpaqueBlackInEveryFormat) {
  const struct {
    Uint32 Format;
    Uint32 Black;
  } Cases[] = {{SDL_PIXELFORMAT_RGB888, 0x000000}, {SDL_PIXELFORMAT_ARGB8888, 0xFF000000}, {SDL_PIXELFORMAT_RGB565, 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(FormatName(C.Format));
    TSurfacePtr Frame = Numbered(3, 3, SDL_PIXELFORMAT_RGB888);
    TSurfacePtr Target = NewSurface(11, 8, C.Format);
    ASSERT_TRUE(Frame && Target) << SDL_GetError();
    FillSentinel(Target.get());
    SDL_Rect Shown;
    ASSERT_TRUE(EnlargeFrame(Frame.get(), {0, 0, 3, 3}, Target.get(), true, Shown)) << SDL_GetError();
    // Factor 2: the picture at (2, 1) to (8, 7); bars of 2 and 3 columns, 1 row above and below.
    for (const auto& [X, Y] : std::vector<std::pair<int, int>>{{0, 0}, {1, 4}, {10, 7}, {8, 3}, {5, 0}, {5, 7}})
      EXPECT_EQ(Raw(Target.get(), X, Y), C.Black) << "at " << X << "," << Y;
  }
}

TEST(Enlarge, TheFactorIsTheLargestWholeOneThatFitsAndAtLeastOne) {
  const struct {
    int W, H, TargetW, TargetH;
    int Factor, X, Y;
  } Cases[] = {
      {320, 320, 320, 320, 1, 0, 0},    {320, 320, 639, 10000, 1, 159, 4840}, {320, 320, 640, 640, 2, 0, 0},
      {320, 320, 1276, 771, 2, 318, 65}, {512, 384, 3840, 2160, 5, 640, 120}, {512, 384, 100, 100, 1, -206, -142},
      {1, 1, 7, 9, 7, 0, 1},
  };
  for (const auto& C : Cases) {
    int Factor = 0;
    const SDL_Rect R = WholeFactorFit(C.W, C.H, C.TargetW, C.TargetH, Factor);
    EXPECT_EQ((std::vector<int>{Factor, R.x, R.y, R.w, R.h}),
              (std::vector<int>{C.Factor, C.X, C.Y, C.W * C.Factor, C.H * C.Factor}))
        << C.W << " x " << C.H << " on " << C.TargetW << " x " << C.TargetH;
  }
}

// The colour around a picture goes everywhere but under it, on 32- and 16-bit surfaces alike.
TEST(Enlarge, TheColourAroundAPictureLeavesItsPlaceAlone) {
  const struct {
    const char* Name;
    SDL_Rect Covered;
  } Places[] = {{"inside", {3, 2, 4, 3}},          {"at the top-left corner", {0, 0, 2, 2}},
                {"at the bottom-right edge", {6, 4, 4, 3}}, {"partly outside", {-2, 5, 4, 9}},
                {"wholly outside", {20, 20, 3, 3}},   {"over all of it", {-1, -1, 12, 9}}};
  for (const Uint32 Format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB565})
    for (const auto& P : Places) {
      SCOPED_TRACE(FormatName(Format) + " " + P.Name);
      TSurfacePtr Target = NewSurface(10, 7, Format);
      ASSERT_TRUE(Target) << SDL_GetError();
      FillSentinel(Target.get());
      const Uint32 Colour = SDL_MapRGB(Target->format, 0, 0, 255);
      FillAround(Target.get(), P.Covered, Colour);
      EXPECT_TRUE(EveryPixel(Target.get(), [&](int X, int Y) {
        const bool Under = X >= P.Covered.x && X < P.Covered.x + P.Covered.w && Y >= P.Covered.y &&
                           Y < P.Covered.y + P.Covered.h;
        return Under ? Sentinel(Target.get()) : Colour;
      }));
    }
}

// Every one of the 65536 16-bit values becomes the colour SDL_GetRGB reads from it: full green stays 255, so the
// full screen's white is white (SDL's own copy makes it 0xFFFEFF).
TEST(Enlarge, A16BitPictureBecomes32BitWithTheValuesSDLReadsFromIt) {
  TSurfacePtr Picture = NewSurface(256, 256, SDL_PIXELFORMAT_RGB565);
  TSurfacePtr Frame = NewSurface(256, 256, SDL_PIXELFORMAT_RGB888);
  ASSERT_TRUE(Picture && Frame) << SDL_GetError();
  for (int Y = 0; Y < 256; ++Y)
    for (int X = 0; X < 256; ++X) SetRaw(Picture.get(), X, Y, static_cast<Uint32>(Y * 256 + X));
  ASSERT_TRUE(CopyRgb565(Picture.get(), Frame.get(), {0, 0, 256, 256}));
  EXPECT_TRUE(EveryPixel(Frame.get(), [&](int X, int Y) {
    Uint8 R, G, B;
    SDL_GetRGB(static_cast<Uint32>(Y * 256 + X), Picture->format, &R, &G, &B);
    return static_cast<Uint32>(R) << 16 | static_cast<Uint32>(G) << 8 | B;
  }));
  EXPECT_EQ(Raw(Frame.get(), 255, 255), 0xFFFFFFu) << "white";
  EXPECT_EQ(Raw(Frame.get(), 0x07E0 % 256, 0x07E0 / 256), 0x00FF00u) << "full green";
}

// The 16-bit picture lands at its place, cut at the frame's edges; other formats are left to SDL, untouched here.
TEST(Enlarge, A16BitPictureIsCopiedToItsPlaceOnlyAndOtherFormatsAreLeftAlone) {
  const struct {
    const char* Name;
    SDL_Rect At;
  } Places[] = {{"inside", {2, 1, 5, 4}},
                {"beyond the top-left", {-3, -2, 5, 4}},
                {"beyond the bottom-right", {7, 5, 5, 4}},
                {"outside", {10, 0, 5, 4}}};
  for (const auto& P : Places) {
    SCOPED_TRACE(P.Name);
    TSurfacePtr Picture = Numbered(5, 4, SDL_PIXELFORMAT_RGB565);
    TSurfacePtr Frame = NewSurface(10, 7, SDL_PIXELFORMAT_RGB888);
    ASSERT_TRUE(Picture && Frame) << SDL_GetError();
    FillSentinel(Frame.get());
    ASSERT_TRUE(CopyRgb565(Picture.get(), Frame.get(), P.At));
    EXPECT_TRUE(EveryPixel(Frame.get(), [&](int X, int Y) {
      const int PX = X - P.At.x, PY = Y - P.At.y;
      const bool Under = PX >= 0 && PY >= 0 && PX < P.At.w && PY < P.At.h;
      return Under ? AsTarget(Picture.get(), PX, PY, Frame.get()) : Sentinel(Frame.get());
    }));
  }
  const std::pair<Uint32, Uint32> OtherFormats[] = {{SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB888},
                                                     {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB565},
                                                     {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ARGB8888}};
  for (const auto& [From, To] : OtherFormats) {
    SCOPED_TRACE(FormatName(From) + " on " + FormatName(To));
    TSurfacePtr Picture = Numbered(5, 4, From);
    TSurfacePtr Frame = NewSurface(10, 7, To);
    FillSentinel(Frame.get());
    EXPECT_FALSE(CopyRgb565(Picture.get(), Frame.get(), {0, 0, 5, 4}));
    EXPECT_TRUE(EveryPixel(Frame.get(), [&](int, int) { return Sentinel(Frame.get()); }));
  }
}

}  // namespace
