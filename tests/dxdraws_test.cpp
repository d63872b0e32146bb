// The drawing surface's operations on surfaces of every depth: fills, darkening, colour matching, pictures, text.
#include "DXDraws.h"
#include "Embedded.h"
#include "Graphics.h"
#include "captured.h"
#include "drawing_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int Depths[] = {8, 15, 16, 24, 32};
const int DirectDepths[] = {15, 16, 24, 32};

// The bits a raw value of each depth holds.
std::uint32_t BitsOf(int Depth) { return Depth == 32 ? 0xFFFFFF : (1u << Depth) - 1; }

std::vector<std::uint32_t> Pixels(const TDirectDrawSurface& S) {
  std::vector<std::uint32_t> P;
  for (int Y = 0; Y < S.Height(); ++Y)
    for (int X = 0; X < S.Width(); ++X) P.push_back(S.Pixel(X, Y));
  return P;
}

// Many different colours, one a pixel.
void Paint(TDirectDrawSurface& S) {
  for (int Y = 0; Y < S.Height(); ++Y)
    for (int X = 0; X < S.Width(); ++X) {
      const int I = Y * S.Width() + X;
      S.FillRect(Bounds(X, Y, 1, 1), S.ColorMatch(RGB(I * 7 % 256, I * 13 % 256, (I * 29 + 40) % 256)));
    }
}

TColor Lowered(TColor C, TColor By) {
  const auto Down = [](TColor V, TColor B, int Shift) {
    return static_cast<std::uint8_t>(std::max<int>(((V >> Shift) & 0xFF) - ((B >> Shift) & 0xFF), 0));
  };
  return RGB(Down(C, By, 0), Down(C, By, 8), Down(C, By, 16));
}

