// The look at the Wayland compositor before SDL starts on it: sockets that are no compositor, a compositor that lacks
// what SDL needs, the fall-back to X11, and the starts it leaves alone.
#include "Desktop.h"

#include "scratch_dir.h"
#include "stub_compositor.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The environment variables the look reads, set for one test and put back after it.
class TEnvironment {
public:
  explicit TEnvironment(const std::map<std::string, std::optional<std::string>>& Settings) {
    for (const auto& [Name, Value] : Settings) Set(Name, Value);
  }
  ~TEnvironment() {
    for (const auto& [Name, Value] : FOld)
      if (Value) setenv(Name.c_str(), Value->c_str(), 1);
      else unsetenv(Name.c_str());
  }
  TEnvironment(const TEnvironment&) = delete;
  TEnvironment& operator=(const TEnvironment&) = delete;
  void Set(const std::string& Name, const std::optional<std::string>& Value) {
    if (!FOld.count(Name)) {
      const char* Old = std::getenv(Name.c_str());
      FOld[Name] = Old ? std::optional<std::string>(Old) : std::nullopt;
    }
    if (Value) setenv(Name.c_str(), Value->c_str(), 1);
    else unsetenv(Name.c_str());
  }

private:
  std::map<std::string, std::optional<std::string>> FOld;
};

enum class TKind { Closes, Silent, Garbage };

