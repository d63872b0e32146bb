// The program's entry: the application object, its title, the main form and the message loop.
#include "Embedded.h"
#include "Gamepads.h"
#include "game.h"

#include <cstdio>
#include <cstring>

#ifndef PELLIMORE_README
#define PELLIMORE_README "README.TXT"
#endif

namespace {

const char* const Usage =
    "Usage: pellimore [-big] [-fullscreen] [-slow] [-fps]\n"
    "       pellimore --help | --version\n"
    "\n"
    "A small arcade game: steer the hero to the sugar cubes and away from the red stones.\n"
    "\n"
    "Options (each a word of its own; anything else is ignored):\n"
    "  -big         larger cells: a 400 x 400 play area instead of 320 x 320\n"
    "  -fullscreen  play full screen\n"
    "  -slow        no slow-machine warning\n"
    "  -fps         the wanted and the real frame rate in the window's title\n"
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

// The two answers every command-line program gives; they end the program before any window opens.
bool AnsweredQuestion(int Argc, char* Argv[]) {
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
  if (AnsweredQuestion(argc, argv)) return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  SetCommandLine(argc, argv);
  TApplication TheApplication;
  // The program's icon resource, shown by the window system for the program and its window.
  Application->Icon = MAINICON_ico.Bytes();

  Application->Initialize();
  if (Application->Terminated()) return Application->ExitCode();
  Application->Title = "pellimore";
  // The application's errors in its error box, and the pads' buttons as keys.
  Application->OnException = ShowErrorBox;
  TGamepads Gamepads;
  Application->CreateForm(Form1);
  Application->Run();
  return Application->ExitCode();
}