bool Inside(const TRect& R, int X, int Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

const TRect Rects[] = {
    Bounds(2, 3, 4, 2),      // inside
    Bounds(-3, -2, 5, 4),    // over the left and top edges
    Bounds(6, 5, 10, 10),    // over the right and bottom edges
    Bounds(-5, -5, 30, 30),  // over all four
    Bounds(8, 0, 3, 3),      // wholly to the right
    Bounds(0, -4, 3, 4),     // wholly above
    Bounds(3, 3, 0, 5),      // no width
    Bounds(5, 5, -2, -2),    // turned inside out
};

TEST(SurfaceTest, PlainFillSetsTheClippedRectangleToTheRawValueCutToTheFormatsBits) {
  for (const int Depth : Depths)
    for (const TRect& R : Rects) {
      SCOPED_TRACE(::testing::Message() << Depth << " bits, rect " << R.Left << "," << R.Top << "-" << R.Right << ","
                                        << R.Bottom);
      TDirectDrawSurface S(8, 7, Depth);
      S.FillRect(R, 0x12345678);
      for (int Y = 0; Y < S.Height(); ++Y)
        for (int X = 0; X < S.Width(); ++X)
          ASSERT_EQ(S.Pixel(X, Y), Inside(R, X, Y) ? 0x12345678 & BitsOf(Depth) : 0) << X << ", " << Y;
    }
}

TEST(SurfaceTest, NewSurfacesAreBlackAndAllBitsSetIsWhite) {
  for (const int Depth : Depths) {
    SCOPED_TRACE(Depth);
    TDirectDrawSurface S(3, 3, Depth);
    EXPECT_EQ(S.PixelRGB(1, 1), RGB(0, 0, 0));
    S.FillRect(Bounds(0, 0, 3, 3), 0xFFFFFF);
    EXPECT_EQ(S.PixelRGB(1, 1), RGB(255, 255, 255));
  }
}

TEST(SurfaceTest, SubtractiveFillLowersEachChannelAndStopsAtZero) {
  struct {
    TColor Before, By, After;
  } const Cases[] = {
      {RGB(100, 50, 200), RGB(90, 90, 90), RGB(10, 0, 110)}, {RGB(0, 0, 0), RGB(90, 90, 90), RGB(0, 0, 0)},
      {RGB(100, 50, 200), RGB(1, 0, 255), RGB(99, 50, 0)},   {RGB(255, 255, 255), RGB(50, 60, 70), RGB(205, 195, 185)},
      {RGB(20, 40, 60), RGB(30, 30, 30), RGB(0, 10, 30)},
  };
  for (const auto& C : Cases) {
    TDirectDrawSurface S(20, 3, 32);
    S.FillRect(Bounds(0, 0, 20, 3), S.ColorMatch(C.Before));
    S.FillRectSub(Bounds(0, 0, 20, 3), C.By);
    for (int X = 0; X < 20; ++X) ASSERT_EQ(S.PixelRGB(X, 1), C.After) << std::hex << C.Before << " - " << C.By;
  }
}

// On every direct-colour depth each channel is lowered as the surface reads it and stored as the nearest colour it
// can show; only the clipped rectangle changes.
TEST(SurfaceTest, SubtractiveFillOnEveryDirectDepthKeepsToTheClippedRectangle) {
  for (const int Depth : DirectDepths)
    for (const TRect& R : Rects)
      for (const TColor By : {RGB(90, 90, 90), RGB(30, 30, 30), RGB(50, 60, 70), RGB(0, 0, 1)}) {
        SCOPED_TRACE(::testing::Message() << Depth << " bits, by " << std::hex << By << std::dec << ", rect " << R.Left
                                          << "," << R.Top << "-" << R.Right << "," << R.Bottom);
        TDirectDrawSurface S(24, 9, Depth);
        Paint(S);
        const std::vector<std::uint32_t> Before = Pixels(S);
        S.FillRectSub(R, By);
        for (int Y = 0; Y < S.Height(); ++Y)
          for (int X = 0; X < S.Width(); ++X) {
            const std::uint32_t Old = Before[Y * S.Width() + X];
            Uint8 Red, Green, Blue;
            SDL_GetRGB(Old, S.Handle()->format, &Red, &Green, &Blue);
            const std::uint32_t Want = Inside(R, X, Y) ? S.ColorMatch(Lowered(RGB(Red, Green, Blue), By)) : Old;
            ASSERT_EQ(S.Pixel(X, Y), Want) << X << ", " << Y;
          }
      }
}

TEST(SurfaceTest, SubtractiveFillDoesNothingForBlackOnEmptyOrOnPaletteSurfaces) {
  for (const int Depth : DirectDepths) {
    TDirectDrawSurface S(6, 6, Depth);
    Paint(S);
    const std::vector<std::uint32_t> Before = Pixels(S);
    S.FillRectSub(Bounds(0, 0, 6, 6), 0xFF000000);  // the high byte is no colour
    EXPECT_EQ(Pixels(S), Before) << Depth;
  }
  for (const auto& [W, H] : {std::pair{0, 0}, {0, 5}, {5, 0}}) {
    TDirectDrawSurface Empty(W, H, 32);
    Empty.FillRectSub(Bounds(0, 0, 10, 10), RGB(90, 90, 90));
    EXPECT_EQ(Empty.Width(), W);
  }
  TDirectDrawSurface Palette(6, 6, 8);
  ASSERT_TRUE(Palette.PaletteIndexed());
  Palette.FillRect(Bounds(0, 0, 6, 6), Palette.ColorMatch(RGB(255, 255, 255)));
  Palette.FillRect(Bounds(2, 2, 2, 2), Palette.ColorMatch(RGB(255, 0, 0)));
  const std::vector<std::uint32_t> Before = Pixels(Palette);
  Palette.FillRectSub(Bounds(0, 0, 6, 6), RGB(90, 90, 90));
  EXPECT_EQ(Pixels(Palette), Before);
  EXPECT_EQ(Palette.PixelRGB(3, 3), RGB(255, 0, 0));
}

// For every 8-bit value of each channel the matched colour shows the nearest value that channel can hold.
TEST(SurfaceTest, ColorMatchGivesTheNearestColourTheSurfaceCanShow) {
  for (const int Depth : DirectDepths) {
    SCOPED_TRACE(Depth);
    TDirectDrawSurface S(1, 1, Depth);
    const SDL_PixelFormat* F = S.Handle()->format;
    const std::uint32_t Masks[3] = {F->Rmask, F->Gmask, F->Bmask};
    for (int K = 0; K < 3; ++K) {
      const int Shift = K * 8;
      std::vector<int> Shown;
      for (std::uint32_t Raw = 0; Raw <= Masks[K]; Raw += Masks[K] & (~Masks[K] + 1)) {
        S.FillRect(Bounds(0, 0, 1, 1), Raw);
        Shown.push_back((S.PixelRGB(0, 0) >> Shift) & 0xFF);
      }
      for (int V = 0; V < 256; ++V) {
        const std::uint32_t Raw = S.ColorMatch(static_cast<TColor>(V) << Shift);
        S.FillRect(Bounds(0, 0, 1, 1), Raw);
        const TColor Got = S.PixelRGB(0, 0);
        int Best = 256;
        for (const int L : Shown) Best = std::min(Best, std::abs(L - V));
        ASSERT_EQ(std::abs(static_cast<int>((Got >> Shift) & 0xFF) - V), Best) << "channel " << K << ", value " << V;
        ASSERT_EQ(Got & ~(0xFFu << Shift), 0u) << "channel " << K << ", value " << V;
      }
    }
  }
  // The stone colours on 16 bits: red 200 is nearer 197 than the 205 that dropping its low bits gives.
  TDirectDrawSurface S16(1, 1, 16);
  S16.FillRect(Bounds(0, 0, 1, 1), S16.ColorMatch(RGB(200, 30, 10)));
  EXPECT_EQ(S16.PixelRGB(0, 0), RGB(197, 28, 8));
}

TEST(SurfaceTest, ColorMatchLeavesTheSurfaceAsItWas) {
  for (const int Depth : Depths) {
    TDirectDrawSurface S(5, 5, Depth);
    Paint(S);
    const std::vector<std::uint32_t> Before = Pixels(S);
    for (const TColor C : {RGB(255, 30, 10), RGB(0, 0, 0), RGB(255, 255, 255), RGB(17, 200, 99)}) S.ColorMatch(C);
    EXPECT_EQ(Pixels(S), Before) << Depth;
  }
}

TEST(SurfaceTest, ColorMatchOnAPaletteFindsTheNearestEntry) {
  TDirectDrawSurface S(1, 1, 8);
  const SDL_Palette* P = S.Handle()->format->palette;
  for (const TColor C : {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 30, 10), RGB(90, 90, 90), RGB(20, 255, 20)}) {
    const std::uint32_t Index = S.ColorMatch(C);
    ASSERT_LT(Index, 256u);
    const auto Distance = [&](const SDL_Color& E) {
      const int R = E.r - int(C & 0xFF), G = E.g - int((C >> 8) & 0xFF), B = E.b - int((C >> 16) & 0xFF);
      return R * R + G * G + B * B;
    };
    int Best = 1 << 30;
    for (int I = 0; I < P->ncolors; ++I) Best = std::min(Best, Distance(P->colors[I]));
    EXPECT_EQ(Distance(P->colors[Index]), Best) << std::hex << C;
  }
  EXPECT_EQ(S.ColorMatch(RGB(0, 0, 0)), 0u);
  EXPECT_EQ(S.ColorMatch(RGB(255, 255, 255)), 255u);
}

