// The desktop on a real X server (a private Xvfb): X errors said once and survived through the handler the start-up
// installs, before SDL and after it; the desktop's scale; a key held on the server; the Motif hints; direct rendering.
#include "Desktop.h"
#include "Forms.h"
#include "captured.h"
#include "private_x.h"
#include "x11_client.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

int Count(const std::string& Text, const std::string& Part) {
  int N = 0;
  for (std::size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++N;
  return N;
}

struct TChild {
  int ExitCode;
  std::string Said;
};

// Runs Body in a child process of its own, with its standard error read back: an Xlib handler that ends the program
// then ends only the child.
template <class TBody> TChild InChild(TBody Body) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return {-1, "no pipe"};
  std::fflush(stderr);
  const pid_t Child = fork();
  if (Child == 0) {
    close(Pipe[0]);
    dup2(Pipe[1], STDERR_FILENO);
    Body();
    _exit(0);
  }
  close(Pipe[1]);
  std::string Said;
  char Buffer[512];
  for (ssize_t N; (N = read(Pipe[0], Buffer, sizeof Buffer)) > 0;) Said.append(Buffer, static_cast<std::size_t>(N));
  close(Pipe[0]);
  int Status = 0;
  waitpid(Child, &Status, 0);
  return {WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status), Said};
}

}  // namespace

