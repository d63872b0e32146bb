// The keyboard commands, delivered as real SDL key events through the application's message loop.
#include "captured.h"
#include "GameFixture.h"

#include <SDL.h>

namespace {

// Sends one key-down to the main form's window and runs the message loop at once, so the effects
// can be checked as soon as it returns. It goes through Form1 and Application, so callers create
// their TGame first. No key-up follows; a held key is imitated by further calls with Repeat set.
void Press(SDL_Keycode Sym, Uint16 Mod = KMOD_NONE, bool Repeat = false) {
  // Zeroed, so the fields not set below, the scancode among them, stay 0. The key is known by its
  // keycode and modifiers alone.
  SDL_Event E{};
  E.type = SDL_KEYDOWN;
  E.key.windowID = SDL_GetWindowID(Form1->Handle());
  E.key.state = SDL_PRESSED;
  E.key.repeat = Repeat;
  E.key.keysym.sym = Sym;
  E.key.keysym.mod = Mod;
  // SDL_PushEvent returns 1 only when the event was queued; 0 means that it was filtered out, a
  // negative value an error. A failed ASSERT leaves Press but not the test that called it.
  ASSERT_EQ(SDL_PushEvent(&E), 1) << SDL_GetError();
  Application->ProcessMessages();
}

// One press: the game as it stands before, then what must hold after. The rows fill the fields by
// position, so a new field must be added at the same place in each row. The position has no
// expected value of its own because the test demands that it stays as it was.
struct TKeyCase {
  const char* Name;
  SDL_Keycode Sym;
  Uint16 Mod;
  TGameState State;
  std::int32_t ViewX, ViewY, StepX, StepY;
  std::uint32_t Interval;
  // Expected afterwards:
  TGameState StateAfter;
  std::int32_t StepXAfter, StepYAfter;
  std::uint32_t IntervalAfter;
};

// GoogleTest builds a new fixture for each row, so each key starts with its own TGame and no row
// depends on another.
class KeyTable : public ::testing::TestWithParam<TKeyCase> {
protected:
  TGame Game;
};

// The globals are set after the fixture has made its game, so the row's values replace those of
// the start.
TEST_P(KeyTable, DoesWhatItsGuardAllows) {
  const TKeyCase& C = GetParam();
  GameState = C.State;
  ViewX = C.ViewX;
  ViewY = C.ViewY;
  StepX = C.StepX;
  StepY = C.StepY;
  Form1->DXTimer1->SetInterval(C.Interval);
  Press(C.Sym, C.Mod);
  EXPECT_EQ(GameState, C.StateAfter);
  EXPECT_EQ(StepX, C.StepXAfter);
  EXPECT_EQ(StepY, C.StepYAfter);
  EXPECT_EQ(Form1->DXTimer1->Interval(), C.IntervalAfter);
  // KeypadEnterAfterGameOver lays out a new level, which puts the view back to 0, so that row must
  // start at 0, 0 to pass here.
  EXPECT_EQ(ViewX, C.ViewX) << "keys never move the hero themselves";
  EXPECT_EQ(ViewY, C.ViewY);
  EXPECT_FALSE(Application->Terminated());
}

// The direction limits are tested on both sides: Left is accepted at ViewX -7 and refused at -8,
// Right accepted at 31 and refused at 32, and Up and Down likewise with ViewY. A refused key
// leaves the step as it was, so (0, 1) stays (0, 1) and does not become a stop. F2 and F3 hold at
// 1000 and 1. The names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(
        TKeyCase{"LeftAccepted", SDLK_LEFT, 0, gsPlaying, -7, 0, 0, 1, 23, gsPlaying, -1, 0, 23},
        TKeyCase{"LeftRefusedAtLimit", SDLK_LEFT, 0, gsPlaying, -8, 5, 0, 1, 23, gsPlaying, 0, 1, 23},
        TKeyCase{"RightAccepted", SDLK_RIGHT, 0, gsPlaying, 31, 0, 0, -1, 23, gsPlaying, 1, 0, 23},
        TKeyCase{"RightRefusedRunningDownColumn41", SDLK_RIGHT, 0, gsPlaying, 32, 5, 0, 1, 23, gsPlaying, 0, 1, 23},
        TKeyCase{"LeftAtColumn41Accepted", SDLK_LEFT, 0, gsPlaying, 32, 5, 0, 1, 23, gsPlaying, -1, 0, 23},
        TKeyCase{"UpAccepted", SDLK_UP, 0, gsPlaying, 3, -7, 1, 0, 23, gsPlaying, 0, -1, 23},
        TKeyCase{"UpRefusedAtLimit", SDLK_UP, 0, gsPlaying, 3, -8, 1, 0, 23, gsPlaying, 1, 0, 23},
        TKeyCase{"DownAccepted", SDLK_DOWN, 0, gsPlaying, 3, 31, 1, 0, 23, gsPlaying, 0, 1, 23},
        TKeyCase{"DownRefusedAtLimit", SDLK_DOWN, 0, gsPlaying, 3, 32, -1, 0, 23, gsPlaying, -1, 0, 23},
        TKeyCase{"ReverseOnTheSpot", SDLK_LEFT, 0, gsPlaying, 3, 3, 1, 0, 23, gsPlaying, -1, 0, 23},
        TKeyCase{"LeftBeforeTheStart", SDLK_LEFT, 0, gsReady, 0, 0, 1, 0, 23, gsReady, -1, 0, 23},
        TKeyCase{"ShiftLeftIsLeft", SDLK_LEFT, KMOD_LSHIFT, gsPlaying, 0, 0, 1, 0, 23, gsPlaying, -1, 0, 23},
        TKeyCase{"CtrlAltUpIsUp", SDLK_UP, KMOD_LCTRL | KMOD_LALT, gsPlaying, 0, 0, 1, 0, 23, gsPlaying, 0, -1, 23},
        TKeyCase{"SpaceStarts", SDLK_SPACE, 0, gsReady, 0, 0, 1, 0, 23, gsPlaying, 1, 0, 23},
        TKeyCase{"SpaceInPlay", SDLK_SPACE, 0, gsPlaying, 0, 0, 1, 0, 23, gsPlaying, 1, 0, 23},
        TKeyCase{"SpaceAfterGameOver", SDLK_SPACE, 0, gsGameOver, 0, 0, 1, 0, 23, gsGameOver, 1, 0, 23},
        TKeyCase{"SpaceAfterClear", SDLK_SPACE, 0, gsStageCleared, 0, 0, 1, 0, 23, gsStageCleared, 1, 0, 23},
        TKeyCase{"EnterInReady", SDLK_RETURN, 0, gsReady, 4, 4, 0, 1, 23, gsReady, 0, 1, 23},
        TKeyCase{"EnterInPlay", SDLK_RETURN, 0, gsPlaying, 4, 4, 0, 1, 23, gsPlaying, 0, 1, 23},
        TKeyCase{"F1InPlay", SDLK_F1, 0, gsPlaying, 4, 4, 0, 1, 23, gsPlaying, 0, 1, 23},
        TKeyCase{"F2Slower", SDLK_F2, 0, gsPlaying, 0, 0, 1, 0, 23, gsPlaying, 1, 0, 24},
        TKeyCase{"F2To1000", SDLK_F2, 0, gsPlaying, 0, 0, 1, 0, 999, gsPlaying, 1, 0, 1000},
        TKeyCase{"F2At1000", SDLK_F2, 0, gsGameOver, 0, 0, 1, 0, 1000, gsGameOver, 1, 0, 1000},
        TKeyCase{"F3Faster", SDLK_F3, 0, gsReady, 0, 0, 1, 0, 23, gsReady, 1, 0, 22},
        TKeyCase{"F3To1", SDLK_F3, 0, gsPlaying, 0, 0, 1, 0, 2, gsPlaying, 1, 0, 1},
        TKeyCase{"F3At1", SDLK_F3, 0, gsPlaying, 0, 0, 1, 0, 1, gsPlaying, 1, 0, 1},
        TKeyCase{"KeyNotInTheTable", SDLK_a, 0, gsReady, 0, 0, 1, 0, 23, gsReady, 1, 0, 23},
        // Both Enter keys are 13; the keypad's arrows are the arrow keys while Num Lock is off, digits while it is on.
        TKeyCase{"KeypadEnterAfterGameOver", SDLK_KP_ENTER, 0, gsGameOver, 0, 0, 0, 1, 23, gsReady, 1, 0, 23},
        TKeyCase{"KeypadLeft", SDLK_KP_4, 0, gsPlaying, 3, 3, 0, 1, 23, gsPlaying, -1, 0, 23},
        TKeyCase{"KeypadUp", SDLK_KP_8, 0, gsPlaying, 3, 3, 1, 0, 23, gsPlaying, 0, -1, 23},
        TKeyCase{"KeypadRight", SDLK_KP_6, 0, gsPlaying, 3, 3, 0, 1, 23, gsPlaying, 1, 0, 23},
        TKeyCase{"KeypadDown", SDLK_KP_2, 0, gsPlaying, 3, 3, 1, 0, 23, gsPlaying, 0, 1, 23},
        TKeyCase{"KeypadLeftRefusedAtLimit", SDLK_KP_4, 0, gsPlaying, -8, 3, 0, 1, 23, gsPlaying, 0, 1, 23},
        TKeyCase{"KeypadFourWithNumLock", SDLK_KP_4, KMOD_NUM, gsPlaying, 3, 3, 0, 1, 23, gsPlaying, 0, 1, 23},
        TKeyCase{"KeypadEightWithNumLock", SDLK_KP_8, KMOD_NUM, gsPlaying, 3, 3, 1, 0, 23, gsPlaying, 1, 0, 23},
        TKeyCase{"KeypadTwoWithNumLock", SDLK_KP_2, KMOD_NUM, gsPlaying, 3, 3, 1, 0, 23, gsPlaying, 1, 0, 23},
        TKeyCase{"KeypadSixWithNumLock", SDLK_KP_6, KMOD_NUM, gsPlaying, 3, 3, 0, 1, 23, gsPlaying, 0, 1, 23}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The view and step are first set to values that a new level does not have, 12 and (0, -1), so the
// 0 and (1, 0) found afterwards must come from the layout.
TEST(Keys, EnterAfterAGameOverOrAClearLaysOutTheNextLevel) {
  TGame Game;
  for (TGameState State : {gsGameOver, gsStageCleared}) {
    // Emptied in each pass, so that the start mark and the 20 red stones cannot be left over from
    // the pass before.
    ClearBoard();
    GameState = State;
    Level = 3;
    ViewX = 12;
    StepX = 0;
    StepY = -1;
    Press(SDLK_RETURN);
    EXPECT_EQ(GameState, gsReady);
    EXPECT_EQ(ViewX, 0);
    EXPECT_EQ(StepX, 1);
    EXPECT_EQ(StepY, 0);
    EXPECT_EQ(Board[9][9], ckStartMark);
    EXPECT_EQ(CountCells(ckRedStone), 20);
    // A held Enter repeats, but the level is laid out only once: after it the state is gsReady.
    Press(SDLK_RETURN, 0, true);
    EXPECT_EQ(Board[9][9], ckStartMark);
  }
}

// Five presses, the last four marked as repeats, take the interval from 23 to 28. Each repeat must
// therefore count like a first press.
TEST(Keys, HeldF2RepeatsOneMillisecondAPress) {
  TGame Game;
  for (int I = 0; I < 5; ++I) Press(SDLK_F2, 0, I > 0);
  EXPECT_EQ(Form1->DXTimer1->Interval(), 28u);
  // From 3, five presses give 2, 1, 1, 1, 1: the lower limit holds under repeats too.
  Form1->DXTimer1->SetInterval(3);
  for (int I = 0; I < 5; ++I) Press(SDLK_F3, 0, true);
  EXPECT_EQ(Form1->DXTimer1->Interval(), 1u);
}

// The TGame is made inside the loop because each pass ends the program, and the next state needs
// one that is still running.
TEST(Keys, EscEndsTheProgramInEveryState) {
  for (TGameState State : {gsReady, gsPlaying, gsGameOver, gsStageCleared}) {
    TGame Game;
    GameState = State;
    Press(SDLK_ESCAPE);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Application->ExitCode(), 0);
  }
}

