// Gamepads on SDL's virtual joystick: buttons and the left stick reach a form's key handler as the keyboard's codes.
#include "FormDefinition.h"
#include "GameFixture.h"
#include "Gamepads.h"
#include "virtual_pad.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class TKeyForm : public TForm {
public:
  using TForm::TForm;
  TFormDefinition Def;
  std::vector<std::uint16_t> Keys;
  void ReadDefinition() override { ReadForm(*this, Def); }
  TMethod MethodAddress(std::string_view Name) override {
    if (Name == "Key") return TKeyEvent([this](TObject*, std::uint16_t& K, TShiftState) { Keys.push_back(K); });
    return {};
  }
};

// A pad as SDL's game-controller layer sees one, with every button and axis it maps.
class TVirtualPad {
public:
  TVirtualPad() {
    const int Index = AttachVirtualPad("virtual pad");
    EXPECT_GE(Index, 0) << SDL_GetError();
    FStick = SDL_JoystickOpen(Index);
    EXPECT_NE(FStick, nullptr) << SDL_GetError();
  }
  ~TVirtualPad() { Unplug(); }
  void Unplug() {
    if (!FStick) return;
    const SDL_JoystickID ID = SDL_JoystickInstanceID(FStick);
    SDL_JoystickClose(FStick);
    FStick = nullptr;
    for (int I = 0; I < SDL_NumJoysticks(); ++I)
      if (SDL_JoystickGetDeviceInstanceID(I) == ID) {
        EXPECT_EQ(SDL_JoystickDetachVirtual(I), 0) << SDL_GetError();
      }
  }
  void Press(SDL_GameControllerButton B) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(FStick, B, 1), 0) << SDL_GetError();
    Handle();
    ASSERT_EQ(SDL_JoystickSetVirtualButton(FStick, B, 0), 0) << SDL_GetError();
    Handle();
  }
  void Stick(SDL_GameControllerAxis A, int Value) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(FStick, A, static_cast<Sint16>(Value)), 0) << SDL_GetError();
    Handle();
  }

private:
  // The pad's event, then the key it sent: SDL hands out what was queued after a pass began on the next pass only.
  static void Handle() {
    Application->ProcessMessages();
    Application->ProcessMessages();
  }
  SDL_Joystick* FStick = nullptr;
};

class Gamepads : public ::testing::Test {
protected:
  void SetUp() override {
    // SDL's headless video driver gives no window the focus, and SDL keeps a pad's input from unfocused programs.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    App.Initialize();
    Pads = std::make_unique<TGamepads>();
    App.CreateForm(Form);
    Form->Def.OnKeyDown = "Key";
    ReadForm(*Form, Form->Def);
    Form->Show();
    App.ProcessMessages();
  }
  // Handles messages until the application has opened Count pads, for at most a generous five seconds.
  void WaitForPads(int Count) {
    const Uint32 Start = SDL_GetTicks();
    while (Pads->Count() != Count && SDL_GetTicks() - Start < 5000) App.ProcessMessages();
    ASSERT_EQ(Pads->Count(), Count);
  }
  TApplication App;
  std::unique_ptr<TGamepads> Pads;
  TKeyForm* Form = nullptr;
};

constexpr std::uint16_t None = 0;

TEST_F(Gamepads, EachButtonIsItsKeyAndBIsNothingOutsideADialog) {
  const struct {
    SDL_GameControllerButton Button;
    std::uint16_t Key;
  } Cases[] = {
      {SDL_CONTROLLER_BUTTON_A, 32},          {SDL_CONTROLLER_BUTTON_START, 13},
      {SDL_CONTROLLER_BUTTON_BACK, 27},       {SDL_CONTROLLER_BUTTON_Y, 112},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 113}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 114},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 37},  {SDL_CONTROLLER_BUTTON_DPAD_UP, 38},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 39}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 40},
      {SDL_CONTROLLER_BUTTON_B, None},        {SDL_CONTROLLER_BUTTON_X, None},
      {SDL_CONTROLLER_BUTTON_GUIDE, None},    {SDL_CONTROLLER_BUTTON_LEFTSTICK, None},
  };
  TVirtualPad Pad;
  WaitForPads(1);
  for (const auto& C : Cases) {
    Form->Keys.clear();
    Pad.Press(C.Button);
    const std::vector<std::uint16_t> Want = C.Key == None ? std::vector<std::uint16_t>{} : std::vector{C.Key};
    EXPECT_EQ(Form->Keys, Want) << SDL_GameControllerGetStringForButton(C.Button);
  }
}