// A socket in a directory of its own whose listener does to every connection what Kind says, in a thread of its own.
class TFakeSocket {
public:
  explicit TFakeSocket(TKind Kind) : FKind(Kind) {
    if (FDir.empty()) return;
    FListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    const std::string Path = FDir + "/wayland-fake";
    std::snprintf(Address.sun_path, sizeof Address.sun_path, "%s", Path.c_str());
    if (FListener < 0 || bind(FListener, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
        listen(FListener, 4) != 0)
      return;
    FThread = std::thread([this] { Serve(); });
  }
  ~TFakeSocket() {
    FStop = true;
    if (FListener >= 0) shutdown(FListener, SHUT_RDWR);
    if (FThread.joinable()) FThread.join();
    for (const int Fd : FHeld) close(Fd);
    if (FListener >= 0) close(FListener);
  }
  TFakeSocket(const TFakeSocket&) = delete;
  TFakeSocket& operator=(const TFakeSocket&) = delete;

  const std::string& Dir() const { return FDir; }
  int Connections() const { return FConnections; }

private:
  void Serve() {
    while (!FStop) {
      const int Client = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (Client < 0) return;
      ++FConnections;
      if (FKind == TKind::Closes) {
        close(Client);
        continue;
      }
      if (FKind == TKind::Garbage) {
        // Event 7 of wl_display, which has two.
        const unsigned char Message[] = {1, 0, 0, 0, 7, 0, 8, 0};
        if (send(Client, Message, sizeof Message, MSG_NOSIGNAL) < 0) ADD_FAILURE() << "the garbage was not sent";
      }
      FHeld.push_back(Client);
    }
  }

  TKind FKind;
  // A folder of its own, and its path.
  const TScratchDir FScratch{"/tmp/pellimore-fake-"};
  const std::string& FDir = FScratch.Path();
  int FListener = -1;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::atomic<int> FConnections{0};
  std::vector<int> FHeld;
};

struct TSocketCase {
  const char* Name;
  TKind Kind;
  const char* Said;
};

class TWaylandStart : public ::testing::TestWithParam<TSocketCase> {};

// Without DISPLAY the look says why, within its limit of two seconds and a little more, where SDL 2.26 crashed or
// waited for ever.
TEST_P(TWaylandStart, ASocketThatIsNoCompositorIsToldWithinTheLimit) {
  TFakeSocket Fake(GetParam().Kind);
  ASSERT_FALSE(Fake.Dir().empty());
  TEnvironment Env({{"DISPLAY", std::nullopt},
                    {"SDL_VIDEODRIVER", std::nullopt},
                    {"XDG_RUNTIME_DIR", Fake.Dir()},
                    {"WAYLAND_DISPLAY", "wayland-fake"}});
  const auto Start = std::chrono::steady_clock::now();
  const std::string Why = CheckDisplayBeforeStart();
  const auto Took = std::chrono::steady_clock::now() - Start;
  EXPECT_EQ(Why, "the Wayland compositor at " + Fake.Dir() + "/wayland-fake " + GetParam().Said);
  EXPECT_LT(Took, std::chrono::milliseconds(3000));
  EXPECT_EQ(Fake.Connections(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sockets, TWaylandStart,
    ::testing::Values(TSocketCase{"Closes", TKind::Closes, "closed the connection"},
                      TSocketCase{"Silent", TKind::Silent, "did not answer within 2 s"},
                      TSocketCase{"Garbage", TKind::Garbage,
                                  "broke the protocol (interface 'wl_display' has no event 7)"}),
    [](const ::testing::TestParamInfo<TSocketCase>& Info) { return Info.param.Name; });

// The tests' compositor answers at once; without its shell or its seat the look names what is missing (weston's
// headless back end has no seat, and SDL 2.26 crashed in SDL_Init there), and with both SDL may start.
TEST(WaylandStartCheck, ACompositorIsNamedForWhatItLacks) {
  const struct {
    bool Shell, Seat;
    const char* Said;
  } Cases[] = {{false, true, " offers no xdg_wm_base"}, {true, false, " offers no wl_seat"},
               {false, false, " offers no xdg_wm_base, wl_seat"}, {true, true, nullptr}};
  for (const auto& Case : Cases) {
    TStubCompositor Stub({.Shell = Case.Shell, .Seat = Case.Seat});
    ASSERT_TRUE(Stub.Up());
    TEnvironment Env({{"DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "wayland"}});
    const std::string Path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/wayland-stub";
    EXPECT_EQ(CheckDisplayBeforeStart(), Case.Said ? "the Wayland compositor at " + Path + Case.Said : "")
        << "shell " << Case.Shell << ", seat " << Case.Seat;
    EXPECT_STREQ(std::getenv("SDL_VIDEODRIVER"), "wayland");
  }
}

// With DISPLAY set, Wayland asked for but not answering: SDL is sent to X11 and the start goes on.
TEST(WaylandStartCheck, WhereDisplayIsSetAFailedCompositorSendsSdlToX11) {
  TFakeSocket Fake(TKind::Closes);
  TEnvironment Env({{"DISPLAY", ":99"},
                    {"SDL_VIDEODRIVER", "wayland"},
                    {"XDG_RUNTIME_DIR", Fake.Dir()},
                    {"WAYLAND_DISPLAY", "wayland-fake"}});
  EXPECT_EQ(CheckDisplayBeforeStart(), "");
  ASSERT_NE(std::getenv("SDL_VIDEODRIVER"), nullptr);
  EXPECT_STREQ(std::getenv("SDL_VIDEODRIVER"), "x11");
}

// Where SDL would not start on Wayland (X11 first with DISPLAY set, or another driver asked for), the compositor is
// not even asked.
TEST(WaylandStartCheck, StartsThatSdlTakesElsewhereAreLeftAlone) {
  TFakeSocket Fake(TKind::Silent);
  for (const std::optional<std::string>& Driver : {std::optional<std::string>(), std::optional<std::string>("x11"),
                                                  std::optional<std::string>("dummy")}) {
    TEnvironment Env({{"DISPLAY", Driver ? std::nullopt : std::optional<std::string>(":99")},
                      {"SDL_VIDEODRIVER", Driver},
                      {"XDG_RUNTIME_DIR", Fake.Dir()},
                      {"WAYLAND_DISPLAY", "wayland-fake"}});
    EXPECT_EQ(CheckDisplayBeforeStart(), "") << (Driver ? *Driver : "no driver asked");
  }
  EXPECT_EQ(Fake.Connections(), 0);
}

}  // namespace
