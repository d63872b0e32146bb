// The frame a tick draws, read back from the real form's surface and window: cells, trail, pictures, presentation.
#include "drawing_fixture.h"

#include <cstdio>
#include <functional>

namespace {

using TExpected = std::function<std::optional<std::uint32_t>(int X, int Y)>;

// Compares the raw pixels of a rectangle with what Expected gives (skipping those it gives none for); on failure
// names how many differ and the first of them.
::testing::AssertionResult PixelsMatch(const TDirectDrawSurface& S, int X0, int Y0, int X1, int Y1,
                                       const TExpected& Expected) {
  int Wrong = 0, Checked = 0;
  char First[160] = "";
  for (int Y = Y0; Y < Y1; ++Y)
    for (int X = X0; X < X1; ++X) {
      const std::optional<std::uint32_t> Want = Expected(X, Y);
      if (!Want) continue;
      ++Checked;
      const std::uint32_t Got = S.Pixel(X, Y);
      if (Got == *Want) continue;
      if (Wrong++ == 0) std::snprintf(First, sizeof First, "first at (%d, %d): 0x%X, wanted 0x%X", X, Y, Got, *Want);
    }
  if (Checked == 0) return ::testing::AssertionFailure() << "no pixel was checked";
  if (Wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Wrong << " of " << Checked << " pixels differ, " << First;
}

class TFrameTest : public TFormTest {
protected:
  bool InHeroSquare(int X, int Y) const {
    return X >= 8 * Cell() && X < 9 * Cell() && Y >= 8 * Cell() && Y < 9 * Cell();
  }
  // Trail squares start TrailInset before the next cell, so 2 (or 5) pixels into their own.
  bool InTrailSquare(int X, int Y) const {
    const int DX = X % Cell(), DY = Y % Cell(), From = Cell() - TrailInset;
    return DX >= From && DX < From + 16 && DY >= From && DY < From + 16;
  }
  std::uint32_t BackgroundRaw(int X, int Y, int VX, int VY) const { return S->ColorMatch(*Background(X, Y, VX, VY)); }

  // The window shows the surface at the control's place, unscaled in a window and scaled by a whole factor in
  // full screen, with the form's colour around it (and black bars around the scaled screen).
  ::testing::AssertionResult WindowShowsFrame() const {
    SDL_Surface* W = SDL_GetWindowSurface(Form1->Handle());
    if (!W) return ::testing::AssertionFailure() << "no window surface: " << SDL_GetError();
    const bool Full = Form1->FullScreen();
    const int LW = Full ? 512 : Form1->ClientWidth(), LH = Full ? 384 : Form1->ClientHeight();
    const int F = std::max(1, std::min(W->w / LW, W->h / LH));
    const int OX = (W->w - LW * F) / 2, OY = (W->h - LH * F) / 2;
    const TColor FormColor = Form1->Color;
    const int Left = Form1->DXDraw1->Left(), Top = Form1->DXDraw1->Top();
    int Wrong = 0;
    char First[160] = "";
    for (int Y = 0; Y < W->h; ++Y)
      for (int X = 0; X < W->w; ++X) {
        TColor Want = 0;
        if (X >= OX && Y >= OY && X < OX + LW * F && Y < OY + LH * F) {
          const int LX = (X - OX) / F - Left, LY = (Y - OY) / F - Top;
          const bool OnControl = LX >= 0 && LY >= 0 && LX < S->Width() && LY < S->Height();
          Want = OnControl ? S->PixelRGB(LX, LY) : FormColor;
        }
        const Uint32 Got = static_cast<const Uint32*>(W->pixels)[Y * W->pitch / 4 + X];
        Uint8 R, G, B;
        SDL_GetRGB(Got, W->format, &R, &G, &B);
        if (RGB(R, G, B) == Want) continue;
        if (Wrong++ == 0)
          std::snprintf(First, sizeof First, "first at (%d, %d): %06X, wanted %06X", X, Y, RGB(R, G, B), Want);
      }
    if (Wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Wrong << " window pixels differ, " << First;
  }
};

INSTANTIATE_TEST_SUITE_P(Layouts, TFrameTest, ::testing::ValuesIn(Layouts), LayoutName);

TEST_P(TFrameTest, EachCellKindFillsItsSquareOverTheBackground) {
  Clear(gsReady);
  struct {
    int I, J;
    std::uint8_t Kind;
  } const Cells[] = {
      {2, 3, ckSugarCube},
      {3, 3, ckRedStone},
      {4, 3, ckYellowStone},
      {5, 3, ckTrail},
      {6, 3, ckStartMark},
      {7, 3, 77},
      {16, 16, ckSugarCube},
      {1, 16, ckRedStone},
      {16, 2, ckYellowStone},
      {12, 12, ckTrail},
      // Outside the 16 x 16 view: never drawn, not even in full screen's 321st column and row.
      {17, 5, ckSugarCube},
      {5, 17, ckRedStone},
      {17, 17, ckYellowStone},
      {0, 6, ckSugarCube},
  };
  for (const auto& C : Cells) Board[ViewX + C.I][ViewY + C.J] = C.Kind;
  ASSERT_EQ(StoneColor, S->ColorMatch(RGB(255, 30, 10)));
  Tick();

  const std::uint32_t Red = S->ColorMatch(RGB(255, 30, 10)), Yellow = S->ColorMatch(RGB(255, 255, 0));
  EXPECT_TRUE(PixelsMatch(*S, 0, 15, Size(), Size(), [&](int X, int Y) -> std::optional<std::uint32_t> {
    if (InHeroSquare(X, Y)) return std::nullopt;
    const std::uint32_t Back = BackgroundRaw(X, Y, 0, 0);
    if (X >= 16 * Cell() || Y >= 16 * Cell()) return Back;
    switch (Board[X / Cell() + 1][Y / Cell() + 1]) {
      case ckSugarCube:
        return White();
      case ckRedStone:
        return Red;
      case ckYellowStone:
        return Yellow;
      case ckTrail:
        return InTrailSquare(X, Y) ? DarkenedRaw(Back, 90, 90, 90) : Back;
      default:
        return Back;
    }
  }));

  // What the player sees of the stones: the colours themselves, or the nearest that 16 bits hold.
  const bool Deep = GetParam().BitCount == 32;
  EXPECT_EQ(S->PixelRGB(2 * Cell() + 3, 2 * Cell() + 3), Deep ? RGB(255, 30, 10) : RGB(255, 28, 8));
  EXPECT_EQ(S->PixelRGB(3 * Cell() + 3, 2 * Cell() + 3), RGB(255, 255, 0));
  EXPECT_EQ(S->PixelRGB(1 * Cell() + 3, 2 * Cell() + 3), RGB(255, 255, 255));
}

// Left of the background at ViewX -8 the 20-pixel board keeps the frame before; that is where a known colour lies
// under a trail. The big board shows the picture's border colour there.
TEST_P(TFrameTest, TrailSquareDarkensPixelsTwoOrFiveToSeventeenOrTwentyOfItsCell) {
  struct {
    TColor Under, Over;  // what the trail leaves on 32 bits
  } const Cases[] = {
      {RGB(100, 50, 200), RGB(10, 0, 110)},
      {RGB(0, 0, 0), RGB(0, 0, 0)},
      {RGB(255, 255, 255), RGB(165, 165, 165)},
  };
  const int From = GetParam().Cell == 25 ? 5 : 2;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Under);
    Clear(gsReady);
    ViewX = ViewY = -8;
    const bool Big = GetParam().Cell == 25;
    const std::uint32_t Under = Big ? S->ColorMatch(RGB(24, 105, 35)) : S->ColorMatch(C.Under);
    S->Fill(S->ColorMatch(C.Under));
    Board[ViewX + 3][ViewY + 5] = ckTrail;
    Tick();
    const int Left = 2 * Cell(), Top = 4 * Cell();
    EXPECT_TRUE(
        PixelsMatch(*S, Left, Top, Left + Cell(), Top + Cell(), [&](int X, int Y) -> std::optional<std::uint32_t> {
          const int DX = X - Left, DY = Y - Top;
          const bool In = DX >= From && DX <= From + 15 && DY >= From && DY <= From + 15;
          return In ? DarkenedRaw(Under, 90, 90, 90) : Under;
        }));
    if (GetParam().BitCount == 32 && !Big) {
      EXPECT_EQ(S->PixelRGB(Left + From, Top + From + 15), C.Over);
    }
    EXPECT_EQ(S->Pixel(Left + From - 1, Top + From), Under);
    EXPECT_EQ(S->Pixel(Left + From + 16, Top + From), Under);
  }
}

TEST_P(TFrameTest, HeroIsDrawnWholeOrWithBlackLeftOutOverItsTrail) {
  const bool Keyed = GetParam().Cell == 25;
  ASSERT_EQ(HeroPicture, Keyed ? 2 : 0);
  Clear(gsReady);
  Board[ViewX + 9][ViewY + 9] = ckTrail;
  Tick();
  const int At = 8 * Cell();
  int Black = 0;
  EXPECT_TRUE(PixelsMatch(*S, At, At, At + Cell(), At + Cell(), [&](int X, int Y) -> std::optional<std::uint32_t> {
    const TColor Picture = PictureRGB(HeroPicture, X - At, Y - At);
    if (Picture != RGB(0, 0, 0) || !Keyed) return S->ColorMatch(Picture);
    ++Black;
    const std::uint32_t Back = BackgroundRaw(X, Y, 0, 0);
    return InTrailSquare(X, Y) ? DarkenedRaw(Back, 90, 90, 90) : Back;
  }));
  if (Keyed) {
    EXPECT_GT(Black, 50);
  }
  // Its frame is black: drawn by "hero", left out by "hero big".
  EXPECT_EQ(S->PixelRGB(At, At) == RGB(0, 0, 0), !Keyed);
}

TEST_P(TFrameTest, TitleAtLevelOneLeavesOutItsMarginAndTwoKeyPixels) {
  Clear(gsReady, 1);
  Tick();
  const std::uint32_t Key = S->ColorMatch(TitleKey);
  int LeftOut = 0;
  EXPECT_TRUE(
      PixelsMatch(*S, 0, 20, PictureWidth(1), 20 + PictureHeight(1), [&](int X, int Y) -> std::optional<std::uint32_t> {
        const std::uint32_t Picture = S->ColorMatch(PictureRGB(1, X, Y - 20));
        if (Picture != Key) return Picture;
        ++LeftOut;
        return BackgroundRaw(X, Y, 0, 0);
      }));
  // Row 0, rows 55..63, columns 0..6 and 254..264 of the picture, and the two pixels in the lettering; on 16 bits
  // colours near the key may fall on it too.
  const int Margin = 265 + 9 * 265 + 7 * 54 + 11 * 54;
  if (GetParam().BitCount == 32) {
    EXPECT_EQ(LeftOut, Margin + 2);
  } else {
    EXPECT_GE(LeftOut, Margin + 2);
  }
  for (const auto& [X, Y] : {std::pair{123, 15}, {157, 15}, {0, 0}, {264, 63}, {6, 30}, {254, 30}})
    EXPECT_EQ(S->Pixel(X, 20 + Y), BackgroundRaw(X, 20 + Y, 0, 0)) << X << ", " << Y;
  // The plate's outline and fill, or the nearest colours that 16 bits hold.
  const bool Deep = GetParam().BitCount == 32;
  EXPECT_EQ(S->PixelRGB(100, 21), Deep ? RGB(1, 0, 0) : RGB(0, 0, 0));
  EXPECT_EQ(S->PixelRGB(8, 22), Deep ? RGB(0, 192, 0) : RGB(0, 190, 0));
}

TEST_P(TFrameTest, NoTitleAfterLevelOne) {
  for (const std::uint8_t L : {2, 0, 255}) {
    Clear(gsReady, L);
    Tick();
    EXPECT_TRUE(PixelsMatch(*S, 0, 20, Size(), 90, [&](int X, int Y) { return BackgroundRaw(X, Y, 0, 0); }))
        << "level " << int(L);
  }
}

// Beyond the picture the 20-pixel board keeps the frame before (the picture's border, one cell wide, is what the last
// frames left there); the big board, whose cells outgrow the border, is given the border colour each frame.
TEST_P(TFrameTest, BackgroundIsAnchoredToCellZeroAndBeyondItTheBigBoardShowsItsBorderColour) {
  const std::pair<int, int> Views[] = {{0, 0}, {-8, -8}, {32, 32}, {-8, 32}, {26, 17}, {17, 26}};
  const std::uint32_t Before = S->ColorMatch(RGB(255, 0, 255));
  const std::uint32_t Beyond = GetParam().Cell == 25 ? S->ColorMatch(RGB(24, 105, 35)) : Before;
  for (const auto& [VX, VY] : Views) {
    SCOPED_TRACE(::testing::Message() << "ViewX " << VX << ", ViewY " << VY);
    Clear(gsReady);
    ViewX = VX;
    ViewY = VY;
    S->Fill(Before);
    Tick();
    int Kept = 0;
    EXPECT_TRUE(PixelsMatch(*S, 0, 15, Size(), Size(), [&](int X, int Y) -> std::optional<std::uint32_t> {
      if (InHeroSquare(X, Y)) return std::nullopt;
      const std::optional<TColor> Back = Background(X, Y, VX, VY);
      if (Back) return S->ColorMatch(*Back);
      ++Kept;
      return Beyond;
    }));
    // The 860-pixel picture covers the whole view from ViewX -1 on, up to 26 at 320 pixels, 25 at 321 and 17 at 400.
    const int Reach = (860 - Size()) / Cell() - 1;
    EXPECT_EQ(Kept == 0, VX >= -1 && VX <= Reach && VY >= -1 && VY <= Reach) << Kept;
  }
}

// After the fourth yellow stone (StoneDamage 0) and the fifth (-200), red stones change colour in the frame of
// the second tick after the one that took the stone.
TEST_P(TFrameTest, RedStonesChangeColourTwoTicksAfterTheFourthAndFifthYellowStone) {
  Clear(gsPlaying);
  StoneDamage = 200;
  Board[10][9] = ckYellowStone;  // entered on tick 1
  Board[13][9] = ckYellowStone;  // entered on tick 4
  Board[12][14] = ckRedStone;
  const TColor Expected[] = {RGB(255, 30, 10), RGB(255, 30, 10), RGB(200, 30, 10),
                             RGB(200, 30, 10), RGB(200, 30, 10), RGB(20, 255, 20)};
  const std::int32_t DamageAfter[] = {0, 0, 0, -200, -200, -200};
  for (int T = 0; T < 6; ++T) {
    const int DrawnAtX = (12 - ViewX - 1) * Cell(), DrawnAtY = (14 - ViewY - 1) * Cell();
    Tick();
    EXPECT_EQ(StoneDamage, DamageAfter[T]) << "tick " << T + 1;
    EXPECT_EQ(S->Pixel(DrawnAtX + Cell() / 2, DrawnAtY + Cell() / 2), S->ColorMatch(Expected[T])) << "tick " << T + 1;
    EXPECT_TRUE(PixelsMatch(*S, DrawnAtX, DrawnAtY, DrawnAtX + Cell(), DrawnAtY + Cell(),
                            [&](int, int) { return S->ColorMatch(Expected[T]); }))
        << "tick " << T + 1;
  }
  EXPECT_EQ(StoneColor, S->ColorMatch(RGB(20, 255, 20)));
}

TEST_P(TFrameTest, ShakeMovesTheWholePictureOverTheFormsColour) {
  const std::uint32_t Seed = 20;
  RandSeed(Seed);
  int DX[20], DY[20];
  for (int T = 1; T < 20; ++T) {
    DY[T] = RandomBelow(7) - 4;
    DX[T] = RandomBelow(7) - 4;
  }
  Clear(gsGameOver);
  ShakeTicks = 20;
  RandSeed(Seed);
  bool SawLeftAndUp = false, SawRightAndDown = false;
  for (int T = 1; T <= 20; ++T) {
    SCOPED_TRACE(::testing::Message() << "tick " << T);
    Tick();
    const int WantLeft = DrawLeft + (T < 20 ? DX[T] : 0), WantTop = DrawTop + (T < 20 ? DY[T] : 0);
    ASSERT_EQ(Form1->DXDraw1->Left(), WantLeft);
    ASSERT_EQ(Form1->DXDraw1->Top(), WantTop);
    const bool LeftAndUp = T < 20 && DX[T] < 0 && DY[T] < 0, RightAndDown = T < 20 && DX[T] > 0 && DY[T] > 0;
    if ((LeftAndUp && !SawLeftAndUp) || (RightAndDown && !SawRightAndDown) || T == 20) {
      EXPECT_TRUE(WindowShowsFrame());
    }
    SawLeftAndUp |= LeftAndUp;
    SawRightAndDown |= RightAndDown;
  }
  EXPECT_TRUE(SawLeftAndUp && SawRightAndDown) << "choose a seed that shakes both ways";
  EXPECT_EQ(ShakeTicks, 0);
}

class TFullScreenTest : public TFrameTest {};
INSTANTIATE_TEST_SUITE_P(Layouts, TFullScreenTest, ::testing::Values(Layouts[2]), LayoutName);

TEST_P(TFullScreenTest, ColumnAndRow320ShowOnlyTheBackgroundAndTheStrip) {
  for (const TGameState State : {gsReady, gsPlaying}) {
    SCOPED_TRACE(State);
    Clear(State);
    Energy = 5000;
    StoneDamage = 0;
    for (int K = 1; K <= 17; ++K) {
      Board[17][K] = K % 2 ? ckSugarCube : ckRedStone;
      Board[K][17] = K % 2 ? ckYellowStone : ckTrail;
    }
    Tick();
    EXPECT_TRUE(PixelsMatch(*S, 320, 0, 321, 321, [&](int X, int Y) -> std::optional<std::uint32_t> {
      const std::uint32_t Back = BackgroundRaw(X, Y, 0, 0);
      if (Y >= 15) return Back;
      if (State == gsReady) return DarkenedRaw(Back, 50, 60, 70);
      return Y >= 2 && Y <= 11 ? White() : DarkenedRaw(Back, 30, 30, 30);
    }));
    EXPECT_TRUE(PixelsMatch(*S, 0, 320, 321, 321, [&](int X, int Y) { return BackgroundRaw(X, Y, 0, 0); }));
    EXPECT_TRUE(WindowShowsFrame());
  }
}

TEST_P(TFullScreenTest, ViewLiesAtScreenPixel104And32) {
  Clear(gsReady);
  Tick();
  EXPECT_EQ(Form1->DXDraw1->Left(), 104);
  EXPECT_EQ(Form1->DXDraw1->Top(), 32);
  EXPECT_TRUE(WindowShowsFrame());
}

}  // namespace

