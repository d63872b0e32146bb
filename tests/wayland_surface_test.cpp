// The game's own Wayland buffers against a compositor that holds every buffer it is shown: none is drawn into or
// shown again while held, no more than three are made, frames are left out meanwhile, and once the compositor lets
// go the next frame shows the game's picture. Off Wayland the chooser finds none of them and goes on to the next path.
#include "GameFixture.h"
#include "WaylandSurface.h"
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
TEST(WaylandBuffers, ACompositorHoldingEveryBufferIsNeverDrawnOnAndFramesAreLeftOutUntilItLetsGo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckAndEnd(ShowFramesToACompositorThatHoldsThem), ::testing::ExitedWithCode(0), "");
}

}  // namespace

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
