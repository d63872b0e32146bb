// The program's entry: the application object, its title, the main form and the message loop.
#include "Embedded.h"
#include "game.h"

int main(int argc, char* argv[]) {
  SetCommandLine(argc, argv);
  TApplication TheApplication;
  // The program's icon resource, shown by the window system for the program and its window.
  Application->Icon = MAINICON_ico.Bytes();

  Application->Initialize();
  Application->Title = "pellimore";
  Application->CreateForm(Form1);
  Application->Run();
  return Application->ExitCode();
}