// A 12 x 10 source of distinct pixels with a key, drawn onto an 8 x 8 surface at many places.
TEST(SurfaceTest, PictureDrawClipsOnAllSidesAndSkipsTheKeyOnlyWhenTransparent) {
  for (const int Depth : Depths) {
    TDirectDrawSurface Source(12, 10, Depth);
    Paint(Source);
    const std::uint32_t Key = Source.Pixel(3, 2);
    Source.FillRect(Bounds(5, 5, 3, 2), Key);
    Source.SetTransparentColor(Key);
    for (const auto& [At, Transparent] : {std::pair{std::pair{0, 0}, false},
                                          {{0, 0}, true},
                                          {{-2, -3}, true},
                                          {{5, 6}, false},
                                          {{-6, -1}, true},
                                          {{-3, -2}, false},
                                          {{8, 0}, true},
                                          {{0, 8}, true},
                                          {{-12, 0}, true},
                                          {{7, 7}, true}}) {
      const auto [AX, AY] = At;
      SCOPED_TRACE(::testing::Message() << Depth << " bits at " << AX << ", " << AY << (Transparent ? " keyed" : ""));
      TDirectDrawSurface S(8, 8, Depth);
      const std::uint32_t Under = S.ColorMatch(RGB(1, 2, 3)) ^ 1;
      S.Fill(Under);
      S.Draw(AX, AY, Source, Transparent);
      for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X) {
          const int SX = X - AX, SY = Y - AY;
          const bool Covered = SX >= 0 && SY >= 0 && SX < 12 && SY < 10;
          const std::uint32_t From = Covered ? Source.Pixel(SX, SY) : Under;
          ASSERT_EQ(S.Pixel(X, Y), Covered && Transparent && From == Key ? Under : From) << X << ", " << Y;
        }
      EXPECT_EQ(S.LastError(), "");
    }
  }
}

