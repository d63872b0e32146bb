// The message dialogs and the error box on SDL's offscreen driver, whose windows have real pictures: what they show,
// what answers them, what happens to the game's keys, ticks and activation meanwhile, and ending while one is open.
#include "captured.h"
#include "GameFixture.h"
#include "font_trouble.h"
#include "test_fonts.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// What the game raises while a dialog is open comes from the dialog's own loop: a script run from the application's
// idle processing plays the user's part, one step per pass, and waits on nothing but the loop.
class TScript : public TIdleClient {
public:
  using TStep = std::function<bool(TMessageForm&)>;  // true when done with this step
  explicit TScript(std::vector<TStep> Steps) : FSteps(std::move(Steps)), FStart(SDL_GetTicks()) {
    Application->AddIdleClient(this);
  }
  ~TScript() override {
    if (Application) Application->RemoveIdleClient(this);
  }
  void DoIdle() override {
    TMessageForm* Form = ActiveMessageForm();
    if (!Form) return;
    ++Seen;
    if (Next < FSteps.size() && FSteps[Next](*Form)) ++Next;
    // A dialog that does not answer would hold the test for ever: past a generous time it is closed, then ended.
    if (SDL_GetTicks() - FStart > 20000 && !FGaveUp) {
      FGaveUp = true;
      ADD_FAILURE() << "the dialog \"" << Form->Caption() << "\" is still open at step " << Next;
      SDL_Event E{};
      E.type = SDL_WINDOWEVENT;
      E.window.event = SDL_WINDOWEVENT_CLOSE;
      E.window.windowID = Form->WindowID();
      SDL_PushEvent(&E);
      E = {};
      E.type = SDL_QUIT;
      SDL_PushEvent(&E);
    } else if (SDL_GetTicks() - FStart > 30000) {
      std::fprintf(stderr, "the dialog \"%s\" cannot be closed\n", Form->Caption().c_str());
      std::_Exit(1);
    }
  }
  std::uint32_t IdleDue() const override { return 0; }
  std::size_t Next = 0;
  int Seen = 0;

private:
  std::vector<TStep> FSteps;
  std::uint32_t FStart;
  bool FGaveUp = false;
};

// The offscreen driver for one test: it makes windows with pictures, where the dummy driver has none.
class TOffscreen {
public:
  TOffscreen() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
  ~TOffscreen() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
  TOffscreen(const TOffscreen&) = delete;
  TOffscreen& operator=(const TOffscreen&) = delete;
};

void Push(SDL_Event E) { ASSERT_EQ(SDL_PushEvent(&E), 1) << SDL_GetError(); }

// One key event: a key-down (an auto-repeat when Repeat) or a key-up.
void PushKeyEvent(SDL_Window* Window, Uint32 Type, SDL_Keycode Sym, bool Repeat = false) {
  SDL_Event E{};
  E.type = Type;
  E.key.windowID = SDL_GetWindowID(Window);
  E.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  E.key.repeat = Repeat;
  E.key.keysym.sym = Sym;
  Push(E);
}

// A key pressed and let go, as from a keyboard.
void PushKey(SDL_Window* Window, SDL_Keycode Sym) {
  PushKeyEvent(Window, SDL_KEYDOWN, Sym);
  PushKeyEvent(Window, SDL_KEYUP, Sym);
}

void PushWindowEvent(SDL_Window* Window, Uint8 What) {
  SDL_Event E{};
  E.type = SDL_WINDOWEVENT;
  E.window.event = What;
  E.window.windowID = SDL_GetWindowID(Window);
  Push(E);
}

void PushClick(SDL_Window* Window, int X, int Y, Uint32 Type = 0) {
  for (Uint32 T : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
    if (Type && T != Type) continue;
    SDL_Event E{};
    E.type = T;
    E.button.windowID = SDL_GetWindowID(Window);
    E.button.button = SDL_BUTTON_LEFT;
    E.button.state = T == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    E.button.x = X;
    E.button.y = Y;
    Push(E);
  }
}

void PushQuit() {
  SDL_Event E{};
  E.type = SDL_QUIT;
  Push(E);
}

Uint32 PixelOf(SDL_Surface* S, int X, int Y) {
  return static_cast<const Uint32*>(S->pixels)[Y * S->pitch / 4 + X] & 0xFFFFFF;
}

int Red(Uint32 P) { return (P >> 16) & 0xFF; }
int Green(Uint32 P) { return (P >> 8) & 0xFF; }
int Blue(Uint32 P) { return P & 0xFF; }

// Counts the game's ticks, which still run the game's own.
struct TTickCounter {
  TTickCounter() : Original(Form1->DXTimer1->OnTimer) {
    Form1->DXTimer1->OnTimer = [this](TObject* Sender, int Lag) {
      ++Ticks;
      Original(Sender, Lag);
    };
  }
  TTimerEvent Original;
  int Ticks = 0;
};

const std::string Instructions =
    "Instructions: Use arrow keys to move around, collect the sugar cubes to increase your dramatically decreasing "
    "energy and avoid the red killer stones. The game ends if your energy equals zero. The yellow stones help you to "
    "survive by increasing your shild power (e.g. the red stones cause less damage). For more info check the provided "
    "README.TXT file.";

// With two blanks after "(much)".
const std::string SlowMachine =
    "Warning: It's not possible to run the game at full speed. Due to the nature of the game it makes not much sense "
    "to play it with (much)  less speed than required. You may try 16bit colour depth or fullscreen in order to "
    "increase the performance. However, you still may continue. For more info check the provided README.TXT file.";

std::string Joined(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const std::string& L : Lines) Text += (Text.empty() ? "" : " ") + L;
  return Text;
}

class DialogTest : public ::testing::Test {
protected:
  TOffscreen Offscreen;
  TGame Game;

