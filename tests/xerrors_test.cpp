// X protocol errors on a real X server (a private Xvfb): said once for each kind on standard error, and survived.
#include "XErrors.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
// Last: Xlib's macros (None, Bool, ...) would clash with names of the headers above.
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A private X server for the test, on a display number it picks itself; the SDL video driver set to X11 meanwhile.
class TPrivateX {
public:
  TPrivateX() {
    int Pipe[2];
    if (pipe(Pipe) != 0) return;
    FServer = fork();
    if (FServer == 0) {
      close(Pipe[0]);
      const std::string Fd = std::to_string(Pipe[1]);
      std::freopen("/dev/null", "w", stderr);
      execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(Pipe[1]);
    // To the end of the line: Xvfb may write the number and its newline apart, and a pipe closed in between ends it
    // with SIGPIPE.
    std::string Number;
    char C;
    while (FServer > 0 && read(Pipe[0], &C, 1) == 1 && C != '\n') Number += C;
    close(Pipe[0]);
    if (Number.empty()) return;
    FDisplay = ":" + std::to_string(std::strtol(Number.c_str(), nullptr, 10));
    setenv("DISPLAY", FDisplay.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  ~TPrivateX() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (FServer > 0) {
      kill(FServer, SIGTERM);
      waitpid(FServer, nullptr, 0);
    }
  }
  bool Up() const { return !FDisplay.empty(); }

private:
  pid_t FServer = -1;
  std::string FDisplay;
};

int Count(const std::string& Text, const std::string& Part) {
  int N = 0;
  for (std::size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++N;
  return N;
}

}  // namespace

TEST(XErrors, EachKindIsSaidOnceAndTheProgramGoesOn) {
  TPrivateX Server;
  if (!Server.Up()) GTEST_SKIP() << "no Xvfb to run the test on";
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  CatchXErrors();
  SDL_Window* Window = SDL_CreateWindow("x errors", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
  ASSERT_NE(Window, nullptr) << SDL_GetError();
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(Window, &Info)) << SDL_GetError();
  Display* Connection = Info.info.x11.display;
  // Ids that no client was given: three maps of them and two geometry queries are two kinds of error.
  const ::Window Missing = 0x7FFFFF0;
  testing::internal::CaptureStderr();
  for (int I = 0; I < 3; ++I) XMapWindow(Connection, Missing + I);
  XSync(Connection, False);
  ::Window Root;
  int X, Y;
  unsigned W, H, Border, Depth;
  for (int I = 0; I < 2; ++I) XGetGeometry(Connection, Missing + I, &Root, &X, &Y, &W, &H, &Border, &Depth);
  XSync(Connection, False);
  const std::string Said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Count(Said, "\n"), 2) << Said;
  EXPECT_EQ(Count(Said, "pellimore: X error BadWindow (invalid Window parameter) in X_MapWindow"), 1) << Said;
  EXPECT_EQ(Count(Said, "pellimore: X error BadDrawable (invalid Pixmap or Window parameter) in X_GetGeometry"), 1)
      << Said;
  // Still connected: the window can be shown.
  SDL_ShowWindow(Window);
  EXPECT_TRUE(SDL_GetWindowFlags(Window) & SDL_WINDOW_SHOWN);
  SDL_DestroyWindow(Window);
  SDL_Quit();
}
