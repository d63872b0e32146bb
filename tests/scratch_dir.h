// A test's scratch folder that never outlives the process that made it: removed by its destructor, and otherwise by
// a watcher once the process has ended without running it (_exit, a signal, a death test's child, a timeout's kill).
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

class TScratchDir {
public:
  // Prefix is the folder's path up to the six characters mkdtemp chooses, e.g. "/tmp/pellimore-fonts-".
  explicit TScratchDir(const std::string& Prefix) {
    std::string Template = Prefix + "XXXXXX";
    if (!mkdtemp(Template.data())) return;
    FPath = Template;
    WatchForTheEnd();
  }
  ~TScratchDir() {
    if (FPath.empty()) return;
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
    if (FAlive >= 0) close(FAlive);
  }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  // Empty when the folder could not be made.
  const std::string& Path() const { return FPath; }

private:
  // The watcher reads a pipe whose only writer is this process (and the children it forks, which end with it): the
  // read sees the end of the pipe once they are all gone, however they went. It runs in a session of its own, not a
  // child of this process, so that a signal to the tests' group or a test that looks for its own children misses it.
  // The fork may happen while other threads run: the child calls only what is safe there until it becomes a shell.
  void WatchForTheEnd() {
    int Alive[2];
    if (pipe2(Alive, O_CLOEXEC) != 0) return;
    const char* const Argv[] = {"sh", "-c", "read -r _; rm -rf -- \"$0\"", FPath.c_str(), nullptr};
    const pid_t Middle = fork();
    if (Middle == 0) {
      setsid();
      if (fork() == 0) {
        const int Null = open("/dev/null", O_RDWR);
        if (dup2(Alive[0], 0) < 0 || Null < 0 || dup2(Null, 1) < 0 || dup2(Null, 2) < 0) _exit(1);
        close_range(3, ~0U, 0);
        execv("/bin/sh", const_cast<char* const*>(Argv));
      }
      _exit(0);
    }
    close(Alive[0]);
    if (Middle < 0) {
      close(Alive[1]);
      return;
    }
    int Status = 0;
    while (waitpid(Middle, &Status, 0) < 0 && errno == EINTR) {
    }
    FAlive = Alive[1];
  }

  std::string FPath;
  int FAlive = -1;  // the pipe's end that this process holds open for as long as it lives
};