TEST(Keys, F1BeforeTheStartShowsTheInstructions) {
  TGame Game;
  // Created after the game and before the key, so that the text taken belongs to the press.
  TCapturedStderr Captured;
  Press(SDLK_F1);
  const std::string Shown = Captured.Take();
  // Without a display the dialog cannot open: it says its text on standard error instead.
  EXPECT_NE(Shown.find("Information: Instructions: Use arrow keys to move around, collect the sugar cubes"),
            std::string::npos)
      << Shown;
  // The text is matched exactly as the game prints it, spelling included.
  EXPECT_NE(Shown.find("increasing your shild power (e.g. the red stones cause less damage). For more info check "
                       "the provided README.TXT file."),
            std::string::npos);
  // The dialog must leave nothing behind: the game still waits for its start, no modal level stays
  // open and the cursor is hidden.
  EXPECT_EQ(GameState, gsReady);
  EXPECT_EQ(Application->ModalLevel(), 0);
  EXPECT_EQ(Screen->Cursor(), crNone);
}

// Only the window's close event is pushed, with no SDL_QUIT, so the end must come from the
// handling of that event. The exit code is 0, as with Esc.
TEST(Keys, ClosingTheWindowEndsTheProgram) {
  TGame Game;
  SDL_Event E{};
  E.type = SDL_WINDOWEVENT;
  E.window.event = SDL_WINDOWEVENT_CLOSE;
  E.window.windowID = SDL_GetWindowID(Form1->Handle());
  SDL_PushEvent(&E);
  Application->ProcessMessages();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), 0);
}

}  // namespace
