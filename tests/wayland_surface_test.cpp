// The game's own Wayland buffers against a compositor that holds every buffer it is shown: none is drawn into or
// shown again while held, no more than three are made, frames are left out meanwhile, and once the compositor lets
// go the next frame shows the game's picture. Off Wayland the chooser finds none of them and goes on to the next path.
#include "GameFixture.h"
#include "WaylandSurface.h"
#include "linux/Sdl226Guards.h"
#include "private_x.h"
#include "stub_compositor.h"
#include "wayland_window.h"

#include <SDL.h>
#include <gtest/gtest-spi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace {

// The game on SDL's Wayland driver, its frames in buffers of its own, for as long as it lives. The stub has no shell,
// and libdecor's title bars need one: SDL is asked to do without them.
class TOnWayland {
public:
  TOnWayland() {
    for (const auto& [Name, Value] : Settings) {
      if (const char* Old = std::getenv(Name)) FOld[Name] = Old;
      setenv(Name, Value, 1);
    }
  }
  ~TOnWayland() {
    for (const auto& [Name, Value] : Settings)
      if (FOld.count(Name))
        setenv(Name, FOld[Name].c_str(), 1);
      else
        unsetenv(Name);
  }
  TOnWayland(const TOnWayland&) = delete;
  TOnWayland& operator=(const TOnWayland&) = delete;

private:
  static constexpr std::pair<const char*, const char*> Settings[] = {
      {"SDL_VIDEODRIVER", "wayland"}, {"PELLIMORE_PRESENTATION", "shm"}, {"SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR", "0"}};
  std::map<std::string, std::string> FOld;
};

std::string Joined(const std::map<std::string, int>& Faults) {
  std::string Text;
  for (const auto& [Fault, Times] : Faults) Text += Fault + " (" + std::to_string(Times) + " times)\n";
  return Text;
}

void ShowFramesToACompositorThatHoldsThem() {
  TStubCompositor Stub;
  ASSERT_TRUE(Stub.Up()) << "no compositor of the test's own";
  TOnWayland Wayland;
  TGame Game;
  ASSERT_FALSE(Application->Terminated()) << "the game did not start on the tests' compositor";
  ASSERT_NE(Form1->Handle(), nullptr);
  ASSERT_STREQ(Form1->Presentation(), "shm");
  ASSERT_TRUE(OnWayland(Form1->Handle()));
  const std::uint32_t Window = WaylandSurfaceId(Form1->Handle());
  // What the compositor has seen of all the game sent it.
  const auto Seen = [&Stub] {
    EXPECT_TRUE(WaitForCompositor(Form1->Handle())) << "the connection to the compositor failed";
    return Stub.Record();
  };

  // Play, so that every frame differs from the one before; the compositor takes each frame in before the next is
  // drawn, so that what the next one does to a buffer it holds shows.
  ClearBoard();
  GameState = gsPlaying;
  Energy = 100000;
  SpeedCheck = false;
  const auto Play = [&Seen](int Ticks) {
    for (int I = 0; I < Ticks; ++I) {
      Tick();
      Application->ProcessMessages();
      Seen();
    }
  };
  constexpr int Frames = 12;
  Play(Frames);
  const TStubCompositor::TRecord Held = Seen();
  EXPECT_EQ(Joined(Held.Faults), "");
  EXPECT_GE(Held.BuffersMade, 1);
  EXPECT_LE(Held.BuffersMade, 3) << "more buffers than a compositor that shows one and composes the next needs";
  const int Shown = Held.Shown.count(Window) ? Held.Shown.at(Window) : 0;
  EXPECT_GE(Shown, 1) << "no frame reached the compositor";
  EXPECT_LE(Shown, Held.BuffersMade) << "a buffer was shown twice";
  EXPECT_LT(Shown, Frames) << "no frame was left out while the compositor held every buffer";

  // Let go of them all: the next frame is shown, in one of the same buffers, and it is the game's picture.
  Stub.ReleaseAll();
  Seen();
  Play(1);
  const TStubCompositor::TRecord Released = Seen();
  EXPECT_EQ(Joined(Released.Faults), "");
  EXPECT_EQ(Released.BuffersMade, Held.BuffersMade) << "a buffer let go was not taken again";
  ASSERT_EQ(Released.Shown.count(Window), 1u);
  EXPECT_EQ(Released.Shown.at(Window), Shown + 1) << "the frame after the release was not shown";
  const TStubCompositor::TPicture& Last = Released.LastShown.at(Window);
  TDirectDrawSurface& Picture = Game.Surface();
  ASSERT_EQ(Last.Width, Picture.Width());
  ASSERT_EQ(Last.Height, Picture.Height());
  int Differ = 0;
  for (int Y = 0; Y < Last.Height; ++Y)
    for (int X = 0; X < Last.Width; ++X)
      if ((Last.Pixel(X, Y) & 0xFFFFFF) != (Picture.Pixel(X, Y) & 0xFFFFFF) && ++Differ <= 3)
        ADD_FAILURE() << "pixel " << X << "," << Y << " shows " << std::hex << Last.Pixel(X, Y) << ", the game drew "
                      << Picture.Pixel(X, Y);
  EXPECT_EQ(Differ, 0);
}

