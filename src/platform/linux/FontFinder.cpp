// The font finder on Linux: fontconfig, in a process of the program's own forked at the start (or a child for each
// lookup where none was started), so that no lookup holds up the game and a fontconfig that crashes or hangs costs
// the text its system font, not the game its life.
#include "FontFinder.h"

#include "Classes.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <map>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// fontconfig is never given back (FcFini): other libraries (libdecor's title bars on Wayland) may still hold its
// objects at the end of the run, and each lookup in the program's own process frees the configuration it made.

// Whether the failure of fontconfig itself has been said: every later lookup fails the same way.
bool FontconfigFailureSaid = false;

// How long a lookup may take: fontconfig that finds no cache scans every font file, which on a machine with
// thousands of them takes seconds; what it scanned is kept in its cache for the next lookup.
constexpr int LookupLimitMs = 10000;

using TClock = std::chrono::steady_clock;

void SayFailure(const std::string& Family, const std::string& Why) {
  if (FontconfigFailureSaid) return;
  FontconfigFailureSaid = true;
  Say("fontconfig cannot look up the font \"" + Family + "\" (" + Why + "); the program's own font stands in");
}

// The file a configuration offers for a family name; empty when it offers none.
std::string Match(FcConfig* Config, const std::string& Family) {
  std::string File;
  FcPattern* Pattern = FcNameParse(reinterpret_cast<const FcChar8*>(Family.c_str()));
  if (Pattern && FcConfigSubstitute(Config, Pattern, FcMatchPattern)) {
    FcDefaultSubstitute(Pattern);
    FcResult Result;
    FcPattern* Match = FcFontMatch(Config, Pattern, &Result);
    FcChar8* Path = nullptr;
    if (Match && FcPatternGetString(Match, FC_FILE, 0, &Path) == FcResultMatch && Path)
      File = reinterpret_cast<const char*>(Path);
    if (Match) FcPatternDestroy(Match);
  }
  if (Pattern) FcPatternDestroy(Pattern);
  return File;
}

// A configuration of our own for one lookup, released at once: fontconfig's global one is never freed.
std::string LookUp(const std::string& Family) {
  FcConfig* Config = FcInitLoadConfigAndFonts();
  if (!Config) return "";
  const std::string File = Match(Config, Family);
  FcConfigDestroy(Config);
  return File;
}

// What a child that runs fontconfig does first: it dies with the program, even one killed outright: a child blocked
// in fontconfig (a configuration file that never reads to its end) would otherwise stay for good. fontconfig trusts
// its cache files, and one that is damaged sends it through wild pointers (SIGSEGV in FcFontMatch): in the child
// that costs the text its system font, not the game its life; no core file, and no handler of a sanitizer's or
// debugger's to report it as the program's own. A terminal's Ctrl+C or hangup, or a SIGTERM to the game's process
// group, reaches the child too: ending on it is the game's to do, and the child then goes with the game.
void BecomeLookupChild(pid_t Parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // Told apart from the game in a list of processes.
  prctl(PR_SET_NAME, "pellimore-fonts");
  // The program may have ended before that was asked.
  if (getppid() != Parent) _exit(1);
  const rlimit NoCore{0, 0};
  setrlimit(RLIMIT_CORE, &NoCore);
  for (const int Signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(Signal, SIG_DFL);
  for (const int Signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) std::signal(Signal, SIG_IGN);
}

// Sends all of Bytes; false when the other end has gone. A socket's end that has gone raises no SIGPIPE.
bool SendAll(int Fd, const std::string& Bytes) {
  std::size_t Done = 0;
  while (Done < Bytes.size()) {
    const ssize_t N = send(Fd, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Done += static_cast<std::size_t>(N);
  }
  return true;
}

std::string Crashed(int Status) { return std::string("it crashed: ") + strsignal(WTERMSIG(Status)); }

// Runs the lookup in a child process and reads its answer, a line: where no finder was started. Returns false when
// the child did not answer.
bool LookUpApart(const std::string& Family, std::string& File, std::string& Why) {
  int Ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Ends) != 0) {
    Why = std::string("no socket: ") + std::strerror(errno);
    return false;
  }
  const pid_t Parent = getpid();
  const pid_t Child = fork();
  if (Child < 0) {
    Why = std::string("no process: ") + std::strerror(errno);
    close(Ends[0]);
    close(Ends[1]);
    return false;
  }
  if (Child == 0) {
    close(Ends[0]);
    BecomeLookupChild(Parent);
    _exit(SendAll(Ends[1], LookUp(Family) + "\n") ? 0 : 1);
  }
  close(Ends[1]);
  std::string Answer;
  bool TimedOut = false;
  const auto Deadline = TClock::now() + std::chrono::milliseconds(LookupLimitMs);
  for (;;) {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
    if (Left <= 0) {
      TimedOut = true;
      break;
    }
    pollfd P{Ends[0], POLLIN, 0};
    const int Ready = poll(&P, 1, static_cast<int>(Left));
    if (Ready < 0 && errno == EINTR) continue;
    if (Ready <= 0) continue;
    char Buffer[512];
    const ssize_t N = read(Ends[0], Buffer, sizeof Buffer);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Answer.append(Buffer, static_cast<std::size_t>(N));
  }
  close(Ends[0]);
  if (TimedOut) kill(Child, SIGKILL);
  int Status = 0;
  pid_t Waited;
  while ((Waited = waitpid(Child, &Status, 0)) < 0 && errno == EINTR) {
  }
  if (TimedOut) {
    Why = "no answer in " + std::to_string(LookupLimitMs / 1000) + " s";
    return false;
  }
  // A whole line is a whole answer, even where the child's status cannot be had.
  const bool Whole = !Answer.empty() && Answer.back() == '\n';
  if (Waited == Child && WIFSIGNALED(Status)) {
    Why = Crashed(Status);
    return false;
  }
  if (!Whole || (Waited == Child && (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0))) {
    Why = "it gave no answer";
    return false;
  }
  Answer.pop_back();
  File = Answer;
  return true;
}