TEST_F(Gamepads, TheLeftStickPressesOnceForEachNewDirectionPastItsDeadZone) {
  using TMove = std::pair<SDL_GameControllerAxis, int>;
  constexpr auto X = SDL_CONTROLLER_AXIS_LEFTX, Y = SDL_CONTROLLER_AXIS_LEFTY;
  const struct {
    const char* What;
    std::vector<TMove> Moves;
    std::vector<std::uint16_t> Keys;
  } Cases[] = {
      {"within the dead zone", {{X, -7000}, {Y, 7000}, {X, 15000}, {X, 0}}, {}},
      {"full left, held, back and left again", {{X, -32768}, {X, -30000}, {X, 0}, {X, -32768}}, {37, 37}},
      {"right, then down", {{X, 20000}, {X, 0}, {Y, 20000}}, {39, 40}},
      {"up, on through the middle to down", {{Y, -32768}, {Y, 32767}}, {38, 40}},
      {"a stick trembling at the edge", {{X, 17000}, {X, 15000}, {X, 17000}, {X, 9000}, {X, 16500}}, {39}},
      {"back within the hysteresis lets go", {{X, 17000}, {X, 7000}, {X, 17000}}, {39, 39}},
      {"a diagonal keeps the direction held", {{X, -30000}, {Y, 31000}, {X, -20000}, {X, 0}}, {37, 40}},
      {"swung across to a new diagonal, the axis pushed further wins", {{X, -30000}, {Y, 31000}, {X, 30000}}, {37, 40}},
      {"the right stick steers nothing", {{SDL_CONTROLLER_AXIS_RIGHTX, -32768}, {SDL_CONTROLLER_AXIS_RIGHTY, 32767}},
       {}},
  };
  for (const auto& C : Cases) {
    TVirtualPad Pad;
    WaitForPads(1);
    Form->Keys.clear();
    for (const auto& [Axis, Value] : C.Moves) Pad.Stick(Axis, Value);
    EXPECT_EQ(Form->Keys, C.Keys) << C.What;
    Pad.Unplug();
    WaitForPads(0);
  }
}

TEST_F(Gamepads, PadsArePluggedInAndOutWhileTheGameRuns) {
  auto First = std::make_unique<TVirtualPad>();
  WaitForPads(1);
  TVirtualPad Second;
  WaitForPads(2);
  First->Press(SDL_CONTROLLER_BUTTON_A);
  First.reset();
  WaitForPads(1);
  Second.Press(SDL_CONTROLLER_BUTTON_START);
  Second.Unplug();
  WaitForPads(0);
  EXPECT_EQ(Form->Keys, (std::vector<std::uint16_t>{32, 13}));
}

TEST(GamepadsAtTheStart, APadPluggedInBeforeTheGameStartsIsOpenedAndPlays) {
  // Attaching needs SDL's joystick layer up before the application starts the rest of SDL.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  TVirtualPad Pad;
  {
    TApplication App;
    App.Initialize();
    TGamepads Pads;
    TKeyForm* Form = nullptr;
    App.CreateForm(Form);
    Form->Def.OnKeyDown = "Key";
    ReadForm(*Form, Form->Def);
    Form->Show();
    const Uint32 Start = SDL_GetTicks();
    while (Pads.Count() != 1 && SDL_GetTicks() - Start < 5000) App.ProcessMessages();
    ASSERT_EQ(Pads.Count(), 1);
    Pad.Press(SDL_CONTROLLER_BUTTON_Y);
    EXPECT_EQ(Form->Keys, std::vector<std::uint16_t>{112});
    Pad.Unplug();
  }
}