  void PressF1() {
    PushKey(Form1->Handle(), SDLK_F1);
    Application->ProcessMessages();
  }

};

// Test parameters print as their names.
template <class T>
concept TNamedCase = requires(const T& C) { C.Name; };
template <TNamedCase T>
void PrintTo(const T& C, std::ostream* Out) {
  *Out << C.Name;
}

// ---------------------------------------------------------------------------------------------------------------
// Answering

struct TAnswer {
  const char* Name;
  std::function<void(TMessageForm&)> Give;
};

class DialogAnswers : public DialogTest, public ::testing::WithParamInterface<TAnswer> {};

TEST_P(DialogAnswers, PressOKAndTheGameGoesOnWhereItWas) {
  bool StayedOpen = false;
  TScript Script({
      // Keys that are not the button's leave the dialog open.
      [](TMessageForm& F) {
        for (SDL_Keycode Sym : {SDLK_a, SDLK_F1, SDLK_LEFT, SDLK_TAB}) PushKey(F.Handle(), Sym);
        return true;
      },
      [&](TMessageForm&) { return StayedOpen = true; },
      [](TMessageForm& F) {
        GetParam().Give(F);
        return true;
      },
  });
  PressF1();
  EXPECT_TRUE(StayedOpen);
  EXPECT_EQ(Script.Next, 3u) << "the dialog closed before it was answered";
  EXPECT_EQ(ActiveMessageForm(), nullptr);
  EXPECT_EQ(Application->ModalLevel(), 0);
  EXPECT_EQ(GameState, gsReady);
  EXPECT_EQ(StepX, 1) << "Left went to the game";
  EXPECT_FALSE(Application->Terminated());
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogAnswers,
    ::testing::Values(TAnswer{"Enter", [](TMessageForm& F) { PushKey(F.Handle(), SDLK_RETURN); }},
                      TAnswer{"KeypadEnter", [](TMessageForm& F) { PushKey(F.Handle(), SDLK_KP_ENTER); }},
                      TAnswer{"Space", [](TMessageForm& F) { PushKey(F.Handle(), SDLK_SPACE); }},
                      TAnswer{"Esc", [](TMessageForm& F) { PushKey(F.Handle(), SDLK_ESCAPE); }},
                      TAnswer{"CloseBox", [](TMessageForm& F) { PushWindowEvent(F.Handle(), SDL_WINDOWEVENT_CLOSE); }},
                      TAnswer{"Click",
                              [](TMessageForm& F) {
                                int X, Y, W, H;
                                F.ButtonBounds(X, Y, W, H);
                                PushClick(F.Handle(), X + W / 2, Y + H / 2);
                              }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// How each answer closes each dialog: Enter and Esc on their key-down, Space on its release as a focused button is
// pressed, a click on its release over the button. What follows the closing key (its repeats, its release) stays
// the dialog's: a held Space does not start play, a held Esc does not end the game. Then keys are the game's again.
// (A held key's repeats after the focus has moved from the closed dialog to the main form, which SDL sends as a new
// press, are known only to a real X server: the end-to-end case dialog_keys holds them.)
enum TOpenDialog { odInstructions, odWarning };

struct TClosingCase {
  const char* Name;
  TOpenDialog Dialog;
  SDL_Keycode Sym;  // 0 for a click
  bool PressesOnDown;
};

class ClosingKeys : public DialogTest, public ::testing::WithParamInterface<TClosingCase> {};

TEST_P(ClosingKeys, CloseTheDialogAndWhatFollowsStaysTheDialogs) {
  const TClosingCase& C = GetParam();
  bool OpenAfterDown = false;
  const auto Repeats = [&](SDL_Window* To) {
    for (int I = 0; I < 3; ++I) PushKeyEvent(To, SDL_KEYDOWN, C.Sym, true);
  };
  const auto Button = [](TMessageForm& F, Uint32 Type) {
    int X, Y, W, H;
    F.ButtonBounds(X, Y, W, H);
    PushClick(F.Handle(), X + W / 2, Y + H / 2, Type);
  };
  TScript Script({
      [&](TMessageForm& F) {
        if (!C.Sym) {
          Button(F, SDL_MOUSEBUTTONDOWN);
          return true;
        }
        PushKeyEvent(F.Handle(), SDL_KEYDOWN, C.Sym);
        // A key that presses on its key-down closes the dialog at once: the rest of it comes to the main form,
        // which has the focus again.
        if (C.PressesOnDown) {
          Repeats(Form1->Handle());
          PushKeyEvent(Form1->Handle(), SDL_KEYUP, C.Sym);
        }
        return true;
      },
      [&](TMessageForm& F) {
        OpenAfterDown = true;
        if (!C.Sym) {
          Button(F, SDL_MOUSEBUTTONUP);
          return true;
        }
        Repeats(F.Handle());
        return true;
      },
      [&](TMessageForm& F) {
        EXPECT_EQ(ActiveMessageForm(), &F) << "the repeats pressed OK";
        PushKeyEvent(F.Handle(), SDL_KEYUP, C.Sym);
        return true;
      },
  });
  TGameState Before;
  if (C.Dialog == odInstructions) {
    Before = gsReady;
    PressF1();
  } else {
    ClearBoard();
    Before = GameState = gsPlaying;
    SpeedCheck = true;
    SlowTicks = 98;
    Tick();
    Application->ProcessMessages();
    EXPECT_FALSE(SpeedCheck) << "the warning was not confirmed";
    EXPECT_TRUE(Form1->DXTimer1->Running());
  }
  EXPECT_GE(Script.Next, 1u) << "no dialog opened";
  EXPECT_EQ(OpenAfterDown, !C.PressesOnDown);
  EXPECT_EQ(ActiveMessageForm(), nullptr);
  EXPECT_EQ(GameState, Before) << "the closing key reached the game";
  EXPECT_FALSE(Application->Terminated()) << "the closing key reached the game";
  PushKey(Form1->Handle(), SDLK_ESCAPE);
  Application->ProcessMessages();
  EXPECT_TRUE(Application->Terminated()) << "a fresh Esc did not reach the game";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ClosingKeys,
                         ::testing::Values(TClosingCase{"InstructionsEnter", odInstructions, SDLK_RETURN, true},
                                           TClosingCase{"InstructionsSpace", odInstructions, SDLK_SPACE, false},
                                           TClosingCase{"InstructionsEsc", odInstructions, SDLK_ESCAPE, true},
                                           TClosingCase{"InstructionsClick", odInstructions, 0, false},
                                           TClosingCase{"WarningEnter", odWarning, SDLK_RETURN, true},
                                           TClosingCase{"WarningSpace", odWarning, SDLK_SPACE, false},
                                           TClosingCase{"WarningEsc", odWarning, SDLK_ESCAPE, true},
                                           TClosingCase{"WarningClick", odWarning, 0, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A Space that went down on the main form before a dialog opened (pressed on the heels of F1, or held on from play
// into the slow-machine warning): the dialog gets its repeats and its release without having seen it go down, and
// neither pushes the button nor presses it. A fresh Space then answers the dialog.
struct THeldSpaceCase {
  const char* Name;
  TOpenDialog Dialog;
};

class HeldSpace : public DialogTest, public ::testing::WithParamInterface<THeldSpaceCase> {};

TEST_P(HeldSpace, ItsRepeatsAndItsReleaseLeaveTheDialogOpen) {
  std::vector<Uint32> ButtonAtOpen;
  const auto Button = [](TMessageForm& F) {
    int X, Y, W, H;
    F.ButtonBounds(X, Y, W, H);
    std::vector<Uint32> Pixels;
    for (int J = Y; J < Y + H; ++J)
      for (int I = X; I < X + W; ++I) Pixels.push_back(PixelOf(F.Picture(), I, J));
    return Pixels;
  };
  bool UpAfterRepeats = false, OpenAfterRelease = false;
  TScript Script({
      [&](TMessageForm& F) {
        ButtonAtOpen = Button(F);
        for (int I = 0; I < 5; ++I) PushKeyEvent(F.Handle(), SDL_KEYDOWN, SDLK_SPACE, true);
        return true;
      },
      [&](TMessageForm& F) {
        UpAfterRepeats = Button(F) == ButtonAtOpen;
        PushKeyEvent(F.Handle(), SDL_KEYUP, SDLK_SPACE);
        return true;
      },
      [&](TMessageForm& F) {
        OpenAfterRelease = true;
        EXPECT_EQ(Button(F), ButtonAtOpen) << "the release left the button pushed";
        PushKey(F.Handle(), SDLK_SPACE);
        return true;
      },
  });
  if (GetParam().Dialog == odInstructions) {
    PushKey(Form1->Handle(), SDLK_F1);
    PushKeyEvent(Form1->Handle(), SDL_KEYDOWN, SDLK_SPACE);
    Application->ProcessMessages();
    EXPECT_EQ(GameState, gsReady) << "the Space behind F1 reached the game";
  } else {
    ClearBoard();
    GameState = gsPlaying;
    SpeedCheck = true;
    SlowTicks = 98;
    PushKeyEvent(Form1->Handle(), SDL_KEYDOWN, SDLK_SPACE);
    Application->ProcessMessages();
    Tick();
    Application->ProcessMessages();
    EXPECT_FALSE(SpeedCheck) << "the warning was not confirmed";
  }
  ASSERT_GE(Script.Next, 1u) << "no dialog opened";
  EXPECT_TRUE(UpAfterRepeats) << "the repeats pushed the button";
  EXPECT_TRUE(OpenAfterRelease) << "the release of a Space held from before pressed OK";
  EXPECT_EQ(Script.Next, 3u);
  EXPECT_EQ(ActiveMessageForm(), nullptr);
  EXPECT_FALSE(Application->Terminated());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, HeldSpace,
                         ::testing::Values(THeldSpaceCase{"Instructions", odInstructions},
                                           THeldSpaceCase{"Warning", odWarning}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(DialogTest, AClickBesideTheButtonOrOneReleasedOffItDoesNotAnswer) {
  int Step = 0;
  TScript Script({
      [&](TMessageForm& F) {
        int X, Y, W, H;
        F.ButtonBounds(X, Y, W, H);
        PushClick(F.Handle(), X - 3, Y + H / 2);
        PushClick(F.Handle(), X + W / 2, Y + H / 2, SDL_MOUSEBUTTONDOWN);
        PushClick(F.Handle(), X + W + 5, Y + H / 2, SDL_MOUSEBUTTONUP);
        return true;
      },
      [&](TMessageForm&) { return ++Step, true; },
      [](TMessageForm& F) {
        PushKey(F.Handle(), SDLK_SPACE);
        return true;
      },
  });
  PressF1();
  EXPECT_EQ(Step, 1) << "the dialog closed on a click that missed its button";
  EXPECT_EQ(Script.Next, 3u);
}

// ---------------------------------------------------------------------------------------------------------------
// What the dialog shows

struct TKindCase {
  const char* Name;
  TMsgDlgType Kind;
  const char* Caption;
  // The text the game shows in a dialog of this kind.
  const std::string& Text;
  // A pixel of the icon well inside its shape, and whether the colour there is mostly blue, yellow or red; and a
  // pixel of its mark ("i", "!", the cross) with the mark's colour. In the icon's own 32 x 32 square.
  int IconX, IconY;
  char Hue;
  int MarkX, MarkY;
  Uint32 Mark;
};

class DialogKinds : public DialogTest, public ::testing::WithParamInterface<TKindCase> {};

TEST_P(DialogKinds, ShowCaptionIconWrappedTextAndTheButton) {
  const TKindCase& C = GetParam();
  bool Checked = false;
  TScript Script({[&](TMessageForm& F) {
    Checked = true;
    EXPECT_EQ(F.Caption(), C.Caption);
    EXPECT_STREQ(SDL_GetWindowTitle(F.Handle()), C.Caption);
    EXPECT_EQ(Joined(F.Lines()), C.Text) << "the text is broken between words, nothing lost, no blank collapsed";
    EXPECT_GE(F.Lines().size(), 4u);
    SDL_Surface* S = F.Picture();
    // The window shows the dialog's picture.
    SDL_Surface* Shown = SDL_GetWindowSurface(F.Handle());
    EXPECT_NE(Shown, nullptr);
    if (Shown) {
      EXPECT_EQ(Shown->w, S->w);
      EXPECT_EQ(PixelOf(Shown, 12 + C.IconX, 12 + C.IconY), PixelOf(S, 12 + C.IconX, 12 + C.IconY));
      int Same = 0;
      for (int Y = 0; Y < S->h; ++Y)
        for (int X = 0; X < S->w; ++X) Same += PixelOf(Shown, X, Y) == PixelOf(S, X, Y);
      EXPECT_EQ(Same, S->w * S->h) << "the window does not show the whole picture";
    }
    EXPECT_LE(S->w, 12 + 32 + 12 + 440 + 12) << "no wider than reads well";
    // The icon sits at the top left, inside the margin of 12 pixels.
    const Uint32 Icon = PixelOf(S, 12 + C.IconX, 12 + C.IconY);
    EXPECT_EQ(PixelOf(S, 12 + C.MarkX, 12 + C.MarkY), C.Mark);
    switch (C.Hue) {
      case 'b': EXPECT_TRUE(Blue(Icon) > 150 && Red(Icon) < 60) << std::hex << Icon; break;
      case 'y': EXPECT_TRUE(Red(Icon) > 200 && Green(Icon) > 150 && Blue(Icon) < 60) << std::hex << Icon; break;
      case 'r': EXPECT_TRUE(Red(Icon) > 150 && Green(Icon) < 60 && Blue(Icon) < 60) << std::hex << Icon; break;
    }
    // Dark letters on the light face: every line has ink, and the face shows between the lines' ends and the edge.
    int Ink = 0;
    for (int Y = 12; Y < 12 + 13 * 4; ++Y)
      for (int X = 56; X < S->w - 12; ++X) Ink += Red(PixelOf(S, X, Y)) < 80;
    EXPECT_GT(Ink, 400);
    EXPECT_EQ(PixelOf(S, S->w - 2, 2), 0xF0F0F0u);
    // The button: a black frame, "OK" in its middle, and the dotted focus mark four pixels inside.
    int X, Y, W, H;
    F.ButtonBounds(X, Y, W, H);
    EXPECT_EQ(X, (S->w - W) / 2) << "centred";
    EXPECT_EQ(PixelOf(S, X, Y), 0u);
    EXPECT_EQ(PixelOf(S, X + W - 1, Y + H - 1), 0u);
    EXPECT_EQ(PixelOf(S, X + 4, Y + 4), 0u);
    EXPECT_NE(PixelOf(S, X + 5, Y + 4), 0u);
    EXPECT_EQ(PixelOf(S, X + 6, Y + 4), 0u);
    int Label = 0;
    for (int J = Y + 6; J < Y + H - 6; ++J)
      for (int I = X + 6; I < X + W - 6; ++I) Label += Red(PixelOf(S, I, J)) < 80;
    EXPECT_GT(Label, 20) << "no OK on the button";
    PushKey(F.Handle(), SDLK_RETURN);
    return true;
  }});
  EXPECT_EQ(MessageDlg(C.Text, C.Kind, {mbOK}, 0), mrOk);
  EXPECT_TRUE(Checked);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogKinds,
                         ::testing::Values(TKindCase{"Information", mtInformation, "Information", Instructions, 16, 28,
                                                     'b', 16, 20, 0xFFFFFF},
                                           TKindCase{"Warning", mtWarning, "Warnung", SlowMachine, 8, 26, 'y', 16, 15,
                                                     0x000000},
                                           TKindCase{"Error", mtError, "Fehler", Instructions, 16, 4, 'r', 16, 16,
                                                     0xFFFFFF}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Where the system's fonts fail (none at all, the only one damaged so that it draws nothing, a fontconfig cache that
// crashes whoever trusts it) the instructions show all the same, in the program's own DejaVu Sans: the very face
// fontconfig finds here, so the dialog's picture is the one drawn with the system's fonts.
TEST_F(DialogTest, WhereTheSystemsFontsFailTheInstructionsShowInTheProgramsOwnFont) {
  const auto Shown = [this](std::vector<std::string>& Lines) {
    std::vector<Uint32> Picture;
    TScript Script({[&](TMessageForm& F) {
      Lines = F.Lines();
      SDL_Surface* S = SDL_GetWindowSurface(F.Handle());
      if (S)
        for (int Y = 0; Y < S->h; ++Y)
          for (int X = 0; X < S->w; ++X) Picture.push_back(PixelOf(S, X, Y));
      PushKey(F.Handle(), SDLK_RETURN);
      return true;
    }});
    PressF1();
    return Picture;
  };
  std::vector<std::string> Lines;
  const std::vector<Uint32> WithFonts = Shown(Lines);
  ASSERT_FALSE(WithFonts.empty());
  for (const TFontTroubleKind Kind : {ftNoFont, ftUndrawableFont, ftDamagedCache}) {
    SCOPED_TRACE(Kind);
    TFontTrouble Trouble(Kind);
    ASSERT_TRUE(Trouble.Ready());
    TCapturedStderr Said;
    Lines.clear();
    EXPECT_EQ(Shown(Lines), WithFonts);
    EXPECT_EQ(Joined(Lines), Instructions);
    const std::string Text = Said.Take();
    EXPECT_EQ(Text.find("Cannot show the dialog"), std::string::npos) << Text;
    EXPECT_LE(StandInLines(Text), 1) << "said more than once: " << Text;
    EXPECT_EQ(ActiveMessageForm(), nullptr);
  }
}

// The address space limited to a little more than the game holds (ulimit -v): F1 ends the program with exit code
// 1 and a line saying why, before the dialog asks the window system for anything (where an allocation that fails
// inside Xlib aborts in xcb or waits for good); the game never goes on without its dialog. In a process of the test
// binary's own, which ends as the program would.
[[noreturn]] void PressF1WithTooLittleMemory() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  rlim_t Size = 0;
  while (std::getline(Status, Line))
    if (Line.rfind("VmSize:", 0) == 0) Size = std::stoull(Line.substr(7)) * 1024;
  rlimit Old{};
  getrlimit(RLIMIT_AS, &Old);
  const rlimit Tight{Size + (512 << 10), Old.rlim_max};
  if (Size == 0 || setrlimit(RLIMIT_AS, &Tight) != 0) {
    std::fputs("cannot limit the address space\n", stderr);
    std::_Exit(2);
  }
  PushKey(Form1->Handle(), SDLK_F1);
  Application->ProcessMessages();
  setrlimit(RLIMIT_AS, &Old);
  if (ActiveMessageForm()) std::fputs("a dialog is open\n", stderr);
  if (!Application->Terminated()) std::fputs("the program goes on\n", stderr);
  std::fflush(stderr);
  std::_Exit(Application->Terminated() && !ActiveMessageForm() ? Application->ExitCode() : 2);
}

TEST_F(DialogTest, TooLittleMemoryForADialogEndsTheProgramWithExitCode1AndALineSayingWhy) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "no limit on the address space fits the sanitizers' shadow memory";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(PressF1WithTooLittleMemory(), ::testing::ExitedWithCode(1),
              "pellimore: Cannot show the dialog: [^\n]*Out of memory\n$");
}

// The faces a desktop may offer for MS Sans Serif. Each line of the instructions and of the slow-machine warning
// shows its letters in the text's column (right of the icon, inside the margin) and above the button, each in its
// own band of rows, and the button's label lies inside the button's face.
class DialogFontTest : public DialogTest, public ::testing::WithParamInterface<TSubstitute> {};

INSTANTIATE_TEST_SUITE_P(Substitutes, DialogFontTest, ::testing::ValuesIn(Substitutes), SubstituteName);

TEST_P(DialogFontTest, EveryLineAndTheButtonsLabelFitTheirPlaces) {
  const std::string File = InstalledFile(GetParam());
  if (File.empty()) GTEST_SKIP() << GetParam().Family << " is not installed here (" << GetParam().Package << ")";
  const TTestFonts Fonts({File}, GetParam().Family);
  ASSERT_TRUE(Fonts.Ready());
  const std::string Found = TCanvasFont::FindFile("MS Sans Serif");
  ASSERT_FALSE(Found.empty());
  ASSERT_EQ(std::filesystem::canonical(Found), std::filesystem::canonical(File)) << "another face for the dialogs";
  for (const std::string* Text : {&Instructions, &SlowMachine}) {
    SCOPED_TRACE(Text->substr(0, 12));
    int Checked = 0;
    TScript Script({[&](TMessageForm& F) {
      ++Checked;
      EXPECT_EQ(Joined(F.Lines()), *Text);
      SDL_Surface* S = F.Picture();
      int BX, BY, BW, BH;
      F.ButtonBounds(BX, BY, BW, BH);
      const auto Dark = [&](int X, int Y) { return Red(PixelOf(S, X, Y)) < 128; };
      const auto InIcon = [](int X, int Y) { return X >= 12 && X < 44 && Y >= 12 && Y < 44; };
      const auto InButton = [&](int X, int Y) { return X >= BX && X < BX + BW && Y >= BY && Y < BY + BH; };
      // Rows with letters, top to bottom, and the bands they make: one a line.
      std::vector<int> Bands;
      bool InBand = false;
      int Misplaced = 0;
      for (int Y = 0; Y < S->h; ++Y) {
        bool Any = false;
        for (int X = 0; X < S->w; ++X) {
          if (!Dark(X, Y) || InIcon(X, Y) || InButton(X, Y)) continue;
          Any = true;
          if (!(X >= 56 && X < S->w - 12 && Y >= 12 && Y < BY) && Misplaced++ == 0)
            ADD_FAILURE() << "a letter out of place at " << X << ", " << Y;
        }
        if (Any && !InBand) Bands.push_back(Y);
        InBand = Any;
      }
      EXPECT_EQ(Misplaced, 0);
      EXPECT_EQ(Bands.size(), F.Lines().size()) << "lines run into each other, or one is missing";
      // "OK" inside the dotted focus mark; between it and the frame nothing but the face.
      int Label = 0, Astray = 0;
      for (int Y = BY + 2; Y < BY + BH - 2; ++Y)
        for (int X = BX + 2; X < BX + BW - 2; ++X) {
          if (Y == BY + 4 || Y == BY + BH - 5 || X == BX + 4 || X == BX + BW - 5 || !Dark(X, Y)) continue;
          if (X > BX + 4 && X < BX + BW - 5 && Y > BY + 4 && Y < BY + BH - 5)
            ++Label;
          else
            ++Astray;
        }
      EXPECT_GT(Label, 20) << "no label on the button";
      EXPECT_EQ(Astray, 0) << "the label reaches past the focus mark";
      PushKey(F.Handle(), SDLK_RETURN);
      return true;
    }});
    EXPECT_EQ(MessageDlg(*Text, Text == &Instructions ? mtInformation : mtWarning, {mbOK}, 0), mrOk);
    EXPECT_EQ(Checked, 1);
  }
}

TEST_F(DialogTest, ThePointerShowsWhileADialogIsOpen) {
  ASSERT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  int Shown = -1;
  TScript Script({[&](TMessageForm& F) {
    Shown = SDL_ShowCursor(SDL_QUERY);
    PushKey(F.Handle(), SDLK_SPACE);
    return true;
  }});
  PressF1();
  EXPECT_EQ(Shown, SDL_ENABLE);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

// ---------------------------------------------------------------------------------------------------------------
// F1, keys and ticks under the dialogs

TEST_F(DialogTest, F1OpensTheInstructionsOnlyBeforeTheStart) {
  for (TGameState State : {gsReady, gsPlaying, gsGameOver, gsStageCleared}) {
    SCOPED_TRACE(State);
    GameState = State;
    std::string Caption;
    TScript Script({[&](TMessageForm& F) {
      Caption = F.Caption();
      EXPECT_EQ(F.DlgType(), mtInformation);
      EXPECT_EQ(Joined(F.Lines()), Instructions);
      PushKey(F.Handle(), SDLK_ESCAPE);
      return true;
    }});
    PressF1();
    EXPECT_EQ(Caption, State == gsReady ? "Information" : "");
    EXPECT_EQ(GameState, State);
    EXPECT_FALSE(Application->Terminated());
  }
}

TEST_F(DialogTest, KeysPressedWhileADialogIsOpenNeverReachTheGame) {
  const std::uint32_t Interval = Form1->DXTimer1->Interval();
  TScript Script({
      [](TMessageForm&) {
        // To the main form, as if it had the keyboard, and to the dialog: neither reaches FormKeyDown.
        for (SDL_Window* W : {Form1->Handle(), ActiveMessageForm()->Handle()})
          for (SDL_Keycode Sym : {SDLK_LEFT, SDLK_UP, SDLK_F2, SDLK_F3, SDLK_KP_4, SDLK_F1}) PushKey(W, Sym);
        // Space and Esc to the main form neither start play nor end the program, nor answer the dialog.
        PushKey(Form1->Handle(), SDLK_SPACE);
        PushKey(Form1->Handle(), SDLK_ESCAPE);
        return true;
      },
      [](TMessageForm&) { return true; },
      [](TMessageForm& F) {
        EXPECT_EQ(Application->ModalLevel(), 1) << "F1 opened a second dialog";
        PushKey(F.Handle(), SDLK_RETURN);
        return true;
      },
  });
  PressF1();
  EXPECT_EQ(Script.Next, 3u) << "a key to the main form answered the dialog";
  EXPECT_EQ(GameState, gsReady);
  EXPECT_EQ(StepX, 1);
  EXPECT_EQ(StepY, 0);
  EXPECT_EQ(Form1->DXTimer1->Interval(), Interval);
  EXPECT_FALSE(Application->Terminated());
  // And afterwards the keys are the game's again.
  PushKey(Form1->Handle(), SDLK_SPACE);
  Application->ProcessMessages();
  EXPECT_EQ(GameState, gsPlaying);
}

TEST_F(DialogTest, TicksGoOnUnderTheInstructions) {
  TTickCounter Counter;
  TScript Script({
      [&](TMessageForm&) { return Counter.Ticks >= 3; },
      [&](TMessageForm& F) {
        PushKey(F.Handle(), SDLK_SPACE);
        return true;
      },
  });
  PressF1();
  EXPECT_EQ(Script.Next, 2u);
  EXPECT_GE(Counter.Ticks, 3);
}

TEST_F(DialogTest, TheWarningStopsTheTicksAndSpaceSwitchesTheCheckOff) {
  TTickCounter Counter;
  ClearBoard();
  GameState = gsPlaying;
  SpeedCheck = true;
  SlowTicks = 98;
  int AtOpen = -1;
  std::uint32_t Since = 0;
  bool Running = true;
  TScript Script({
      [&](TMessageForm& F) {
        EXPECT_EQ(F.Caption(), "Warnung");
        EXPECT_EQ(F.DlgType(), mtWarning);
        EXPECT_EQ(Joined(F.Lines()), SlowMachine);
        AtOpen = Counter.Ticks;
        Since = Form1->DXTimer1->Clock();
        Running = Form1->DXTimer1->Running();
        return true;
      },
      // Five intervals of the timer's own clock pass with the warning open.
      [&](TMessageForm&) { return Form1->DXTimer1->Clock() - Since >= 5 * Form1->DXTimer1->Interval(); },
      [&](TMessageForm& F) {
        EXPECT_EQ(Counter.Ticks, AtOpen) << "ticks ran under the warning";
        PushKey(F.Handle(), SDLK_SPACE);
        return true;
      },
  });
  Tick();
  EXPECT_EQ(Script.Next, 3u);
  EXPECT_FALSE(Running);
  EXPECT_FALSE(SpeedCheck);
  EXPECT_TRUE(Form1->DXTimer1->Enabled());
  EXPECT_TRUE(Form1->DXTimer1->Running());
}

// The error box runs no idle processing, so no script can act under it: it is answered by an event that an SDL
// timer posts once it has been open for a while, and what it showed is read when its window is shown.
class TErrorBoxAnswer {
public:
  // Posts Event Delay ms after the error box shows; a key goes to the box's own window.
  TErrorBoxAnswer(SDL_Event Event, std::uint32_t Delay) : FEvent(Event), FDelay(Delay) {
    SDL_AddEventWatch(&Watch, this);
  }
  ~TErrorBoxAnswer() {
    SDL_DelEventWatch(&Watch, this);
    if (FTimer) SDL_RemoveTimer(FTimer);
  }
  TErrorBoxAnswer(const TErrorBoxAnswer&) = delete;
  TErrorBoxAnswer& operator=(const TErrorBoxAnswer&) = delete;
  bool Shown = false;
  std::string Caption;
  std::vector<std::string> Lines;
  std::uint32_t ShownAt = 0;
  int TicksAtShow = -1;
  int* Ticks = nullptr;
  bool Signal = false;

private:
  static int Watch(void* Data, SDL_Event* E) {
    auto* Self = static_cast<TErrorBoxAnswer*>(Data);
    TMessageForm* Form = ActiveMessageForm();
    if (E->type != SDL_WINDOWEVENT || E->window.event != SDL_WINDOWEVENT_SHOWN || Self->Shown || !Form ||
        Form->DlgType() != mtError || E->window.windowID != Form->WindowID())
      return 0;
    Self->Shown = true;
    Self->Caption = Form->Caption();
    Self->Lines = Form->Lines();
    Self->ShownAt = SDL_GetTicks();
    if (Self->Ticks) Self->TicksAtShow = *Self->Ticks;
    if (Self->FEvent.type == SDL_KEYDOWN) Self->FEvent.key.windowID = Form->WindowID();
    Self->FTimer = SDL_AddTimer(Self->FDelay, &Post, Self);
    return 0;
  }
  static Uint32 Post(Uint32, void* Data) {
    auto* Self = static_cast<TErrorBoxAnswer*>(Data);
    if (Self->Signal)
      kill(getpid(), SIGTERM);
    else
      SDL_PushEvent(&Self->FEvent);
    return 0;
  }
  SDL_Event FEvent;
  std::uint32_t FDelay;
  SDL_TimerID FTimer = 0;
};

SDL_Event KeyEvent(SDL_Keycode Sym) {
  SDL_Event E{};
  E.type = SDL_KEYDOWN;
  E.key.state = SDL_PRESSED;
  E.key.keysym.sym = Sym;
  return E;
}

TEST_F(DialogTest, TheErrorBoxShowsTheErrorUnderTheTitleAndNoTickRunsWhileItIsOpen) {
  TTickCounter Counter;
  TErrorBoxAnswer Answer(KeyEvent(SDLK_RETURN), 5 * Form1->DXTimer1->Interval());
  Answer.Ticks = &Counter.Ticks;
  TCapturedStderr Captured;
  Application->ShowException(Exception("Wave is invalid"));
  const std::string Said = Captured.Take();
  const std::uint32_t Open = SDL_GetTicks() - Answer.ShownAt;
  ASSERT_TRUE(Answer.Shown);
  EXPECT_EQ(Answer.Caption, "pellimore");
  EXPECT_EQ(Joined(Answer.Lines), "Wave is invalid");
  EXPECT_NE(Said.find("pellimore: Wave is invalid"), std::string::npos) << Said;
  EXPECT_GE(Open, 5 * Form1->DXTimer1->Interval());
  EXPECT_EQ(Counter.Ticks, Answer.TicksAtShow) << "ticks ran under the error box";
  EXPECT_EQ(Application->ModalLevel(), 0);
  EXPECT_FALSE(Application->Terminated());
  EXPECT_TRUE(Form1->DXTimer1->Running()) << "the timer goes on after the error";
}

// ---------------------------------------------------------------------------------------------------------------
// Ending the program while a dialog is open

enum TDialogKind { dkInstructions, dkWarning, dkErrorBox };
enum TEnding { enQuit, enCloseBox, enSigTerm };

struct TEndCase {
  const char* Name;
  TDialogKind Dialog;
  TEnding Ending;
};

class EndingUnderADialog : public DialogTest, public ::testing::WithParamInterface<TEndCase> {};

TEST_P(EndingUnderADialog, EndsTheLoopAndTheProgramWithExitCode0) {
  const TEndCase& C = GetParam();
  const auto End = [&C] {
    switch (C.Ending) {
      case enQuit: PushQuit(); break;
      case enCloseBox: PushWindowEvent(Form1->Handle(), SDL_WINDOWEVENT_CLOSE); break;
      case enSigTerm: kill(getpid(), SIGTERM); break;
    }
  };
  int Passes = 0;
  TScript Script({[&](TMessageForm&) {
    End();
    return true;
  }, [&](TMessageForm&) { return ++Passes, false; }});
  std::unique_ptr<TErrorBoxAnswer> Answer;
  if (C.Dialog == dkErrorBox) {
    SDL_Event E{};
    if (C.Ending == enCloseBox) {
      E.type = SDL_WINDOWEVENT;
      E.window.event = SDL_WINDOWEVENT_CLOSE;
      E.window.windowID = SDL_GetWindowID(Form1->Handle());
    } else {
      E.type = SDL_QUIT;
    }
    Answer = std::make_unique<TErrorBoxAnswer>(E, 20);
    Answer->Signal = C.Ending == enSigTerm;
  }
  const std::uint32_t Start = SDL_GetTicks();
  TCapturedStderr Captured;
  switch (C.Dialog) {
    case dkInstructions: PressF1(); break;
    case dkWarning:
      ClearBoard();
      GameState = gsPlaying;
      SpeedCheck = true;
      SlowTicks = 98;
      Tick();
      break;
    case dkErrorBox: Application->ShowException(Exception("Wave is invalid")); break;
  }
  Captured.Take();
  if (C.Dialog == dkErrorBox)
    EXPECT_TRUE(Answer->Shown);
  else
    EXPECT_GE(Script.Next, 1u) << "no dialog opened";
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), 0);
  EXPECT_EQ(ActiveMessageForm(), nullptr);
  EXPECT_EQ(Application->ModalLevel(), 0);
  EXPECT_LE(Passes, 2) << "the dialog's loop went on after the end";
  EXPECT_LT(SDL_GetTicks() - Start, 2000u);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EndingUnderADialog,
                         ::testing::Values(TEndCase{"InstructionsQuit", dkInstructions, enQuit},
                                           TEndCase{"InstructionsCloseBox", dkInstructions, enCloseBox},
                                           TEndCase{"InstructionsSigTerm", dkInstructions, enSigTerm},
                                           TEndCase{"WarningQuit", dkWarning, enQuit},
                                           TEndCase{"WarningCloseBox", dkWarning, enCloseBox},
                                           TEndCase{"WarningSigTerm", dkWarning, enSigTerm},
                                           TEndCase{"ErrorBoxQuit", dkErrorBox, enQuit},
                                           TEndCase{"ErrorBoxCloseBox", dkErrorBox, enCloseBox},
                                           TEndCase{"ErrorBoxSigTerm", dkErrorBox, enSigTerm}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------------------------------------------------------
// Activation with a dialog open

struct TFocusCase {
  const char* Name;
  // The focus events, in order: which window ('m' main form, 'd' dialog) and whether it gains ('+') or loses ('-').
  const char* Events;
  bool ActiveAfter;
};

class FocusUnderADialog : public DialogTest, public ::testing::WithParamInterface<TFocusCase> {};

TEST_P(FocusUnderADialog, AnotherProgramMakesUsInactiveOurOwnWindowsDoNot) {
  const TFocusCase& C = GetParam();
  std::uint32_t Sent = 0;
  bool Active = !C.ActiveAfter, Running = !C.ActiveAfter;
  TScript Script({
      [&](TMessageForm& F) {
        for (const char* P = C.Events; *P; P += 2)
          PushWindowEvent(P[0] == 'm' ? Form1->Handle() : F.Handle(),
                          P[1] == '+' ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
        Sent = SDL_GetTicks();
        return true;
      },
      // Past the grace a loss is given to see whether the focus has come to another of our windows.
      [&](TMessageForm&) { return SDL_GetTicks() - Sent > 2 * TApplication::FocusGrace; },
      [&](TMessageForm& F) {
        Active = Application->Active();
        Running = Form1->DXTimer1->Running();
        PushKey(F.Handle(), SDLK_RETURN);
        return true;
      },
  });
  PressF1();
  EXPECT_EQ(Script.Next, 3u);
  EXPECT_EQ(Active, C.ActiveAfter);
  EXPECT_EQ(Running, C.ActiveAfter) << "the timer follows the activation";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FocusUnderADialog,
                         ::testing::Values(TFocusCase{"DialogToAnotherProgram", "d+d-", false},
                                           TFocusCase{"MainFormToDialog", "m+m-d+", true},
                                           TFocusCase{"DialogToMainForm", "d+d-m+", true},
                                           TFocusCase{"AwayAndBackToTheDialog", "d-d+", true},
                                           TFocusCase{"AwayAndBackToTheMainForm", "m-m+", true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The focus moving from the main form to the dialog may come in two batches: the loss in one pass of the loop, the
// gain in a later one. Within the grace the application stays active all along, and its timer running; a pass that
// came later than the grace (a busy machine) proves nothing, and the case is tried again.
TEST_F(DialogTest, AFocusRegainedInALaterPassWithinTheGraceKeepsUsActive) {
  bool Conclusive = false;
  for (int Attempt = 0; Attempt < 5 && !Conclusive; ++Attempt) {
    bool EverInactive = false;
    int Watched = 0;
    std::uint32_t LostAt = 0, GainedAt = 0;
    const auto Watch = [&] {
      ++Watched;
      EverInactive = EverInactive || !Application->Active() || !Form1->DXTimer1->Running();
    };
    TScript Script({
        [&](TMessageForm&) {
          PushWindowEvent(Form1->Handle(), SDL_WINDOWEVENT_FOCUS_LOST);
          LostAt = SDL_GetTicks();
          return true;
        },
        [&](TMessageForm& F) {
          Watch();
          if (SDL_GetTicks() - LostAt < 20) return false;
          PushWindowEvent(F.Handle(), SDL_WINDOWEVENT_FOCUS_GAINED);
          GainedAt = SDL_GetTicks();
          return true;
        },
        [&](TMessageForm& F) {
          Watch();
          if (SDL_GetTicks() - GainedAt <= 2 * TApplication::FocusGrace) return false;
          PushKey(F.Handle(), SDLK_RETURN);
          return true;
        },
    });
    PressF1();
    ASSERT_EQ(Script.Next, 3u);
    Conclusive = GainedAt - LostAt < TApplication::FocusGrace;
    if (!Conclusive) continue;
    EXPECT_GE(Watched, 2);
    EXPECT_FALSE(EverInactive) << "the loss made us inactive before the gain " << GainedAt - LostAt << " ms later";
  }
  EXPECT_TRUE(Conclusive) << "no attempt regained the focus within the grace";
}

TEST_F(DialogTest, WithTheFocusElsewhereTheSoundIsMutedUnderTheDialog) {
  if (!Form1->DXSound1->Initialized()) GTEST_SKIP() << "no sound device";
  bool Muted = false;
  std::uint32_t Sent = 0;
  TScript Script({
      [&](TMessageForm& F) {
        PushWindowEvent(F.Handle(), SDL_WINDOWEVENT_FOCUS_GAINED);
        PushWindowEvent(F.Handle(), SDL_WINDOWEVENT_FOCUS_LOST);
        Sent = SDL_GetTicks();
        return true;
      },
      [&](TMessageForm&) { return SDL_GetTicks() - Sent > 2 * TApplication::FocusGrace; },
      [&](TMessageForm& F) {
        Muted = Form1->DXSound1->Muted();
        PushWindowEvent(F.Handle(), SDL_WINDOWEVENT_FOCUS_GAINED);
        return true;
      },
      [&](TMessageForm& F) {
        EXPECT_FALSE(Form1->DXSound1->Muted());
        PushKey(F.Handle(), SDLK_RETURN);
        return true;
      },
  });
  PressF1();
  EXPECT_EQ(Script.Next, 4u);
  EXPECT_TRUE(Muted);
}

}  // namespace
