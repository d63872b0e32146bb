// The chooser of the presentation paths: the path asked for where it can be had, else the one that suits the window.
#include "Forms.h"
#include "Presentation.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>

namespace {

class TBareForm : public TForm {
public:
  using TForm::TForm;
};

TEST(Presentation, TheAskedPathIsTakenAndTheInvisibleDriversOtherwiseGetTheWindowSurface) {
  const struct {
    const char* Asked;  // PELLIMORE_PRESENTATION, or nullptr for none
    const char* Path;
  } Cases[] = {{nullptr, "surface"}, {"surface", "surface"}, {"renderer", "renderer"}, {"", "surface"},
               {"opengl", "surface"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Asked ? C.Asked : "(none)");
    if (C.Asked)
      setenv("PELLIMORE_PRESENTATION", C.Asked, 1);
    else
      unsetenv("PELLIMORE_PRESENTATION");
    TApplication App;
    App.Initialize();
    TBareForm* Form = nullptr;
    App.CreateForm(Form);
    Form->SetClientWidth(32);
    Form->SetClientHeight(32);
    EXPECT_STREQ(Form->Presentation(), "") << "a path before the window is shown";
    Form->Show();
    EXPECT_STREQ(Form->Presentation(), C.Path);
  }
  unsetenv("PELLIMORE_PRESENTATION");
}

// Where none is asked for, a renderer SDL made is kept only where it draws on a GPU.
TEST(Presentation, TheRendererIsKeptOnAGpuAndGivenUpOnASoftwareRasteriser) {
  const struct {
    const char* Name;      // the renderer's, as SDL names it
    Uint32 Flags;          // SDL_RENDERER_SOFTWARE or SDL_RENDERER_ACCELERATED
    const char* Rasteriser;  // GL_RENDERER, or nullptr
    bool Kept;
  } Cases[] = {
      {"software", SDL_RENDERER_SOFTWARE, nullptr, false},
      {"opengl", SDL_RENDERER_ACCELERATED, "llvmpipe (LLVM 15.0.6, 256 bits)", false},
      {"opengl", SDL_RENDERER_ACCELERATED, "softpipe", false},
      {"opengles2", SDL_RENDERER_ACCELERATED, "llvmpipe (LLVM 15.0.6, 128 bits)", false},
      {"opengl", SDL_RENDERER_ACCELERATED, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true},
      {"opengl", SDL_RENDERER_ACCELERATED, "NVIDIA GeForce GTX 1060/PCIe/SSE2", true},
      {"opengles2", SDL_RENDERER_ACCELERATED, "AMD Radeon RX 580 (polaris10, LLVM 15.0.6, DRM 3.49)", true},
      // GL that does not say what it runs on is taken for the software it most often is.
      {"opengl", SDL_RENDERER_ACCELERATED, nullptr, false},
      {"opengl", SDL_RENDERER_SOFTWARE, "NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
      {"direct3d11", SDL_RENDERER_ACCELERATED, nullptr, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Name) + " " + (C.Rasteriser ? C.Rasteriser : "(no name)"));
    SDL_RendererInfo Info{};
    Info.name = C.Name;
    Info.flags = C.Flags;
    EXPECT_EQ(RendersOnGpu(Info, C.Rasteriser), C.Kept);
  }
}

// The same choice of a real renderer: SDL's own software renderer, which the invisible drivers offer, is given back
// and the window's surface takes the frames.
TEST(Presentation, SDLsSoftwareRendererIsGivenBackForTheWindowSurface) {
  TApplication App;
  App.Initialize();
  SDL_Window* Window = SDL_CreateWindow("renderer", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
  ASSERT_NE(Window, nullptr) << SDL_GetError();
  SDL_Renderer* Renderer = SDL_CreateRenderer(Window, -1, 0);
  ASSERT_NE(Renderer, nullptr) << SDL_GetError();
  EXPECT_EQ(ChooseForRenderer(Window, Renderer), nullptr);
  EXPECT_EQ(SDL_GetRenderer(Window), nullptr) << "the renderer was not given back";
  EXPECT_NE(SDL_GetWindowSurface(Window), nullptr) << SDL_GetError();
  SDL_DestroyWindow(Window);
}

}  // namespace

namespace {

// A picture of W x H whose every pixel has a colour of its own.
SDL_Surface* Numbered(int W, int H) {
  SDL_Surface* S = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGB888);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X)
      static_cast<Uint32*>(S->pixels)[Y * S->pitch / 4 + X] = SDL_MapRGB(S->format, 40 + X, 80 + Y, 200);
  return S;
}

