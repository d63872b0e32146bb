// A private X server for a test (Xvfb on a display number it picks itself), with SDL's video driver set to X11 meanwhile.
// It keeps its state (the root window's resources) when its last client leaves, as a desktop's server does.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

class TPrivateX {
public:
  explicit TPrivateX(const char* Screen = "640x480x24") {
    int Pipe[2];
    if (pipe(Pipe) != 0) return;
    FServer = fork();
    if (FServer == 0) {
      close(Pipe[0]);
      const std::string Fd = std::to_string(Pipe[1]);
      std::freopen("/dev/null", "w", stderr);
      execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0", Screen,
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
  TPrivateX(const TPrivateX&) = delete;
  TPrivateX& operator=(const TPrivateX&) = delete;
  bool Up() const { return !FDisplay.empty(); }
  const std::string& Name() const { return FDisplay; }

private:
  pid_t FServer = -1;
  std::string FDisplay;
};
