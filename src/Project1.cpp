// The program's entry: the application object, its title, the main form and the message loop.
#include "CommandLine.h"
#include "Embedded.h"
#include "Gamepads.h"
#include "Graphics.h"
#include "System.h"
#include "game.h"

#include <exception>

#ifndef PELLIMORE_README
#define PELLIMORE_README "README.TXT"
#endif

int main(int argc, char* argv[]) {
  // Each line said goes out whole at once; started from a console, the program answers there, even where the system
  // gave it none of its own.
  SetUpStandardStreams();
  // The entry's own options are answered, or taken for the platform, before anything starts; the game's are
  // FormCreate's.
  const TParsedOptions Options = ParseOptions(argc, argv);
  if (const int Code = AnswerOptions(Options, PELLIMORE_README); Code >= 0) return Code;
  // Fonts are looked up in a process of the program's own, forked now, while the program has one thread: SDL and
  // the sound keeper start threads, and a fork of a process that runs them may find a lock held for good.
  StartFontFinder();
  SetCommandLine(argc, argv);
  // The message loop shows what handlers and ticks raise and goes on; what is raised outside it (too little memory
  // or too few threads to build the form) ends the program with its message, not with an abort.
  try {
    TApplication TheApplication;
    // The program's icon resource, shown by the window system for the program and its window.
    Application->Icon = MAINICON_ico.Bytes();

    // The last --scale= given; without one the desktop's scale, asked once the window exists, before it is shown.
    Application->Scale = Options.Scale;
    Application->Initialize();
    if (Application->Terminated()) return Application->ExitCode();
    Application->Title = "pellimore";
    // The application's errors in its error box, and the pads' buttons as keys.
    Application->OnException = ShowErrorBox;
    TGamepads Gamepads;
    // The first picture comes before the sound output opens, as it comes before the pads start.
    OpenSoundAfterFirstFrame();
    Application->CreateForm(Form1);
    Application->Run();
    return Application->ExitCode();
  } catch (const std::exception& E) {
    Say(ReasonOf(E));
    return 1;
  }
}
