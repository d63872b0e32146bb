// The compositor's end, met by a library of the game's process on a Wayland connection of its own (GTK's, where
// libdecor's GTK plugin frames the windows) in any of the ways GDK meets it before it ends the program itself, ends
// the game first, with its own line and exit code 1.
#include "Desktop.h"

#include "stub_compositor.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How the other connection meets the end: a request flushed to it, a read of it, and a dispatch of what it already
// had while its poll says it hung up (GDK then says "Lost connection to Wayland compositor." and ends the program).
enum TMeeting { mtFlush, mtRead, mtDispatchAfterHangUp };

struct TMeetingCase {
  const char* Name;
  TMeeting Meeting;
};

void PrintTo(const TMeetingCase& Case, std::ostream* Out) { *Out << Case.Name; }

// In a process of its own, so that the compositor can end as a real one does, every connection closed at once.
pid_t StartCompositor(std::string& RuntimeDir) {
  int Told[2];
  if (pipe(Told) != 0) return -1;
  const pid_t Compositor = fork();
  if (Compositor == 0) {
    close(Told[0]);
    TStubCompositor Stub;
    const std::string Line = Stub.Up() ? std::string(std::getenv("XDG_RUNTIME_DIR")) + "\n" : "\n";
    if (write(Told[1], Line.data(), Line.size()) != static_cast<ssize_t>(Line.size())) _exit(2);
    for (;;) pause();
  }
  close(Told[1]);
  char C;
  while (Compositor > 0 && read(Told[0], &C, 1) == 1 && C != '\n') RuntimeDir += C;
  close(Told[0]);
  return Compositor;
}

// Ends the process with exit code 0 where the meeting did not end the game, with others where the test could not be
// set up.
[[noreturn]] void MeetTheEnd(TMeeting Meeting) {
  std::string RuntimeDir;
  const pid_t Compositor = StartCompositor(RuntimeDir);
  if (Compositor <= 0 || RuntimeDir.empty()) _exit(3);
  setenv("XDG_RUNTIME_DIR", RuntimeDir.c_str(), 1);
  setenv("WAYLAND_DISPLAY", "wayland-stub", 1);
  setenv("SDL_VIDEODRIVER", "wayland", 1);
  setenv("SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR", "0", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) _exit(4);
  SDL_Window* Window = SDL_CreateWindow("loss", 0, 0, 64, 48, 0);
  if (!Window) _exit(5);
  WatchDisplayOf(Window);
  wl_display* Other = wl_display_connect(nullptr);
  if (!Other || wl_display_roundtrip(Other) < 0) _exit(6);
  kill(Compositor, SIGKILL);
  waitpid(Compositor, nullptr, 0);
  pollfd Socket{wl_display_get_fd(Other), POLLIN, 0};
  if (poll(&Socket, 1, 5000) != 1 || !(Socket.revents & POLLHUP)) _exit(7);
  switch (Meeting) {
    case mtFlush:
      wl_display_sync(Other);
      wl_display_flush(Other);
      break;
    case mtRead:
      if (wl_display_prepare_read(Other) != 0) _exit(8);
      wl_display_read_events(Other);
      break;
    case mtDispatchAfterHangUp:
      wl_display_dispatch_pending(Other);
      break;
  }
  _exit(0);
}

class TWaylandLoss : public ::testing::TestWithParam<TMeetingCase> {};

// SDL's Wayland driver loads Mesa's EGL, whose memory shows at the end under no name a suppression could use: the
// game's process ends without the leak check, as the real-window cases on Wayland run it.
TEST_P(TWaylandLoss, AnotherConnectionMeetingTheCompositorsEndEndsTheGameWithItsOwnLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(MeetTheEnd(GetParam().Meeting), ::testing::ExitedWithCode(1),
              "pellimore: the display went away \\(the Wayland compositor closed the connection");
}

INSTANTIATE_TEST_SUITE_P(Meetings, TWaylandLoss,
                         ::testing::Values(TMeetingCase{"Flush", mtFlush}, TMeetingCase{"Read", mtRead},
                                           TMeetingCase{"DispatchAfterHangUp", mtDispatchAfterHangUp}),
                         [](const ::testing::TestParamInfo<TMeetingCase>& Info) { return Info.param.Name; });

}  // namespace