// A palette picture of more pixels than a surface of 24 or 32 bits is drawn from its own pixels, not from a copy, and
// shows exactly what the converted copy shows; a smaller one, and any on a surface that cannot show every colour (15
// and 16 bits), are converted once.
TEST(SurfaceTest, ALargePalettePictureIsDrawnFromItsOwnPixelsAsItsCopyWouldBe) {
  SDL_Surface* Picture = SDL_CreateRGBSurfaceWithFormat(0, 120, 90, 8, SDL_PIXELFORMAT_INDEX8);
  ASSERT_NE(Picture, nullptr);
  SDL_Color Colors[256];
  for (int I = 0; I < 256; ++I)
    Colors[I] = {static_cast<Uint8>(I * 37 % 256), static_cast<Uint8>(I * 101 % 256), static_cast<Uint8>(255 - I), 255};
  ASSERT_EQ(SDL_SetPaletteColors(Picture->format->palette, Colors, 0, 256), 0);
  for (int Y = 0; Y < Picture->h; ++Y)
    for (int X = 0; X < Picture->w; ++X)
      static_cast<Uint8*>(Picture->pixels)[Y * Picture->pitch + X] = static_cast<Uint8>((X * 7 + Y * 3) % 256);
  struct TCase {
    int Width, Height, Depth;
    bool Shared;
  };
  for (const TCase& C : {TCase{64, 48, 32, true}, TCase{200, 100, 32, false}, TCase{64, 48, 16, false},
                         TCase{64, 48, 24, true}, TCase{64, 48, 15, false}}) {
    SCOPED_TRACE(::testing::Message() << C.Width << " x " << C.Height << " x " << C.Depth);
    TDirectDrawSurface Drawn(C.Width, C.Height, C.Depth), Copied(C.Width, C.Height, C.Depth);
    const auto Prepared = Drawn.Prepared(Picture);
    EXPECT_EQ(Prepared->Handle() == Picture, C.Shared);
    const auto Copy = Copied.Converted(Picture);
    for (const auto& [X, Y] : {std::pair{0, 0}, {-17, -9}, {-70, -50}, {5, 3}}) {
      Drawn.Draw(X, Y, *Prepared, false);
      Copied.Draw(X, Y, *Copy, false);
      ASSERT_EQ(Pixels(Drawn), Pixels(Copied)) << "at " << X << ", " << Y;
    }
    EXPECT_EQ(Drawn.LastError(), "");
  }
  // The prepared one held a share of the picture, given back with it.
  EXPECT_EQ(Picture->refcount, 1);
  SDL_FreeSurface(Picture);
}

