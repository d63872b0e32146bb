// The application's handling of errors raised by handlers and ticks, a drawing surface that cannot start, and the
// window's scale lowered to what the screen holds.
#include "captured.h"
#include "FormDefinition.h"
#include "private_x.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

class TPlainForm : public TForm {
public:
  using TForm::TForm;
  TFormDefinition Def;
  std::function<void(std::uint16_t)> Keys;
  std::function<void(int)> Ticks;
  void ReadDefinition() override { ReadForm(*this, Def); }
  TMethod MethodAddress(std::string_view Name) override {
    if (Name == "Key") return TKeyEvent([this](TObject*, std::uint16_t& K, TShiftState) { Keys(K); });
    if (Name == "Tick") return TTimerEvent([this](TObject*, int Lag) { Ticks(Lag); });
    return {};
  }
};

TEST(ErrorBox, AnErrorRaisedByATickIsShownAndTheTimerGoesOn) {
  TApplication App;
  App.Initialize();
  TPlainForm* Form = nullptr;
  std::uint32_t Now = 0;
  int Ticks = 0;
  App.CreateForm(Form);
  auto* Timer = new TDXTimer(Form);
  Timer->Clock = [&Now] { return Now; };
  Timer->SetInterval(10);
  Timer->OnTimer = [&](TObject*, int) {
    ++Ticks;
    throw Exception("Canvas does not allow drawing");
  };
  Timer->SetEnabled(true);
  Timer->Loaded();
  TCapturedStderr Captured;
  for (int I = 0; I < 3; ++I) {
    Now += 10;
    App.HandleMessage();
  }
  const std::string Shown = Captured.Take();
  EXPECT_EQ(Ticks, 3);
  EXPECT_NE(Shown.find("Canvas does not allow drawing"), std::string::npos);
  EXPECT_TRUE(Timer->Running());
  EXPECT_FALSE(App.Terminated());
}

TEST(ErrorBox, AnErrorRaisedByAKeyHandlerIsShownAndTheLoopGoesOn) {
  TApplication App;
  App.Initialize();
  TPlainForm* Form = nullptr;
  App.CreateForm(Form);
  Form->Def.OnKeyDown = "Key";
  ReadForm(*Form, Form->Def);
  Form->Show();
  int Keys = 0;
  Form->Keys = [&](std::uint16_t) {
    ++Keys;
    throw Exception("Wave is invalid");
  };
  TCapturedStderr Captured;
  for (int I = 0; I < 2; ++I) {
    SDL_Event E{};
    E.type = SDL_KEYDOWN;
    E.key.windowID = SDL_GetWindowID(Form->Handle());
    E.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&E);
  }
  App.ProcessMessages();
  EXPECT_EQ(Keys, 2);
  EXPECT_NE(Captured.Take().find("Wave is invalid"), std::string::npos);
}

TEST(DrawingSurface, WithoutAFullScreenTheStartFailsAndTheProgramEndsWithExitCode1) {
  TApplication App;
  App.Initialize();
  TPlainForm* Form = nullptr;
  App.CreateForm(Form);
  TDXDraw* Draw = nullptr;
  TDXDrawDefinition D;
  D.Name = "DXDraw1";
  D.Width = D.Height = 321;
  D.Display.Width = 512;
  D.Display.Height = 384;
  D.Display.BitCount = 16;
  D.Options = {doFullScreen};
  Form->Def.Components.push_back(D);
  ReadForm(*Form, Form->Def);
  Draw = dynamic_cast<TDXDraw*>(Form->FindComponent("DXDraw1"));
  ASSERT_NE(Draw, nullptr);
  bool Started = false;
  Draw->OnInitialize = [&](TObject*) { Started = true; };
  TCapturedStderr Captured;
  Draw->Initialize();  // the form has no window yet, so there is no screen to take
  const std::string Shown = Captured.Take();
  EXPECT_NE(Shown.find("Display mode cannot be changed (512x384 16bit)"), std::string::npos) << Shown;
  EXPECT_FALSE(Started);
  EXPECT_FALSE(Draw->Initialized());
  EXPECT_EQ(Draw->Surface(), nullptr);
  EXPECT_TRUE(App.Terminated());
  EXPECT_EQ(App.ExitCode(), 1);
  Draw->Flip();  // presenting a surface that does not exist does nothing
  Draw->Initialize();
  EXPECT_FALSE(Draw->Initialized()) << "the start is not tried again";
}

