// The real main form on SDL's dummy driver in each of its three layouts, with what the drawing tests read back.
#pragma once

#include "DIB.h"
#include "HeadlessGame.h"
#include "font_trouble.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct TLayout {
  const char* Name;
  const char* Option;  // the command-line option that selects it, or null
  int Size;            // the surface is Size x Size
  int BitCount;
  int Cell;
};

inline const TLayout Layouts[] = {
    {"Window", nullptr, 320, 32, 20},
    {"Big", "-big", 400, 32, 25},
    {"FullScreen", "-fullscreen", 321, 16, 20},
};

inline std::string LayoutName(const ::testing::TestParamInfo<TLayout>& Info) { return Info.param.Name; }
inline void PrintTo(const TLayout& L, std::ostream* Out) { *Out << L.Name; }

// The title's key colour: its pixels are left out when the title is drawn.
constexpr TColor TitleKey = RGB(60, 44, 42);

inline TColor Lowered(TColor C, int R, int G, int B) {
  const auto Down = [](int V, int By) { return static_cast<std::uint8_t>(std::max(V - By, 0)); };
  return RGB(Down(C & 0xFF, R), Down((C >> 8) & 0xFF, G), Down((C >> 16) & 0xFF, B));
}

class TFormTest : public ::testing::TestWithParam<TLayout> {
protected:
  void SetUp() override {
    std::vector<std::string> Options;
    if (GetParam().Option) Options.push_back(GetParam().Option);
    Game = std::make_unique<TGame>(Options);
    ASSERT_TRUE(Form1->DXDraw1->Initialized());
    S = Form1->DXDraw1->Surface();
    ASSERT_EQ(S->Width(), GetParam().Size);
    ASSERT_EQ(S->Height(), GetParam().Size);
    ASSERT_EQ(S->BitCount(), GetParam().BitCount);
    ASSERT_EQ(CellSize, GetParam().Cell);
    ASSERT_EQ(Form1->FullScreen(), GetParam().BitCount == 16);
    SpeedCheck = false;
  }

  void TearDown() override { Game.reset(); }

  // An empty board, the view at its start, no shake, in the given state.
  void Clear(TGameState State, std::uint8_t ALevel = 2) {
    for (int X = TBoard::Low; X <= TBoard::High; ++X)
      for (int Y = TBoard::Low; Y <= TBoard::High; ++Y) Board[X][Y] = ckEmpty;
    GameState = State;
    Level = ALevel;
    ViewX = ViewY = 0;
    StepX = 1;
    StepY = 0;
    Energy = 999;
    StoneDamage = 800;
    CubesCollected = 0;
    Score = BestScore = 0;
    ShakeTicks = 0;
  }

  void Tick() { Form1->DXTimer1Timer(Form1->DXTimer1, 1); }

  int Cell() const { return GetParam().Cell; }
  int Size() const { return GetParam().Size; }

  // The colour of a picture's own pixel, as it was stored.
  TColor PictureRGB(int Item, int X, int Y) const {
    SDL_Surface* P = Form1->DXImageList1->Items[Item].Picture()->Surface();
    const int Bpp = P->format->BytesPerPixel;
    Uint32 Raw = 0;
    std::memcpy(&Raw, static_cast<const Uint8*>(P->pixels) + Y * P->pitch + X * Bpp, Bpp);
    Uint8 R, G, B;
    SDL_GetRGB(Raw, P->format, &R, &G, &B);
    return RGB(R, G, B);
  }
  int PictureWidth(int Item) const { return Form1->DXImageList1->Items[Item].Width(); }
  int PictureHeight(int Item) const { return Form1->DXImageList1->Items[Item].Height(); }

  // The background's colour at a surface pixel when drawn for the view (VX, VY); none where it does not reach.
  std::optional<TColor> Background(int X, int Y, int VX, int VY) const {
    const int PX = X + (VX + 1) * Cell(), PY = Y + (VY + 1) * Cell();
    if (PX < 0 || PY < 0 || PX >= PictureWidth(3) || PY >= PictureHeight(3)) return std::nullopt;
    return PictureRGB(3, PX, PY);
  }

  // What a raw value of the surface shows.
  TColor RGBOf(std::uint32_t Raw) const {
    Uint8 R, G, B;
    SDL_GetRGB(Raw, S->Handle()->format, &R, &G, &B);
    return RGB(R, G, B);
  }
  // The raw value the surface holds after darkening a pixel of this raw value.
  std::uint32_t DarkenedRaw(std::uint32_t Raw, int R, int G, int B) const {
    return S->ColorMatch(Lowered(RGBOf(Raw), R, G, B));
  }
  std::uint32_t White() const { return GetParam().BitCount == 16 ? 0xFFFF : 0xFFFFFF; }

  std::vector<std::uint32_t> Strip() const {
    std::vector<std::uint32_t> Pixels;
    for (int Y = 0; Y < 15; ++Y)
      for (int X = 0; X < S->Width(); ++X) Pixels.push_back(S->Pixel(X, Y));
    return Pixels;
  }

  std::unique_ptr<TGame> Game;
  TDirectDrawSurface* S = nullptr;
};