// A palette picture drawn onto a surface of 32-bit pixels shows, pixel for pixel, what SDL's own copy shows there:
// every entry of the palette, the picture cut at each edge or wholly outside, rows of any length (not only whole
// fours), and a palette changed between two draws; the key left out only when the draw is transparent.
TEST(SurfaceTest, APalettePictureDrawsAsSDLsOwnCopyDoes) {
  SDL_Surface* Picture = SDL_CreateRGBSurfaceWithFormat(0, 37, 29, 8, SDL_PIXELFORMAT_INDEX8);
  ASSERT_NE(Picture, nullptr);
  SDL_Color Colors[256];
  for (int I = 0; I < 256; ++I)
    Colors[I] = {static_cast<Uint8>(I * 37 % 256), static_cast<Uint8>(I * 101 % 256), static_cast<Uint8>(255 - I),
                 static_cast<Uint8>(255 - I % 3 * 100)};
  ASSERT_EQ(SDL_SetPaletteColors(Picture->format->palette, Colors, 0, 256), 0);
  for (int Y = 0; Y < Picture->h; ++Y)
    for (int X = 0; X < Picture->w; ++X)
      static_cast<Uint8*>(Picture->pixels)[Y * Picture->pitch + X] = static_cast<Uint8>((X * 11 + Y * 37) % 256);
  ASSERT_EQ(SDL_SetColorKey(Picture, SDL_TRUE, 5), 0);
  ++Picture->refcount;
  const TDirectDrawSurface Source(Picture);
  const std::pair<int, int> Places[] = {{0, 0}, {3, 2}, {-5, -4}, {-30, -20}, {20, 14}, {-36, 0}, {0, -28},
                                        {-37, 0}, {23, 0}, {0, 17}, {-3, 9}};
  for (const Uint32 Format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_ARGB8888}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(Format));
    TDirectDrawSurface Drawn(SDL_CreateRGBSurfaceWithFormat(0, 23, 17, 32, Format));
    SDL_Surface* Blitted = SDL_CreateRGBSurfaceWithFormat(0, 23, 17, 32, Format);
    ASSERT_NE(Blitted, nullptr);
    SDL_FillRect(Drawn.Handle(), nullptr, 0x123456);
    SDL_FillRect(Blitted, nullptr, 0x123456);
    for (const bool Changed : {false, true}) {
      if (Changed) {
        for (SDL_Color& C : Colors) C = {static_cast<Uint8>(C.g ^ 0x5A), C.b, static_cast<Uint8>(C.r + 1), 255};
        ASSERT_EQ(SDL_SetPaletteColors(Picture->format->palette, Colors, 0, 256), 0);
      }
      for (const bool Transparent : {false, true})
        for (const auto& [X, Y] : Places) {
          Drawn.Draw(X, Y, Source, Transparent);
          ASSERT_EQ(SDL_SetColorKey(Picture, Transparent ? SDL_TRUE : SDL_FALSE, 5), 0);
          SDL_Rect At{X, Y, Picture->w, Picture->h};
          ASSERT_EQ(SDL_BlitSurface(Picture, nullptr, Blitted, &At), 0);
          ASSERT_EQ(SDL_SetColorKey(Picture, SDL_TRUE, 5), 0);
          for (int Row = 0; Row < Blitted->h; ++Row)
            ASSERT_EQ(std::memcmp(static_cast<const Uint8*>(Drawn.Handle()->pixels) + Row * Drawn.Handle()->pitch,
                                  static_cast<const Uint8*>(Blitted->pixels) + Row * Blitted->pitch, Blitted->w * 4),
                      0)
                << "row " << Row << " after the draw at " << X << ", " << Y << (Changed ? ", palette changed" : "")
                << (Transparent ? ", transparent" : "");
        }
    }
    EXPECT_EQ(Drawn.LastError(), "");
    SDL_FreeSurface(Blitted);
  }
  SDL_FreeSurface(Picture);
}

// The picture list's item: nothing before it is prepared, for a pattern it does not have, or right of or below the
// surface; black left out of "hero big" as the form defines it.
TEST(PictureItemTest, DrawsOnlyWhenPreparedWithAPatternItHasAndInReach) {
  TPictureItemDefinition D{.Name = "hero big",
                           .Picture = hero_big_dib.Bytes(),
                           .SystemMemory = true,
                           .Transparent = true,
                           .TransparentColor = 0};
  TPictureCollectionItem Item(D);
  ASSERT_EQ(Item.Width(), 25);
  ASSERT_EQ(Item.PatternCount(), 1);
  TDirectDrawSurface S(40, 40, 32);
  const std::uint32_t Under = S.ColorMatch(RGB(9, 99, 199));
  S.Fill(Under);
  const std::vector<std::uint32_t> Blank = Pixels(S);
  Item.Draw(S, 0, 0, 0);
  EXPECT_EQ(Pixels(S), Blank) << "drawn before it was prepared";
  Item.Restore(S);
  ASSERT_TRUE(Item.Initialized());
  for (const auto& [X, Y, Pattern] : {std::tuple{0, 0, -1}, {0, 0, 1}, {41, 0, 0}, {0, 41, 0}, {40, 40, 0}}) {
    Item.Draw(S, X, Y, Pattern);
    EXPECT_EQ(Pixels(S), Blank) << X << ", " << Y << " pattern " << Pattern;
  }
  Item.Draw(S, 10, 12, 0);
  EXPECT_EQ(S.Pixel(10, 12), Under) << "the black frame is left out";
  EXPECT_EQ(S.PixelRGB(11, 13), RGB(255, 255, 0)) << "the yellow face is drawn";
  EXPECT_EQ(S.Pixel(9, 12), Under);
  Item.Finalize();
  S.Fill(Under);
  Item.Draw(S, 0, 0, 0);
  EXPECT_EQ(Pixels(S), Blank) << "drawn after it was released";
}

