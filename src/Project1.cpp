// The program's entry: the application object, its title, the main form and the message loop.
#include "Desktop.h"
#include "Embedded.h"
#include "Gamepads.h"
#include "game.h"

#include <cstdio>
#include <cstring>
#include <exception>

#ifndef PELLIMORE_README
#define PELLIMORE_README "README.TXT"
#endif

namespace {

const char* const Usage =
    "Usage: pellimore [-big] [-fullscreen] [-slow] [-fps] [--scale=N]\n"
    "       pellimore --help | --version\n"
    "\n"
    "A small arcade game: steer the hero to the sugar cubes and away from the red stones.\n"
    "\n"
    "Options (each a word of its own; anything else is ignored):\n"
    "  -big         larger cells: a 400 x 400 play area instead of 320 x 320\n"
    "  -fullscreen  play full screen\n"
    "  -slow        no slow-machine warning\n"
    "  -fps         the wanted and the real frame rate in the window's title\n"
    "  --scale=N    the window N times larger, N from 1 to 8; by default the desktop's own scale\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "\n"
    "Keys, and on a gamepad:\n"
    "  Space       A                  start the level\n"
    "  arrow keys  D-pad, left stick  steer the hero\n"
    "  Enter       Start              after a game over a new game, after a cleared level the next\n"
    "  F1          Y                  the instructions, before the level starts\n"
    "  F2          left shoulder      one millisecond more between frames: slower\n"
    "  F3          right shoulder     one millisecond less between frames: faster\n"
    "  Esc         Back               quit\n"
    "  In a dialog Enter, Space and Esc press OK; on a pad A, Start and B.\n"
    "\n"
    "More in " PELLIMORE_README "\n";

// The two answers every command-line program gives, and a factor that cannot be one: they end the program before any
// window opens, with the exit code in Code.
bool AnsweredQuestion(int Argc, char* Argv[], int& Code) {
  Code = 0;
  for (int I = 1; I < Argc; ++I) {
    if (std::strncmp(Argv[I], "--scale=", 8) == 0 && ParseScale(Argv[I] + 8) == 0) {
      std::fprintf(stderr, "pellimore: %s: the factor is a whole number from 1 to 8\n%.*s", Argv[I],
                   static_cast<int>(std::strchr(Usage, '\n') - Usage + 1), Usage);
      Code = 2;
      return true;
    }
  }
  for (int I = 1; I < Argc; ++I) {
    if (std::strcmp(Argv[I], "--help") == 0) {
      std::fputs(Usage, stdout);
      return true;
    }
    if (std::strcmp(Argv[I], "--version") == 0) {
      std::puts("pellimore 0.6a");
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (int Code; AnsweredQuestion(argc, argv, Code))
    return Code != 0 ? Code : std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  SetCommandLine(argc, argv);
  // The message loop shows what handlers and ticks raise and goes on; what is raised outside it (too little memory
  // or too few threads to build the form) ends the program with its message, not with an abort.
  try {
    TApplication TheApplication;
    // The program's icon resource, shown by the window system for the program and its window.
    Application->Icon = MAINICON_ico.Bytes();

    // The last --scale= given; without one the desktop's scale, asked once the display is open.
    for (int I = 1; I < argc; ++I)
      if (std::strncmp(argv[I], "--scale=", 8) == 0) Application->Scale = ParseScale(argv[I] + 8);
    Application->Initialize();
    if (Application->Terminated()) return Application->ExitCode();
    Application->Title = "pellimore";
    // The application's errors in its error box, and the pads' buttons as keys.
    Application->OnException = ShowErrorBox;
    TGamepads Gamepads;
    Application->CreateForm(Form1);
    Application->Run();
    return Application->ExitCode();
  } catch (const std::exception& E) {
    Say(E.what());
    return 1;
  }
}