Uint32 At(SDL_Surface* S, int X, int Y) {
  Uint8 R, G, B;
  SDL_GetRGB(static_cast<Uint32*>(S->pixels)[Y * S->pitch / 4 + X], S->format, &R, &G, &B);
  return static_cast<Uint32>(R) << 16 | static_cast<Uint32>(G) << 8 | B;
}

// Whatever size the window has, the client area is shown at the largest whole factor that fits, each pixel a square
// of that side, centred on black; the form's colour lies only where the picture leaves the client area uncovered.
TEST(Presentation, AnyWindowSizeShowsTheClientAreaWholeFactorCentredOnBlack) {
  const struct {
    int Scale;           // the application's scale
    int ResizeW, ResizeH;  // the window's size as the window system changes it, 0 for none
    int Factor, Left, Top;
  } Cases[] = {{1, 0, 0, 1, 0, 0}, {3, 0, 0, 3, 0, 0}, {1, 200, 120, 3, 52, 12}, {2, 100, 333, 3, 2, 118}};
  unsetenv("PELLIMORE_PRESENTATION");
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << "scale " << C.Scale << ", window " << C.ResizeW << " x " << C.ResizeH);
    TApplication App;
    App.Scale = C.Scale;
    App.Initialize();
    TBareForm* Form = nullptr;
    App.CreateForm(Form);
    Form->SetClientWidth(32);
    Form->SetClientHeight(32);
    Form->Color = RGB(0, 0, 255);
    Form->Show();
    ASSERT_STREQ(Form->Presentation(), "surface");
    if (C.ResizeW) {
      SDL_SetWindowSize(Form->Handle(), C.ResizeW, C.ResizeH);
      Form->RepaintControls();
    }
    SDL_Surface* Picture = Numbered(30, 32);
    // The picture moved two pixels right of the client area's corner, as the screen shake moves it.
    Form->PresentControl(Picture, 2, 0);
    SDL_Surface* Screen = SDL_GetWindowSurface(Form->Handle());
    ASSERT_NE(Screen, nullptr);
    const int F = C.Factor;
    for (int Y = 0; Y < Screen->h; ++Y)
      for (int X = 0; X < Screen->w; ++X) {
        const int PX = (X - C.Left) / F, PY = (Y - C.Top) / F;
        const bool Inside = X >= C.Left && Y >= C.Top && PX < 32 && PY < 32;
        const Uint32 Want = !Inside ? 0 : PX < 2 ? 0x0000FF : (40 + PX - 2) << 16 | (80 + PY) << 8 | 200;
        ASSERT_EQ(At(Screen, X, Y), Want) << "at " << X << "," << Y;
      }
    SDL_FreeSurface(Picture);
  }
}