// A factor, asked (--scale=) or the desktop's, at which the window with its frame would not fit the screen's free
// area is lowered to the largest that fits, in one line; one that fits, and factor 1, stay as they are. On real X
// screens (Xvfb, no window manager: the free area is the whole screen).
TEST(WindowScale, AFactorTheScreenCannotHoldIsLoweredToTheLargestThatFitsInOneLine) {
  const std::optional<std::string> KeptGdk =
      std::getenv("GDK_SCALE") ? std::optional<std::string>(std::getenv("GDK_SCALE")) : std::nullopt;
  const struct {
    const char* Screen;
    int Asked;        // --scale=, 0 for none
    const char* Gdk;  // GDK_SCALE, the desktop's scale, or null
    TBorderStyle Border;
    int Client;  // the client area's side
    int Side;    // the window's side, as shown
    const char* Said;
  } Cases[] = {
      {"640x480x24", 2, nullptr, bsToolWindow, 320, 320,
       "pellimore: --scale=2 does not fit the screen (640 x 480); using 1\n"},
      {"640x480x24", 2, nullptr, bsToolWindow, 400, 400,
       "pellimore: --scale=2 does not fit the screen (640 x 480); using 1\n"},
      {"1024x768x24", 8, nullptr, bsToolWindow, 320, 640,
       "pellimore: --scale=8 does not fit the screen (1024 x 768); using 2\n"},
      {"1024x768x24", 0, "99999", bsToolWindow, 320, 640,
       "pellimore: the desktop's scale of 8 does not fit the screen (1024 x 768); using 2\n"},
      {"1024x768x24", 2, nullptr, bsToolWindow, 400, 400,
       "pellimore: --scale=2 does not fit the screen (1024 x 768); using 1\n"},
      {"1024x768x24", 2, nullptr, bsToolWindow, 320, 640, ""},
      {"1024x768x24", 0, "2", bsToolWindow, 320, 640, ""},
      // Without a frame the window may fill the screen exactly, not one row more.
      {"1024x768x24", 2, nullptr, bsNone, 384, 768, ""},
      {"1024x768x24", 3, nullptr, bsNone, 385, 385,
       "pellimore: --scale=3 does not fit the screen (1024 x 768); using 1\n"},
      {"640x480x24", 1, nullptr, bsToolWindow, 500, 500, ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Screen << ", --scale=" << C.Asked << ", GDK_SCALE "
                                    << (C.Gdk ? C.Gdk : "unset") << ", client " << C.Client);
    TPrivateX Server(C.Screen);
    if (!Server.Up()) GTEST_SKIP() << "no Xvfb to run the test on";
    if (C.Gdk)
      setenv("GDK_SCALE", C.Gdk, 1);
    else
      unsetenv("GDK_SCALE");
    TApplication App;
    App.Scale = C.Asked;
    App.Initialize();
    ASSERT_FALSE(App.Terminated());
    TPlainForm* Form = nullptr;
    App.CreateForm(Form);
    Form->SetBorderStyle(C.Border);
    Form->SetClientWidth(C.Client);
    Form->SetClientHeight(C.Client);
    TCapturedStderr Captured;
    Form->Show();
    EXPECT_EQ(Captured.Take(), C.Said);
    int W = 0, H = 0;
    SDL_GetWindowSize(Form->Handle(), &W, &H);
    EXPECT_EQ(W, C.Side);
    EXPECT_EQ(H, C.Side);
    EXPECT_EQ(App.Scale, C.Side / C.Client) << "the dialogs take the lowered factor too";
  }
  if (KeptGdk)
    setenv("GDK_SCALE", KeptGdk->c_str(), 1);
  else
    unsetenv("GDK_SCALE");
}

}  // namespace