// ---------------------------------------------------------------------------------------------------------------
// Text

class TCanvasTest : public ::testing::Test {
protected:
  static void SetUpCanvas(TDirectDrawSurface& S, TColor Color = 0xFFFFFF) {
    TDirectDrawSurfaceCanvas& C = S.Canvas();
    C.Font.Name = "verdana";
    C.Font.Size = 8;
    C.Brush.Style = bsClear;
    C.Font.Color = Color;
  }
};

TEST_F(TCanvasTest, VerdanaIsFoundAsTheSystemsSubstituteAtEightPointsAndNinetySixDpi) {
  TDirectDrawSurface S(10, 10, 32);
  SetUpCanvas(S);
  int W = 0, H = 0;
  S.Canvas().TextExtent("best score:0 | hit space to go! F1 for help", W, H);
  // DejaVu Sans at 8 points and 96 dpi.
  EXPECT_EQ(W, 235);
  EXPECT_EQ(H, 13);
}

TEST_F(TCanvasTest, ChangingTheFontsNameOrSizeOpensAnotherFont) {
  TDirectDrawSurface S(10, 10, 32);
  SetUpCanvas(S);
  int W8 = 0, H8 = 0, W = 0, H = 0;
  S.Canvas().TextExtent("iiiiiiii", W8, H8);
  S.Canvas().Font.Size = 16;
  S.Canvas().TextExtent("iiiiiiii", W, H);
  EXPECT_GT(H, H8 + 5);
  EXPECT_GT(W, W8 + 5);
  S.Canvas().Font.Size = 8;
  S.Canvas().Font.Name = "monospace";
  S.Canvas().TextExtent("iiiiiiii", W, H);
  EXPECT_GT(W, W8 + 10) << "a fixed-pitch i is wider";
  S.Canvas().Font.Name = "verdana";
  S.Canvas().TextExtent("iiiiiiii", W, H);
  EXPECT_EQ(W, W8);
  EXPECT_EQ(H, H8);
}

// The text drawn on black shows where its ink is; on another colour everything else stays as it was.
TEST_F(TCanvasTest, ClearBrushTouchesOnlyTheLettersAndSolidBrushFillsTheirBox) {
  for (const int Depth : {16, 32}) {
    SCOPED_TRACE(Depth);
    TDirectDrawSurface Ink(60, 20, Depth), Over(60, 20, Depth), Solid(60, 20, Depth);
    SetUpCanvas(Ink);
    SetUpCanvas(Over);
    SetUpCanvas(Solid);
    const std::uint32_t Magenta = Over.ColorMatch(RGB(255, 0, 255));
    Over.Fill(Magenta);
    Solid.Fill(Magenta);
    Ink.Canvas().TextOut(4, 3, "Hi, all");
    Over.Canvas().TextOut(4, 3, "Hi, all");
    Solid.Canvas().Brush.Style = bsSolid;
    Solid.Canvas().Brush.Color = RGB(0, 0, 0);
    Solid.Canvas().TextOut(4, 3, "Hi, all");
    int W = 0, H = 0;
    Ink.Canvas().TextExtent("Hi, all", W, H);
    int Letters = 0;
    TColor Brightest = 0;
    for (int Y = 0; Y < 20; ++Y)
      for (int X = 0; X < 60; ++X) {
        const bool InBox = X >= 4 && Y >= 3 && X < 4 + W && Y < 3 + H;
        if (Ink.Pixel(X, Y) == 0) {
          ASSERT_EQ(Over.Pixel(X, Y), Magenta) << X << ", " << Y;
          ASSERT_EQ(Solid.Pixel(X, Y), InBox ? 0 : Magenta) << X << ", " << Y;
          continue;
        }
        ASSERT_TRUE(InBox) << X << ", " << Y;
        ++Letters;
        Brightest = std::max(Brightest, Ink.PixelRGB(X, Y));
        ASSERT_NE(Over.Pixel(X, Y), Magenta) << X << ", " << Y;
        ASSERT_EQ(Solid.Pixel(X, Y), Ink.Pixel(X, Y)) << X << ", " << Y;
      }
    EXPECT_GT(Letters, 40);
    EXPECT_EQ(Brightest, RGB(255, 255, 255));
  }
}