// The compositor tiles the window, floats it again (at the size it remembers, then leaving the size to the window),
// and makes it full screen and back: each frame after a configure is a buffer of the size the configure gives, or of
// the window's own where the window floats. SDL 2.26 took the tile's size for the window's own and went on drawing
// it in the floating frame. SDL 3 (under sdl2-compat) keeps a window of fixed size at its own size in a tile too.
void FollowEveryConfigure() {
  TStubCompositor Stub;
  ASSERT_TRUE(Stub.Up()) << "no compositor of the test's own";
  TOnWayland Wayland;
  TGame Game;
  ASSERT_FALSE(Application->Terminated()) << "the game did not start on the tests' compositor";
  ASSERT_STREQ(Form1->Presentation(), "shm");
  const std::uint32_t Window = WaylandSurfaceId(Form1->Handle());
  ClearBoard();
  GameState = gsPlaying;
  Energy = 100000;
  SpeedCheck = false;
  // The size of the last buffer shown a few frames after the configure, every buffer let go of meanwhile.
  const auto ShownAfter = [&](int Width, int Height, std::vector<std::uint32_t> States) {
    Stub.Configure(Width, Height, std::move(States));
    for (int I = 0; I < 4; ++I) {
      EXPECT_TRUE(WaitForCompositor(Form1->Handle()));
      Stub.ReleaseAll();
      Application->ProcessMessages();
      Tick();
    }
    EXPECT_TRUE(WaitForCompositor(Form1->Handle()));
    const TStubCompositor::TRecord Seen = Stub.Record();
    const auto Last = Seen.LastShown.find(Window);
    return Last == Seen.LastShown.end() ? std::pair(0, 0) : std::pair(Last->second.Width, Last->second.Height);
  };
  constexpr std::uint32_t Fullscreen = 2, TiledLeft = 5, TiledRight = 6, TiledTop = 7, TiledBottom = 8;
  const std::vector<std::uint32_t> Tiled{TiledLeft, TiledRight, TiledTop, TiledBottom};
  const std::pair<int, int> Tile = RunningSdl() < Sdl3Underneath ? std::pair(1280, 800) : std::pair(320, 320);
  EXPECT_EQ(ShownAfter(1280, 800, Tiled), Tile) << "tiled";
  EXPECT_EQ(ShownAfter(320, 320, {}), std::pair(320, 320)) << "floating again at the size the compositor remembers";
  EXPECT_EQ(ShownAfter(1280, 800, Tiled), Tile) << "tiled again";
  EXPECT_EQ(ShownAfter(0, 0, {}), std::pair(320, 320)) << "floating, the size left to the window";
  EXPECT_EQ(ShownAfter(1024, 768, {Fullscreen}), std::pair(1024, 768)) << "full screen";
  EXPECT_EQ(ShownAfter(0, 0, {}), std::pair(320, 320)) << "floating after full screen";
  EXPECT_EQ(ShownAfter(1280, 800, Tiled), Tile) << "tiled before full screen";
  EXPECT_EQ(ShownAfter(1024, 768, {Fullscreen}), std::pair(1024, 768)) << "full screen from the tile";
  EXPECT_EQ(ShownAfter(320, 320, {}), std::pair(320, 320)) << "floating after the tile's full screen";
}

// An output scale and what the window gets there: its size in points, its buffer in pixels, the picture's factor.
struct TScaleCase {
  const char* Name;
  double Scale;
  int Points, Pixels, Factor;
};
TScaleCase ScaleCase{};