// The font finder's side: it reads fontconfig's configuration at once, so that the first question finds it read,
// and says so with a lone NUL; then it answers each family name (ended by a NUL) with the file fontconfig offers, or
// nothing, and a NUL, until the program closes its end.
[[noreturn]] void Serve(int Fd) {
  FcConfig* Config = FcInitLoadConfigAndFonts();
  if (!SendAll(Fd, std::string(1, '\0'))) _exit(0);
  std::string Family;
  char Buffer[256];
  for (;;) {
    const ssize_t N = read(Fd, Buffer, sizeof Buffer);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) _exit(0);
    for (ssize_t I = 0; I < N; ++I) {
      if (Buffer[I] != '\0') {
        Family += Buffer[I];
        continue;
      }
      if (!SendAll(Fd, (Config ? Match(Config, Family) : std::string()) + '\0')) _exit(0);
      Family.clear();
    }
  }
}

// The program's side of the font finder, and the answers of the run.
class TFinder {
public:
  ~TFinder() { Stop(); }

  void Start() {
    Stop();
    FStarted = true;
    int Ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Ends) != 0) {
      FFailure = std::string("no socket for the font finder: ") + std::strerror(errno);
      return;
    }
    const pid_t Parent = getpid();
    const pid_t Child = fork();
    if (Child < 0) {
      FFailure = std::string("no process for the font finder: ") + std::strerror(errno);
      close(Ends[0]);
      close(Ends[1]);
      return;
    }
    if (Child == 0) {
      close(Ends[0]);
      // Ten steps below the game's priority: where the game has one processor, fontconfig's start (milliseconds of
      // reading) takes little more than the time the game leaves, waiting for the display, instead of a fair share
      // of SDL's start beside it; still above the builds and other work at the lowest priority.
      errno = 0;
      if (nice(10) == -1 && errno != 0) _exit(1);
      BecomeLookupChild(Parent);
      Serve(Ends[1]);
    }
    close(Ends[1]);
    FPid = Child;
    FFd = Ends[0];
  }

  // Ends the finder at once, wherever it is (blocked in fontconfig too), and forgets what it said.
  void Stop() {
    End();
    FStarted = false;
    FFailure.clear();
    FAnswers.clear();
    FReady = false;
  }

  bool Started() const { return FStarted; }

  // Asks for a family unless it is answered or asked already.
  void Ask(const std::string& Family) {
    if (FAnswers.count(Family) || std::find(FAsked.begin(), FAsked.end(), Family) != FAsked.end()) return;
    if (FFd < 0) {
      Fail(Family, FFailure);
      return;
    }
    if (FAsked.empty()) FDeadline = TClock::now() + std::chrono::milliseconds(LookupLimitMs);
    FAsked.push_back(Family);
    if (!SendAll(FFd, Family + '\0')) Collect(0);
  }

  // The file found for Family, once the answer is in: empty where there is none.
  bool Answer(const std::string& Family, std::string& File) {
    Collect(0);
    const auto It = FAnswers.find(Family);
    if (It == FAnswers.end()) return false;
    File = It->second;
    return true;
  }

  // Waits for the answer for Family, for as long as the finder may take.
  std::string AwaitAnswer(const std::string& Family) {
    std::string File;
    while (!Answer(Family, File)) Collect(LookupLimitMs);
    return File;
  }

  // Waits up to Ms for the answer for Family, where the finder has read its configuration.
  bool Await(const std::string& Family, int Ms, std::string& File) {
    const auto Until = TClock::now() + std::chrono::milliseconds(Ms);
    while (!Answer(Family, File)) {
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Until - TClock::now()).count();
      if (!FReady || FFd < 0 || Left <= 0) return false;
      Collect(static_cast<int>(Left));
    }
    return true;
  }