// A picture that covers the whole client area is shown as it is; when the shake moves it off its place and back, the
// form's colour fills what it leaves, every time, and nothing of an earlier frame stays on the screen.
TEST(Presentation, APictureThatCoversTheClientAreaAndThenMovesLeavesNothingOfEarlierFrames) {
  unsetenv("PELLIMORE_PRESENTATION");
  TApplication App;
  App.Scale = 2;
  App.Initialize();
  TBareForm* Form = nullptr;
  App.CreateForm(Form);
  Form->SetClientWidth(16);
  Form->SetClientHeight(16);
  Form->Color = RGB(0, 0, 255);
  Form->Show();
  ASSERT_STREQ(Form->Presentation(), "surface");
  SDL_Surface* Picture = Numbered(16, 16);
  ASSERT_NE(Picture, nullptr) << SDL_GetError();
  // Where the picture's top-left corner lies, frame after frame; the picture is drawn anew with a colour of its own
  // for each frame, as the game draws each tick.
  const int Places[][2] = {{0, 0}, {3, 0}, {0, 0}, {3, 0}, {0, 2}, {0, 0}};
  for (int Frame = 0; Frame < static_cast<int>(std::size(Places)); ++Frame) {
    const int PlaceX = Places[Frame][0], PlaceY = Places[Frame][1];
    SCOPED_TRACE(testing::Message() << "frame " << Frame << " at " << PlaceX << "," << PlaceY);
    for (int Y = 0; Y < 16; ++Y)
      for (int X = 0; X < 16; ++X)
        static_cast<Uint32*>(Picture->pixels)[Y * Picture->pitch / 4 + X] =
            SDL_MapRGB(Picture->format, 40 + X, 80 + Y, 100 + Frame);
    Form->PresentControl(Picture, PlaceX, PlaceY);
    SDL_Surface* Screen = SDL_GetWindowSurface(Form->Handle());
    ASSERT_NE(Screen, nullptr);
    ASSERT_EQ(Screen->w, 32);
    for (int Y = 0; Y < Screen->h; ++Y)
      for (int X = 0; X < Screen->w; ++X) {
        const int PX = X / 2 - PlaceX, PY = Y / 2 - PlaceY;
        const Uint32 Want = PX < 0 || PY < 0 ? 0x0000FF : static_cast<Uint32>(40 + PX) << 16 | (80 + PY) << 8 |
                                                             (100 + Frame);
        ASSERT_EQ(At(Screen, X, Y), Want) << "at " << X << "," << Y;
      }
  }
  SDL_FreeSurface(Picture);
}

// Paints the columns [From, To) of Picture in one colour of its own.
void PaintColumns(SDL_Surface* Picture, int From, int To, Uint32 RGBValue) {
  for (int Y = 0; Y < Picture->h; ++Y)
    for (int X = From; X < To; ++X)
      static_cast<Uint32*>(Picture->pixels)[Y * Picture->pitch / 4 + X] =
          SDL_MapRGB(Picture->format, RGBValue >> 16, (RGBValue >> 8) & 0xFF, RGBValue & 0xFF);
}

