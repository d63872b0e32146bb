// The application's handling of errors raised by handlers and ticks, and a drawing surface that cannot start.
#include "captured.h"
#include "FormDefinition.h"

#include <gtest/gtest.h>

#include <SDL.h>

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

}  // namespace
