// A key already down as a dialog opens, on SDL's offscreen driver with key events pushed as SDL sends a held key's:
// its repeats and its release press nothing in the dialog, whichever of the dialog's keys it is, and a fresh press
// once it is up answers it; none of it reaches the game meanwhile.
#include "GameFixture.h"

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The offscreen driver for one test: its windows take the events pushed to them, where the dummy driver has none.
class TOffscreen {
public:
  TOffscreen() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
  ~TOffscreen() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
  TOffscreen(const TOffscreen&) = delete;
  TOffscreen& operator=(const TOffscreen&) = delete;
};

void PushKeyEvent(std::uint32_t WindowID, Uint32 Type, SDL_Keycode Sym, bool Repeat = false) {
  SDL_Event E{};
  E.type = Type;
  E.key.windowID = WindowID;
  E.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  E.key.repeat = Repeat;
  E.key.keysym.sym = Sym;
  ASSERT_EQ(SDL_PushEvent(&E), 1) << SDL_GetError();
}

// The user's part, played from the open dialog's own loop: one step a pass of the idle processing, each once the
// events of the one before have been handled. A dialog still open long after its last step is closed, and ended.
class TSteps : public TIdleClient {
public:
  using TStep = std::function<void(TMessageForm&)>;
  explicit TSteps(std::vector<TStep> Steps) : FSteps(std::move(Steps)), FStart(SDL_GetTicks()) {
    Application->AddIdleClient(this);
  }
  ~TSteps() override { Application->RemoveIdleClient(this); }
  void DoIdle() override {
    TMessageForm* Form = ActiveMessageForm();
    if (!Form) return;
    if (Next < FSteps.size()) FSteps[Next++](*Form);
    if (SDL_GetTicks() - FStart > 10000 && !FGaveUp) {
      FGaveUp = true;
      ADD_FAILURE() << "the dialog \"" << Form->Caption() << "\" is still open after its fresh press";
      SDL_Event E{};
      E.type = SDL_WINDOWEVENT;
      E.window.event = SDL_WINDOWEVENT_CLOSE;
      E.window.windowID = Form->WindowID();
      SDL_PushEvent(&E);
    }
  }
  std::uint32_t IdleDue() const override { return 0; }
  std::size_t Next = 0;

private:
  std::vector<TStep> FSteps;
  std::uint32_t FStart;
  bool FGaveUp = false;
};

enum TDialog { dlWarning, dlInstructions };

struct THeldCase {
  const char* Name;
  TDialog Dialog;
  SDL_Keycode Sym;
};

void PrintTo(const THeldCase& C, std::ostream* Out) { *Out << C.Name; }

class HeldKeys : public ::testing::TestWithParam<THeldCase> {
protected:
  TOffscreen Offscreen;
  TGame Game;
};

TEST_P(HeldKeys, PressNothingInADialogThatOpensUnderThemAFreshPressAnswersIt) {
  const THeldCase& C = GetParam();
  // The keys that reach the game, recorded and not acted on: a held Esc is then a key like the others.
  std::vector<std::uint16_t> GameKeys;
  Form1->OnKeyDown = [&](TObject*, std::uint16_t& Key, TShiftState) { GameKeys.push_back(Key); };
  const std::uint32_t Main = SDL_GetWindowID(Form1->Handle());
  // Pressed, and held long enough to repeat, for the game.
  PushKeyEvent(Main, SDL_KEYDOWN, C.Sym);
  PushKeyEvent(Main, SDL_KEYDOWN, C.Sym, true);
  Application->ProcessMessages();
  ASSERT_EQ(GameKeys.size(), 2u) << "the key did not reach the game before the dialog";

  const char* const Steps[] = {"its repeats", "its release", "a fresh press"};
  TSteps Script({
      // Still held: the repeats go to the dialog, which has the keyboard now.
      [&](TMessageForm& F) {
        for (int I = 0; I < 3; ++I) PushKeyEvent(F.WindowID(), SDL_KEYDOWN, C.Sym, true);
      },
      [&](TMessageForm& F) { PushKeyEvent(F.WindowID(), SDL_KEYUP, C.Sym); },
      [&](TMessageForm& F) {
        PushKeyEvent(F.WindowID(), SDL_KEYDOWN, C.Sym);
        PushKeyEvent(F.WindowID(), SDL_KEYUP, C.Sym);
      },
  });
  if (C.Dialog == dlWarning) {
    // The 99th slow tick in play: the warning, until it is answered.
    ClearBoard();
    GameState = gsPlaying;
    SpeedCheck = true;
    SlowTicks = 98;
    Tick();
    EXPECT_FALSE(SpeedCheck) << "the warning was not answered with OK";
    EXPECT_TRUE(Form1->DXTimer1->Running());
  } else {
    std::uint16_t F1 = 112;
    Form1->FormKeyDown(Form1, F1, {});
  }
  ASSERT_GE(Script.Next, 1u) << "no dialog opened";
  EXPECT_EQ(Script.Next, 3u) << Steps[Script.Next - 1] << " of the key held as the dialog opened answered it";
  EXPECT_EQ(ActiveMessageForm(), nullptr);
  EXPECT_EQ(GameKeys.size(), 2u) << "a key event went to the game under the dialog";
  // The keys are the game's again.
  Application->ProcessMessages();
  PushKeyEvent(Main, SDL_KEYDOWN, C.Sym);
  PushKeyEvent(Main, SDL_KEYUP, C.Sym);
  Application->ProcessMessages();
  EXPECT_EQ(GameKeys.size(), 3u) << "a fresh press after the dialog did not reach the game";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, HeldKeys,
                         ::testing::Values(THeldCase{"WarningEnter", dlWarning, SDLK_RETURN},
                                           THeldCase{"WarningKeypadEnter", dlWarning, SDLK_KP_ENTER},
                                           THeldCase{"WarningEsc", dlWarning, SDLK_ESCAPE},
                                           THeldCase{"WarningSpace", dlWarning, SDLK_SPACE},
                                           THeldCase{"InstructionsEnter", dlInstructions, SDLK_RETURN},
                                           THeldCase{"InstructionsKeypadEnter", dlInstructions, SDLK_KP_ENTER},
                                           THeldCase{"InstructionsEsc", dlInstructions, SDLK_ESCAPE},
                                           THeldCase{"InstructionsSpace", dlInstructions, SDLK_SPACE}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