private:
  // Reads what the finder has said, waiting up to Ms for something; a finder that crashed, closed its end or has
  // not answered in time fails what it was asked, and every later lookup.
  void Collect(int Ms) {
    if (FFd < 0 || FAsked.empty()) return;
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(FDeadline - TClock::now()).count();
    if (Left <= 0) {
      Broke("no answer in " + std::to_string(LookupLimitMs / 1000) + " s");
      return;
    }
    pollfd P{FFd, POLLIN, 0};
    const int Ready = poll(&P, 1, static_cast<int>(std::min<long long>(Ms, Left)));
    if (Ready <= 0) return;
    char Buffer[512];
    const ssize_t N = recv(FFd, Buffer, sizeof Buffer, MSG_DONTWAIT);
    if (N < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (N <= 0) {
      // It has closed its end, so it has ended or is ending; killed all the same, so that the wait cannot block.
      kill(FPid, SIGKILL);
      int Status = 0;
      pid_t Waited;
      while ((Waited = waitpid(FPid, &Status, 0)) < 0 && errno == EINTR) {
      }
      const bool Ended = Waited == FPid;
      FPid = -1;
      Broke(Ended && WIFSIGNALED(Status) ? Crashed(Status) : "it gave no answer");
      return;
    }
    for (ssize_t I = 0; I < N; ++I) {
      if (Buffer[I] != '\0') {
        FPartial += Buffer[I];
        continue;
      }
      if (!FReady) {
        FReady = true;
        continue;
      }
      FAnswers[FAsked.front()] = FPartial;
      FAsked.pop_front();
      FPartial.clear();
      FDeadline = TClock::now() + std::chrono::milliseconds(LookupLimitMs);
    }
  }

  // The finder cannot answer any more: what it was asked fails, said once, and so does everything asked later.
  void Broke(const std::string& Why) {
    const std::deque<std::string> Asked = std::move(FAsked);
    End();
    FFailure = Why;
    for (const std::string& Family : Asked) Fail(Family, Why);
  }

  void Fail(const std::string& Family, const std::string& Why) {
    SayFailure(Family, Why);
    FAnswers[Family] = "";
  }

  void End() {
    if (FFd >= 0) close(FFd);
    FFd = -1;
    if (FPid > 0) {
      kill(FPid, SIGKILL);
      while (waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    FPid = -1;
    FAsked.clear();
    FPartial.clear();
  }

  bool FStarted = false;
  pid_t FPid = -1;
  int FFd = -1;
  // Why every lookup fails at once: the finder did not start, crashed, or did not answer in time.
  std::string FFailure;
  // The families asked and not answered yet, oldest first; the finder answers in that order.
  std::deque<std::string> FAsked;
  // The answer read so far, before its NUL.
  std::string FPartial;
  // When the oldest question has gone unanswered too long.
  TClock::time_point FDeadline;
  // Each family's file, or empty where fontconfig has none or failed: a family is looked up once a run.
  std::map<std::string, std::string> FAnswers;
  // It has said that its configuration is read: it answers in milliseconds.
  bool FReady = false;
} Finder;

// The file for Family where no finder runs; empty when fontconfig has none, or fails.
std::string FindFileApart(const std::string& Family) {
  std::string File, Why;
  if (LookUpApart(Family, File, Why)) return File;
  SayFailure(Family, Why);
  return "";
}

}  // namespace

void StartFontFinder() { Finder.Start(); }

void StopFontFinder() { Finder.Stop(); }

bool LookUpFontFile(const std::string& Family, int WaitMs, std::string& File) {
  if (!Finder.Started()) {
    File = FindFileApart(Family);
    return true;
  }
  Finder.Ask(Family);
  return Finder.Await(Family, WaitMs, File);
}

bool FontFileAnswered(const std::string& Family, std::string& File) {
  if (!Finder.Started()) {
    File.clear();
    return true;
  }
  return Finder.Answer(Family, File);
}

std::string FontFileOf(const std::string& Family) {
  if (!Finder.Started()) return FindFileApart(Family);
  Finder.Ask(Family);
  return Finder.AwaitAnswer(Family);
}