// Through SDL's renderer, which here is its software one drawing into the window surface, the window shows the
// very pixels that the window-surface path puts there, shake and full-screen enlarging included.
class TRendererFrameTest : public TFrameTest {
protected:
  void SetUp() override {
    setenv("PELLIMORE_PRESENTATION", "renderer", 1);
    TFrameTest::SetUp();
    // The window's events first, as the message loop takes them before the first tick: SDL 3's software renderer
    // (under sdl2-compat) shows the first frame after the switch to full screen only at the window's old size.
    Application->ProcessMessages();
  }
  void TearDown() override {
    TFrameTest::TearDown();
    unsetenv("PELLIMORE_PRESENTATION");
  }
};
INSTANTIATE_TEST_SUITE_P(Layouts, TRendererFrameTest, ::testing::ValuesIn(Layouts), LayoutName);

TEST_P(TRendererFrameTest, TheWindowShowsTheFrameWhereverTheShakePutsIt) {
  ASSERT_STREQ(Form1->Presentation(), "renderer");
  Clear(gsPlaying);
  ShakeTicks = 12;
  for (int T = 1; T <= 12; ++T) {
    SCOPED_TRACE(::testing::Message() << "tick " << T);
    Tick();
    EXPECT_TRUE(WindowShowsFrame());
  }
}