// The real game's key handler behind the pad: its guards hold for the pad's presses as for the keyboard's.
TEST(GamepadsInTheGame, EachButtonDoesWhatItsKeyDoesUnderTheSameGuard) {
  const struct {
    const char* Name;
    SDL_GameControllerButton Button;
    TGameState State;
    std::int32_t ViewX, StepX, StepY;
    TGameState StateAfter;
    std::int32_t StepXAfter, StepYAfter;
    std::uint32_t IntervalAfter;
  } Cases[] = {
      {"D-pad left before the start", SDL_CONTROLLER_BUTTON_DPAD_LEFT, gsReady, 0, 1, 0, gsReady, -1, 0, 23},
      {"D-pad left at the limit", SDL_CONTROLLER_BUTTON_DPAD_LEFT, gsPlaying, -8, 0, 1, gsPlaying, 0, 1, 23},
      {"D-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, gsPlaying, 3, 1, 0, gsPlaying, 0, -1, 23},
      {"A starts", SDL_CONTROLLER_BUTTON_A, gsReady, 0, 1, 0, gsPlaying, 1, 0, 23},
      {"A in play", SDL_CONTROLLER_BUTTON_A, gsPlaying, 0, 1, 0, gsPlaying, 1, 0, 23},
      {"Start in play", SDL_CONTROLLER_BUTTON_START, gsPlaying, 4, 0, 1, gsPlaying, 0, 1, 23},
      {"Start after a game over", SDL_CONTROLLER_BUTTON_START, gsGameOver, 4, 0, 1, gsReady, 1, 0, 23},
      {"left shoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, gsPlaying, 0, 1, 0, gsPlaying, 1, 0, 24},
      {"right shoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, gsReady, 0, 1, 0, gsReady, 1, 0, 22},
      {"B in play", SDL_CONTROLLER_BUTTON_B, gsPlaying, 0, 1, 0, gsPlaying, 1, 0, 23},
      {"Y in play", SDL_CONTROLLER_BUTTON_Y, gsPlaying, 0, 1, 0, gsPlaying, 1, 0, 23},
  };
  for (const auto& C : Cases) {
    // Each game's SDL_Quit clears the hints.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    TGame Game;
    TVirtualPad Pad;
    const Uint32 Start = SDL_GetTicks();
    while (Game.Gamepads->Count() != 1 && SDL_GetTicks() - Start < 5000) Application->ProcessMessages();
    ASSERT_EQ(Game.Gamepads->Count(), 1);
    GameState = C.State;
    ViewX = C.ViewX;
    StepX = C.StepX;
    StepY = C.StepY;
    Pad.Press(C.Button);
    EXPECT_EQ(GameState, C.StateAfter) << C.Name;
    EXPECT_EQ(StepX, C.StepXAfter) << C.Name;
    EXPECT_EQ(StepY, C.StepYAfter) << C.Name;
    EXPECT_EQ(Form1->DXTimer1->Interval(), C.IntervalAfter) << C.Name;
    EXPECT_FALSE(Application->Terminated()) << C.Name;
  }
}

// The first picture does not wait for SDL's game-controller layer: the pads start from the idle processing once the
// main form has shown a frame of its own, and the window's repaint of the surface before the first tick is none.
TEST(GamepadsInTheGame, TheirLayerStartsOnceTheMainFormHasShownAFrame) {
  TGame Game;
  // No tick of the timer's own in between: the test's tick is the first frame.
  Form1->DXTimer1->SetEnabled(false);
  // Each pass handles what waits, then one message or, with none left, the idle processing.
  const auto Pass = [] {
    Application->ProcessMessages();
    Application->HandleMessage();
  };
  Form1->RepaintControls();
  Pass();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
  Form1->DXTimer1Timer(Form1->DXTimer1, 1);
  Pass();
  EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
}

TEST(GamepadsInTheGame, BackEndsTheProgram) {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  TGame Game;
  TVirtualPad Pad;
  const Uint32 Start = SDL_GetTicks();
  while (Game.Gamepads->Count() != 1 && SDL_GetTicks() - Start < 5000) Application->ProcessMessages();
  ASSERT_EQ(Game.Gamepads->Count(), 1);
  GameState = gsPlaying;
  Pad.Press(SDL_CONTROLLER_BUTTON_BACK);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), 0);
}

// The pad's part while a dialog is open, played from the dialog's own loop: each step sets the pad for one pass.
class TPadScript : public TIdleClient {
public:
  using TStep = std::function<void(SDL_Joystick*)>;
  TPadScript(SDL_Joystick* Stick, std::vector<TStep> Steps) : FStick(Stick), FSteps(std::move(Steps)) {
    Application->AddIdleClient(this);
  }
  ~TPadScript() override {
    if (Application) Application->RemoveIdleClient(this);
  }
  void DoIdle() override {
    if (!ActiveMessageForm()) return;
    if (!FStart) FStart = SDL_GetTicks();
    if (Next < FSteps.size()) FSteps[Next++](FStick);
    // A dialog that the pad does not answer would hold the test for ever: in the end the application quits.
    if (SDL_GetTicks() - FStart > 20000 && !FGaveUp) {
      FGaveUp = true;
      ADD_FAILURE() << "the dialog is still open after the pad's steps";
      SDL_Event E{};
      E.type = SDL_QUIT;
      SDL_PushEvent(&E);
    }
  }
  std::uint32_t IdleDue() const override { return 0; }
  std::size_t Next = 0;

private:
  SDL_Joystick* FStick;
  std::vector<TStep> FSteps;
  Uint32 FStart = 0;
  bool FGaveUp = false;
};

// Pressed together, A (or Start) and B close the dialog once: B's Esc, sent while the dialog was still open, stays
// the dialog's after A's Space has closed it, instead of reaching the game, where Esc quits.
TEST(GamepadsInTheGame, YShowsTheInstructionsAndAStartOrBPressTheirOK) {
  using TButtons = std::vector<SDL_GameControllerButton>;
  const TButtons Answers[] = {{SDL_CONTROLLER_BUTTON_A},
                              {SDL_CONTROLLER_BUTTON_START},
                              {SDL_CONTROLLER_BUTTON_B},
                              {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B},
                              {SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_B},
                              {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_A}};
  for (const TButtons& Answer : Answers) {
    std::string Name;
    for (const auto B : Answer) Name += std::string(Name.empty() ? "" : "+") + SDL_GameControllerGetStringForButton(B);
    SCOPED_TRACE(Name);
    // The offscreen driver's windows have pictures, which the dialogs need; SDL_Quit clears the hint each time.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    {
      TGame Game;
      SDL_Joystick* Stick = SDL_JoystickOpen(AttachVirtualPad(nullptr));
      ASSERT_NE(Stick, nullptr) << SDL_GetError();
      const Uint32 Start = SDL_GetTicks();
      while (Game.Gamepads->Count() != 1 && SDL_GetTicks() - Start < 5000) Application->ProcessMessages();
      ASSERT_EQ(Game.Gamepads->Count(), 1);
      bool OpenAfterOthers = false;
      auto Set = [](SDL_GameControllerButton B, Uint8 Down) {
        return [=](SDL_Joystick* S) { ASSERT_EQ(SDL_JoystickSetVirtualButton(S, B, Down), 0) << SDL_GetError(); };
      };
      // The buttons of an answer change in the same pass.
      auto SetAll = [](const TButtons& Buttons, Uint8 Down) {
        return [=](SDL_Joystick* S) {
          for (const auto B : Buttons) ASSERT_EQ(SDL_JoystickSetVirtualButton(S, B, Down), 0) << SDL_GetError();
        };
      };
      // Y is let go first; X and the D-pad are no answer, and the D-pad's Left reaches neither the dialog nor the game.
      TPadScript Script(Stick, {Set(SDL_CONTROLLER_BUTTON_Y, 0), Set(SDL_CONTROLLER_BUTTON_X, 1),
                                Set(SDL_CONTROLLER_BUTTON_X, 0), Set(SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1),
                                Set(SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0), [](SDL_Joystick*) {},
                                [&](SDL_Joystick*) { OpenAfterOthers = ActiveMessageForm() != nullptr; },
                                SetAll(Answer, 1), SetAll(Answer, 0)});
      ASSERT_EQ(SDL_JoystickSetVirtualButton(Stick, SDL_CONTROLLER_BUTTON_Y, 1), 0) << SDL_GetError();
      // The press opens the instructions, and the dialog's loop runs in here until it is answered.
      for (int I = 0; I < 3; ++I) Application->ProcessMessages();
      // What the pad sent last has come through.
      for (int I = 0; I < 5; ++I) Application->ProcessMessages();
      EXPECT_EQ(Script.Next, 9u) << "the instructions did not open, or closed before they were answered";
      EXPECT_TRUE(OpenAfterOthers);
      EXPECT_EQ(ActiveMessageForm(), nullptr);
      EXPECT_EQ(GameState, gsReady) << "the answer reached the game as well";
      EXPECT_EQ(StepX, 1) << "the D-pad reached the game under the dialog";
      EXPECT_FALSE(Application->Terminated());
      SDL_JoystickClose(Stick);
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
}

}  // namespace
