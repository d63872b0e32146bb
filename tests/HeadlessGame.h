// A headless game: the real TForm1 built from its definition on SDL's dummy drivers, as the program's entry builds it.
#pragma once

#include "Gamepads.h"
#include "game.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Starts the program as its entry does, with the given options after the program's own path.
class TGame {
public:
  explicit TGame(std::vector<std::string> Options = {}, std::string Program = "pellimore") {
    FArgs.push_back(std::move(Program));
    for (auto& O : Options) FArgs.push_back(std::move(O));
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::vector<const char*> Argv;
    for (const auto& A : FArgs) Argv.push_back(A.c_str());
    SetCommandLine(static_cast<int>(Argv.size()), Argv.data());
    App = std::make_unique<TApplication>();
    App->Initialize();
    App->Title = "pellimore";
    App->OnException = ShowErrorBox;
    Gamepads = std::make_unique<TGamepads>();
    OpenSoundAfterFirstFrame();
    App->CreateForm(Form1);
  }
  ~TGame() {
    Gamepads.reset();
    App.reset();
    Form1 = nullptr;
  }
  TGame(const TGame&) = delete;
  TGame& operator=(const TGame&) = delete;

  TDirectDrawSurface& Surface() const { return *Form1->DXDraw1->Surface(); }

  std::unique_ptr<TApplication> App;
  std::unique_ptr<TGamepads> Gamepads;

private:
  std::vector<std::string> FArgs;
};