// At a factor of 1 the picture that fills the window is drawn straight into it between frames, and stays a picture of
// its own: what was drawn into it earlier and not drawn over stays in it, frame after frame; moved off its place it
// is shown there with the form's colour beside it; the window resized, it is shown enlarged with all that was drawn;
// and with the form gone it holds the last frame's pixels in memory of its own (ASan sees the rest).
TEST(Presentation, AtFactorOneThePictureKeepsWhatWasDrawnIntoItAcrossFramesMovesAndResizes) {
  unsetenv("PELLIMORE_PRESENTATION");
  const Uint32 A = 0x102030, B = 0x405060, C = 0x708090, D = 0xA0B0C0;
  // Each frame: the columns painted anew (To 0: none) and their colour, where the picture is shown, the window's
  // width after it (0: as it was), and what each of the picture's 16 columns should show then.
  const struct {
    int From, To;
    Uint32 Color;
    int X, Y, Resize;
    Uint32 Columns[16];
  } Frames[] = {
      {0, 16, A, 0, 0, 0, {A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A}},
      {0, 8, B, 0, 0, 0, {B, B, B, B, B, B, B, B, A, A, A, A, A, A, A, A}},
      {0, 0, 0, 0, 0, 0, {B, B, B, B, B, B, B, B, A, A, A, A, A, A, A, A}},
      {12, 16, C, 3, 0, 0, {B, B, B, B, B, B, B, B, A, A, A, A, C, C, C, C}},
      {8, 10, D, 0, 0, 0, {B, B, B, B, B, B, B, B, D, D, A, A, C, C, C, C}},
      {0, 2, C, 0, 0, 32, {C, C, B, B, B, B, B, B, D, D, A, A, C, C, C, C}},
      {2, 4, A, 0, 0, 0, {C, C, A, A, B, B, B, B, D, D, A, A, C, C, C, C}},
  };
  TApplication App;
  App.Scale = 1;
  App.Initialize();
  auto* Form = new TBareForm(&App);
  Form->SetClientWidth(16);
  Form->SetClientHeight(16);
  Form->Color = RGB(0, 0, 255);
  Form->Show();
  ASSERT_STREQ(Form->Presentation(), "surface");
  SDL_Surface* Picture = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGB888);
  ASSERT_NE(Picture, nullptr) << SDL_GetError();
  int Factor = 1;
  for (int F = 0; F < static_cast<int>(std::size(Frames)); ++F) {
    const auto& Step = Frames[F];
    SCOPED_TRACE(testing::Message() << "frame " << F);
    PaintColumns(Picture, Step.From, Step.To, Step.Color);
    if (Step.Resize) {
      SDL_SetWindowSize(Form->Handle(), Step.Resize, Step.Resize);
      Form->RepaintControls();
      Factor = Step.Resize / 16;
    }
    Form->PresentControl(Picture, Step.X, Step.Y);
    SDL_Surface* Screen = SDL_GetWindowSurface(Form->Handle());
    ASSERT_NE(Screen, nullptr);
    ASSERT_EQ(Screen->w, 16 * Factor);
    for (int Y = 0; Y < Screen->h; ++Y)
      for (int X = 0; X < Screen->w; ++X) {
        const int PX = X / Factor - Step.X, PY = Y / Factor - Step.Y;
        const Uint32 Want = PX < 0 || PY < 0 ? 0x0000FF : Step.Columns[PX];
        ASSERT_EQ(At(Screen, X, Y), Want) << "on the screen at " << X << "," << Y;
      }
    for (int Y = 0; Y < 16; ++Y)
      for (int X = 0; X < 16; ++X)
        ASSERT_EQ(At(Picture, X, Y), Step.Columns[X]) << "in the picture at " << X << "," << Y;
  }
  // Back to a factor of 1 and lent again; then the form goes, and the picture keeps the last frame.
  SDL_SetWindowSize(Form->Handle(), 16, 16);
  Form->RepaintControls();
  Form->PresentControl(Picture, 0, 0);
  PaintColumns(Picture, 14, 16, D);
  Form->PresentControl(Picture, 0, 0);
  delete Form;
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 16; ++X)
      ASSERT_EQ(At(Picture, X, Y), X >= 14 ? D : Frames[std::size(Frames) - 1].Columns[X]) << "at " << X << "," << Y;
  SDL_FreeSurface(Picture);
}

// A picture given up by its owner while the window holds it (a drawing surface made anew) is let go of when another
// picture comes, which is shown whole.
TEST(Presentation, APictureFreedWhileShownGivesWayToTheNextOne) {
  unsetenv("PELLIMORE_PRESENTATION");
  TApplication App;
  App.Scale = 1;
  App.Initialize();
  TBareForm* Form = nullptr;
  App.CreateForm(Form);
  Form->SetClientWidth(16);
  Form->SetClientHeight(16);
  Form->Show();
  SDL_Surface* First = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGB888);
  ASSERT_NE(First, nullptr);
  PaintColumns(First, 0, 16, 0x112233);
  Form->PresentControl(First, 0, 0);
  Form->PresentControl(First, 0, 0);
  SDL_FreeSurface(First);
  SDL_Surface* Second = Numbered(16, 16);
  for (int Frame = 0; Frame < 2; ++Frame) {
    Form->PresentControl(Second, 0, 0);
    SDL_Surface* Screen = SDL_GetWindowSurface(Form->Handle());
    ASSERT_NE(Screen, nullptr);
    for (int Y = 0; Y < 16; ++Y)
      for (int X = 0; X < 16; ++X)
        ASSERT_EQ(At(Screen, X, Y), static_cast<Uint32>(40 + X) << 16 | (80 + Y) << 8 | 200) << "at " << X << "," << Y;
  }
  SDL_FreeSurface(Second);
}

}  // namespace