// At a fractional scale the window is fitted so that its buffer holds the picture a whole number of times, the number
// nearest the scale, in the fewest points that are whole pixels; the picture is the game's, each pixel a block of
// that many, with what is left over (a pixel or two) black around it. A whole scale leaves the window at its size.
void FitTheWindowToTheScale() {
  TStubCompositor Stub({.Scale = ScaleCase.Scale});
  ASSERT_TRUE(Stub.Up()) << "no compositor of the test's own";
  TOnWayland Wayland;
  TGame Game;
  ASSERT_FALSE(Application->Terminated()) << "the game did not start on the tests' compositor";
  ASSERT_STREQ(Form1->Presentation(), "shm");
  const std::uint32_t Window = WaylandSurfaceId(Form1->Handle());
  for (int I = 0; I < 4; ++I) {
    EXPECT_TRUE(WaitForCompositor(Form1->Handle()));
    Stub.ReleaseAll();
    Application->ProcessMessages();
    Tick();
  }
  EXPECT_TRUE(WaitForCompositor(Form1->Handle()));
  int Width = 0, Height = 0;
  SDL_GetWindowSize(Form1->Handle(), &Width, &Height);
  EXPECT_EQ(std::pair(Width, Height), std::pair(ScaleCase.Points, ScaleCase.Points)) << "the window's points";
  const TStubCompositor::TRecord Seen = Stub.Record();
  ASSERT_EQ(Seen.LastShown.count(Window), 1u) << "no frame reached the compositor";
  const TStubCompositor::TPicture& Last = Seen.LastShown.at(Window);
  ASSERT_EQ(std::pair(Last.Width, Last.Height), std::pair(ScaleCase.Pixels, ScaleCase.Pixels)) << "the buffer";
  TDirectDrawSurface& Picture = Game.Surface();
  const int F = ScaleCase.Factor, Side = (ScaleCase.Pixels - F * Picture.Width()) / 2;
  int Differ = 0;
  for (int Y = 0; Y < Last.Height; ++Y)
    for (int X = 0; X < Last.Width; ++X) {
      const int PX = (X - Side) / F, PY = (Y - Side) / F;
      const bool In = X >= Side && Y >= Side && PX < Picture.Width() && PY < Picture.Height();
      const std::uint32_t Want = In ? Picture.Pixel(PX, PY) & 0xFFFFFF : 0;
      if ((Last.Pixel(X, Y) & 0xFFFFFF) != Want && ++Differ <= 3)
        ADD_FAILURE() << "pixel " << X << "," << Y << " shows " << std::hex << Last.Pixel(X, Y) << ", not " << Want;
    }
  EXPECT_EQ(Differ, 0);
}

// Runs Checks and ends the process without the leak check at exit; what the checks found is said on standard error.
[[noreturn]] void CheckAndEnd(void (*Checks)()) {
  ::testing::TestPartResultArray Found;
  {
    ::testing::ScopedFakeTestPartResultReporter Reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &Found);
    Checks();
  }
  bool Failed = false;
  for (int I = 0; I < Found.size(); ++I) {
    const ::testing::TestPartResult& R = Found.GetTestPartResult(I);
    if (!R.failed()) continue;
    Failed = true;
    std::fprintf(stderr, "%s:%d: %s\n", R.file_name() ? R.file_name() : "", R.line_number(), R.message());
  }
  std::fflush(stderr);
  std::_Exit(Failed ? 1 : 0);
}

// In a process of the test binary's own: SDL's Wayland driver loads Mesa's EGL for every window and unloads it at the
// end, and what Mesa keeps shows then under no name that a suppression could use, beside a few bytes SDL 2.26 itself
// leaves behind on this driver (the real-window cases on Wayland leave out the leak check at exit for the same reason).
TEST(WaylandBuffers, AFixedSizeWindowsBuffersFollowEveryConfigureAndFloatAtItsOwnSize) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckAndEnd(FollowEveryConfigure), ::testing::ExitedWithCode(0), "");
}

TEST(WaylandBuffers, ACompositorHoldingEveryBufferIsNeverDrawnOnAndFramesAreLeftOutUntilItLetsGo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckAndEnd(ShowFramesToACompositorThatHoldsThem), ::testing::ExitedWithCode(0), "");
}

}  // namespace

class TWaylandScale : public ::testing::TestWithParam<TScaleCase> {};

TEST_P(TWaylandScale, TheWindowsPixelsHoldThePictureAWholeNumberOfTimes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScaleCase = GetParam();
  EXPECT_EXIT(CheckAndEnd(FitTheWindowToTheScale), ::testing::ExitedWithCode(0), "");
}

// 1.25 gives 1, the window 256 points of 320 pixels; 1.5 and 1.75 give 2, in 428 points of 642 pixels and 368 of 644
// (427 and 366 would be 640.5 pixels, which a compositor resamples); whole scales keep the window's 320 points.
INSTANTIATE_TEST_SUITE_P(Scales, TWaylandScale,
                         ::testing::Values(TScaleCase{"One", 1, 320, 320, 1},
                                           TScaleCase{"OneAndAQuarter", 1.25, 256, 320, 1},
                                           TScaleCase{"OneAndAHalf", 1.5, 428, 642, 2},
                                           TScaleCase{"OneAndThreeQuarters", 1.75, 368, 644, 2},
                                           TScaleCase{"Two", 2, 320, 640, 2}),
                         [](const ::testing::TestParamInfo<TScaleCase>& Info) { return Info.param.Name; });

TEST(WaylandSurface, NoneForAWindowOffWayland) {
  EXPECT_EQ(TWaylandSurface::Create(nullptr), nullptr);
  for (const bool OnX : {false, true}) {
    std::optional<TPrivateX> Server;
    if (OnX) {
      Server.emplace();
      if (!Server->Up()) continue;
    }
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* Window = SDL_CreateWindow("buffers", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
    ASSERT_NE(Window, nullptr) << SDL_GetError();
    EXPECT_EQ(TWaylandSurface::Create(Window), nullptr) << SDL_GetCurrentVideoDriver();
    SDL_DestroyWindow(Window);
    SDL_Quit();
  }
}