TEST_F(TCanvasTest, TextTakesTheFontsColourEvenForATextDrawnBefore) {
  TDirectDrawSurface S(60, 20, 32);
  SetUpCanvas(S);
  S.Canvas().TextOut(0, 0, "Hi");
  S.Fill(0);
  S.Canvas().Font.Color = RGB(255, 0, 0);
  S.Canvas().TextOut(0, 0, "Hi");
  TColor Brightest = 0;
  for (int Y = 0; Y < 20; ++Y)
    for (int X = 0; X < 60; ++X) {
      const TColor C = S.PixelRGB(X, Y);
      ASSERT_EQ(C & 0xFFFF00, 0u) << "no green or blue at " << X << ", " << Y;
      Brightest = std::max(Brightest, C);
    }
  EXPECT_EQ(Brightest, RGB(255, 0, 0));
}

// Drawn over an edge, the part inside is the same as that part of the whole text.
TEST_F(TCanvasTest, TextIsCutAtTheSurfacesEdges) {
  const std::string Text = "score:4711 | game over";
  TDirectDrawSurface Whole(200, 20, 32);
  SetUpCanvas(Whole);
  Whole.Canvas().TextOut(0, 0, Text);
  for (const auto& [X, Y] : {std::pair{-7, -4}, {25, 6}, {-30, 9}}) {
    TDirectDrawSurface S(40, 12, 32);
    SetUpCanvas(S);
    S.Canvas().TextOut(X, Y, Text);
    for (int PY = 0; PY < 12; ++PY)
      for (int PX = 0; PX < 40; ++PX) {
        const int WX = PX - X, WY = PY - Y;
        const std::uint32_t Want = WX >= 0 && WY >= 0 && WX < 200 && WY < 20 ? Whole.Pixel(WX, WY) : 0;
        ASSERT_EQ(S.Pixel(PX, PY), Want) << "text at " << X << ", " << Y << ": " << PX << ", " << PY;
      }
  }
}

// Machines whose fonts fail: none at all, the only one damaged so that it opens but draws nothing, a fontconfig
// cache that crashes whoever trusts it. The text is drawn all the same, in the program's own DejaVu Sans, which is
// the face fontconfig offers here; so the pixels and the measures are those of the system's font.
struct TFontTroubleCase {
  const char* Name;
  TFontTroubleKind Kind;
  // What fontconfig itself does with the lookup on such a machine.
  char Lookup;
};

const TFontTroubleCase FontTroubles[] = {
    {"NoFont", ftNoFont, 'n'}, {"UndrawableFont", ftUndrawableFont, 'f'}, {"DamagedCache", ftDamagedCache, 'c'}};

TEST_F(TCanvasTest, WhereTheSystemsFontsFailTheTextDrawsInTheProgramsOwnFont) {
  const char* const Text = "best score:0 | hit space to go! F1 for help";
  TDirectDrawSurface WithFonts(240, 20, 32);
  SetUpCanvas(WithFonts);
  WithFonts.Canvas().TextOut(3, 0, Text);
  for (const TFontTroubleCase& C : FontTroubles) {
    SCOPED_TRACE(C.Name);
    TDirectDrawSurface S(240, 20, 32);
    const std::vector<std::uint32_t> Before = Pixels(S);
    TFontTrouble Trouble(C.Kind);
    ASSERT_TRUE(Trouble.Ready());
    ASSERT_EQ(TFontTrouble::Lookup(), C.Lookup);
    TCapturedStderr Said;
    SetUpCanvas(S);
    S.Canvas().TextOut(3, 0, Text);
    int W = 0, H = 0;
    S.Canvas().TextExtent(Text, W, H);
    EXPECT_EQ(W, 235);
    EXPECT_EQ(H, 13);
    EXPECT_NE(Pixels(S), Before);
    EXPECT_EQ(Pixels(S), Pixels(WithFonts));
    // Once, if at all, whatever is drawn: the second canvas, the damaged file or the crash known already.
    TDirectDrawSurface Again(240, 20, 32);
    SetUpCanvas(Again);
    for (int I = 0; I < 3; ++I) Again.Canvas().TextOut(3, 0, Text);
    const std::string Lines = Said.Take();
    EXPECT_LE(StandInLines(Lines), 1) << "said more than once: " << Lines;
    if (C.Kind == ftUndrawableFont) {
      EXPECT_NE(Lines.find("cannot draw with the font"), std::string::npos) << Lines;
    }
  }
}

}  // namespace