TEST(X11Errors, AfterTheStartUpEachKindIsSaidOnceAndTheProgramGoesOn) {
  TPrivateX Server;
  if (!Server.Up()) GTEST_SKIP() << "no Xvfb to run the test on";
  TApplication App;
  App.Initialize();
  ASSERT_FALSE(App.Terminated());
  SDL_Window* Window = SDL_CreateWindow("x errors", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
  ASSERT_NE(Window, nullptr) << SDL_GetError();
  // Three maps of missing windows and two geometry queries are two kinds of error.
  TCapturedStderr Captured;
  ASSERT_TRUE(XClient::MapMissingWindows(Window, 3)) << SDL_GetError();
  ASSERT_TRUE(XClient::AskGeometryOfMissing(Window, 2));
  const std::string Said = Captured.Take();
  EXPECT_EQ(Count(Said, "\n"), 2) << Said;
  EXPECT_EQ(Count(Said, "pellimore: X error BadWindow (invalid Window parameter) in X_MapWindow"), 1) << Said;
  EXPECT_EQ(Count(Said, "pellimore: X error BadDrawable (invalid Pixmap or Window parameter) in X_GetGeometry"), 1)
      << Said;
  // Still connected: the window can be shown.
  SDL_ShowWindow(Window);
  EXPECT_TRUE(SDL_GetWindowFlags(Window) & SDL_WINDOW_SHOWN);
  SDL_DestroyWindow(Window);
}

// The errors SDL's own requests meet in its course (coordinates relative to a frame just destroyed, a wake-up sent to
// a window just destroyed) are passed over without a word; any other is still said. In a child of its own, since each
// kind is said once a run: the child's kinds stay its own.
TEST(X11Errors, SdlsOwnHarmlessErrorsAreNotSaid) {
  TPrivateX Server;
  if (!Server.Up()) GTEST_SKIP() << "no Xvfb to run the test on";
  const TChild Child = InChild([] {
    TApplication App;
    App.Initialize();
    SDL_Window* Window = App.Terminated() ? nullptr : SDL_CreateWindow("harmless", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
    if (!Window || !XClient::TranslateFromMissing(Window, 3) || !XClient::SendToMissing(Window, 3) ||
        !XClient::DestroyMissingWindowOnOwnConnection())
      _exit(3);
    SDL_DestroyWindow(Window);
  });
  EXPECT_EQ(Child.ExitCode, 0) << Child.Said;
  EXPECT_EQ(Child.Said, "pellimore: X error BadWindow (invalid Window parameter) in X_DestroyWindow (request 4.0, "
                        "resource 0x7fffff0); going on\n");
}

// SDL's X11 driver puts back, when it quits, the handler it found when it started: the start-up's own, installed
// before SDL_Init. An error that comes after the end of the run (a wake-up sent to the main window just destroyed) is
// then said and survived too, where Xlib's default handler would end the program with code 1.
TEST(X11Errors, TheStartUpsHandlerOutlastsSdl) {
  TPrivateX Server;
  if (!Server.Up()) GTEST_SKIP() << "no Xvfb to run the test on";
  {
    TApplication App;
    App.Initialize();
    ASSERT_FALSE(App.Terminated());
    SDL_Window* Window = SDL_CreateWindow("x errors", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
    ASSERT_NE(Window, nullptr) << SDL_GetError();
    SDL_DestroyWindow(Window);
  }
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the application's end quits SDL";
  const TChild Child = InChild([] {
    if (!XClient::DestroyMissingWindowOnOwnConnection()) _exit(3);
  });
  EXPECT_EQ(Child.ExitCode, 0) << Child.Said;
  EXPECT_EQ(Count(Child.Said, "pellimore: X error BadWindow (invalid Window parameter) in X_DestroyWindow"), 1)
      << Child.Said;
}

// The start-up's scale: GDK_SCALE where it is set to a whole factor, else the X resources' Xft.dpi divided by 96 and
// rounded down, 1 to 8; a dpi past any factor (1e300, inf) is 8, one that is no number at all 1. It is read as the
// first form's window is made, and that window is the scale times the form's client size (a 60 x 40 form fits the
// screen at every factor) when it is first shown.
TEST(X11DesktopScale, TheStartUpTakesGdkScaleElseXftDpiRoundedDown) {
  TPrivateX Server;
  if (!Server.Up()) GTEST_SKIP() << "no Xvfb to run the test on";
  const std::optional<std::string> KeptGdk =
      std::getenv("GDK_SCALE") ? std::optional<std::string>(std::getenv("GDK_SCALE")) : std::nullopt;
  struct TCase {
    const char* Dpi;  // null: no Xft.dpi among the resources
    const char* Gdk;  // null: GDK_SCALE unset
    int Scale;
  };
  const TCase Cases[] = {
      {nullptr, nullptr, 1}, {"96", nullptr, 1},   {"144", nullptr, 1},   {"191", nullptr, 1},
      {"191.99", nullptr, 1}, {"192", nullptr, 2}, {"200", nullptr, 2},   {"250", nullptr, 2},
      {"287", nullptr, 2},   {"288", nullptr, 3},  {"767", nullptr, 7},   {"768", nullptr, 8},
      {"1000", nullptr, 8},  {"1e300", nullptr, 8}, {"inf", nullptr, 8},  {"-192", nullptr, 1},
      {"nan", nullptr, 1},   {"many", nullptr, 1}, {"96", "2", 2},        {"192", "1", 1},
      {"96", "99", 8},       {"96", "3000000000", 8}, {"192", "0", 2},    {"192", "wide", 2},
  };
  for (const TCase& Case : Cases) {
    const std::string Line = Case.Dpi ? std::string("Xft.dpi:\t") + Case.Dpi + "\n" : "Xcursor.size:\t24\n";
    ASSERT_TRUE(XClient::SetResources(Line));
    if (Case.Gdk)
      setenv("GDK_SCALE", Case.Gdk, 1);
    else
      unsetenv("GDK_SCALE");
    SCOPED_TRACE(testing::Message() << "Xft.dpi " << (Case.Dpi ? Case.Dpi : "unset") << ", GDK_SCALE "
                                    << (Case.Gdk ? Case.Gdk : "unset"));
    TApplication App;
    App.Initialize();
    ASSERT_FALSE(App.Terminated());
    TForm* Form = nullptr;
    App.CreateForm(Form);
    Form->SetBorderStyle(bsToolWindow);
    Form->SetClientWidth(60);
    Form->SetClientHeight(40);
    Form->Show();
    EXPECT_EQ(App.Scale, Case.Scale);
    int W = 0, H = 0;
    SDL_GetWindowSize(Form->Handle(), &W, &H);
    EXPECT_EQ(W, 60 * Case.Scale);
    EXPECT_EQ(H, 40 * Case.Scale);
  }
  if (KeptGdk)
    setenv("GDK_SCALE", KeptGdk->c_str(), 1);
  else
    unsetenv("GDK_SCALE");
}

// The keys the application holds back after a dialog closed are let go once the server says they are up.
TEST(X11Keyboard, AKeyIsDownWhileTheServerHoldsIt) {
  TPrivateX Server;
  if (!Server.Up()) GTEST_SKIP() << "no Xvfb to run the test on";
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* Window = SDL_CreateWindow("keys", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
  ASSERT_NE(Window, nullptr) << SDL_GetError();
  const auto Xdotool = [](const char* Action, const char* Key) {
    return std::system((std::string("xdotool ") + Action + " " + Key + " >/dev/null 2>&1").c_str()) == 0;
  };
  if (!Xdotool("keyup", "Return")) {
    SDL_DestroyWindow(Window);
    SDL_Quit();
    GTEST_SKIP() << "no xdotool to press keys with";
  }
  struct TCase {
    const char* XKey;
    std::int32_t Sym;
    bool Told;  // whether the question is answered for this key at all
  };
  const TCase Cases[] = {{"Return", SDLK_RETURN, true},  {"KP_Enter", SDLK_KP_ENTER, true},
                         {"Escape", SDLK_ESCAPE, true},  {"space", SDLK_SPACE, true},
                         {"a", SDLK_a, false},           {"Left", SDLK_LEFT, false}};
  for (const TCase& Case : Cases) {
    EXPECT_FALSE(KeyDownNow(Window, Case.Sym)) << Case.XKey << " before it is pressed";
    ASSERT_TRUE(Xdotool("keydown", Case.XKey));
    EXPECT_EQ(KeyDownNow(Window, Case.Sym), Case.Told) << Case.XKey << " held";
    // Another of the keys is not down meanwhile.
    EXPECT_FALSE(KeyDownNow(Window, Case.Sym == SDLK_SPACE ? SDLK_RETURN : SDLK_SPACE)) << Case.XKey << " held";
    ASSERT_TRUE(Xdotool("keyup", Case.XKey));
    EXPECT_FALSE(KeyDownNow(Window, Case.Sym)) << Case.XKey << " let go";
  }
  EXPECT_FALSE(KeyDownNow(nullptr, SDLK_RETURN));
  SDL_DestroyWindow(Window);
  SDL_Quit();
}

// A window of fixed size with a border asks for moving and closing only, with a border, a title and a window menu;
// a window that may be resized, a borderless one and a full-screen one keep the hints SDL gave them.
TEST(X11FixedSize, AWindowOfFixedSizeAsksForACloseBoxOnly) {
  TPrivateX Server;
  if (!Server.Up()) GTEST_SKIP() << "no Xvfb to run the test on";
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  struct TCase {
    Uint32 Flags;
    bool Asks;
  };
  const TCase Cases[] = {{0, true},
                         {SDL_WINDOW_RESIZABLE, false},
                         {SDL_WINDOW_BORDERLESS, false},
                         {SDL_WINDOW_FULLSCREEN_DESKTOP, false}};
  for (const TCase& Case : Cases) {
    SDL_Window* Window = SDL_CreateWindow("hints", 0, 0, 64, 48, SDL_WINDOW_HIDDEN | Case.Flags);
    ASSERT_NE(Window, nullptr) << SDL_GetError();
    AskFixedSize(Window);
    // Functions and decorations given: move and close; border, title and window menu.
    const std::vector<unsigned long> CloseBoxOnly{0x3, 0x24, 0x1a, 0, 0};
    EXPECT_EQ(XClient::MotifHints(Window) == CloseBoxOnly, Case.Asks) << "flags " << Case.Flags;
    SDL_DestroyWindow(Window);
  }
  SDL_Quit();
}

// A hidden window may be shown again once the window manager has said it is done with it: its WM_STATE withdrawn or
// taken away (as openbox does after destroying the frame, and weston at once), or never set, as where no window
// manager runs. Normal and iconic windows are still held.
TEST(X11WindowManager, AHiddenWindowIsReleasedOnceTheWindowManagerSaysSo) {
  TPrivateX Server;
  if (!Server.Up()) GTEST_SKIP() << "no Xvfb to run the test on";
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* Window = SDL_CreateWindow("released", 0, 0, 32, 32, 0);
  ASSERT_NE(Window, nullptr) << SDL_GetError();
  SDL_HideWindow(Window);
  EXPECT_TRUE(ReleasedByWindowManager(Window)) << "no window manager ever held it";
  const struct {
    long State;  // below 0: the property taken away
    bool Released;
  } Cases[] = {{1, false}, {3, false}, {0, true}, {1, false}, {-1, true}};
  for (const auto& Case : Cases) {
    ASSERT_TRUE(XClient::SetWmState(Window, Case.State));
    EXPECT_EQ(ReleasedByWindowManager(Window), Case.Released) << "WM_STATE " << Case.State;
  }
  SDL_DestroyWindow(Window);
  SDL_Quit();
}

// Without a window manager SDL gives each window it shows the keyboard, and the keyboard goes to no window when the
// one that had it is hidden: the form takes it back itself. Where a window manager runs, it is left to it.
TEST(X11Focus, WithoutAWindowManagerTheFormTakesTheKeyboardBackAfterADialog) {
  TPrivateX Server;
  if (!Server.Up()) GTEST_SKIP() << "no Xvfb to run the test on";
  for (const bool Managed : {false, true}) {
    SCOPED_TRACE(Managed ? "a window manager named on the root" : "no window manager");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* Form = SDL_CreateWindow("form", 0, 0, 64, 64, 0);
    SDL_Window* Dialog = SDL_CreateWindow("dialog", 10, 10, 32, 32, 0);
    ASSERT_NE(Form, nullptr) << SDL_GetError();
    ASSERT_NE(Dialog, nullptr) << SDL_GetError();
    ASSERT_EQ(XClient::FocusedWindow(Form), XClient::HandleOf(Dialog)) << "the dialog shown last has the keyboard";
    SDL_HideWindow(Dialog);
    ASSERT_EQ(XClient::FocusedWindow(Form), 0u) << "the keyboard did not go to no window with the dialog";
    if (Managed) {
      ASSERT_TRUE(XClient::ClaimWindowManager());
    }
    TCapturedStderr Captured;
    ReturnFocusTo(Form);
    EXPECT_EQ(XClient::FocusedWindow(Form), Managed ? 0u : XClient::HandleOf(Form));
    EXPECT_EQ(Captured.Take(), "");
    XClient::StopClaiming();
    SDL_DestroyWindow(Dialog);
    SDL_DestroyWindow(Form);
    SDL_Quit();
  }
}

// Xvfb renders on the CPU: no DRI3 or DRI2, so the chooser takes the window surface there.
TEST(X11DirectRendering, XvfbHasNone) {
  TPrivateX Server;
  if (!Server.Up()) GTEST_SKIP() << "no Xvfb to run the test on";
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* Window = SDL_CreateWindow("dri", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
  ASSERT_NE(Window, nullptr) << SDL_GetError();
  // The server's own answer, asked past the function: the function must agree with it, and here it is no.
  const bool Offers = XClient::ServerOffersDirectRendering(Window);
  EXPECT_FALSE(Offers) << "this Xvfb offers direct rendering";
  EXPECT_EQ(DirectRendering(Window), Offers);
  SDL_DestroyWindow(Window);
  SDL_Quit();
}
