// A headless game for tests: the real TForm1 built from its definition on SDL's dummy drivers.
#pragma once

#include "game.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Starts the program as its entry does, with the given options after the program's own path.
class TGame {
public:
  explicit TGame(std::vector<std::string> Options = {}, std::string Program = "pellimore") {
    FArgs.push_back(std::move(Program));
    for (auto& O : Options) FArgs.push_back(std::move(O));
    std::vector<const char*> Argv;
    for (const auto& A : FArgs) Argv.push_back(A.c_str());
    SetCommandLine(static_cast<int>(Argv.size()), Argv.data());
    App = std::make_unique<TApplication>();
    App->Initialize();
    App->Title = "pellimore";
    App->CreateForm(Form1);
  }
  ~TGame() {
    App.reset();
    Form1 = nullptr;
  }
  TGame(const TGame&) = delete;
  TGame& operator=(const TGame&) = delete;

  TDirectDrawSurface& Surface() const { return *Form1->DXDraw1->Surface(); }

  std::unique_ptr<TApplication> App;

private:
  std::vector<std::string> FArgs;
};

// Empties the board (the start mark turned into trail, as after the first tick) for a test to lay out its own.
inline void ClearBoard() {
  for (int X = TBoard::Low; X <= TBoard::High; ++X)
    for (int Y = TBoard::Low; Y <= TBoard::High; ++Y) Board[X][Y] = ckEmpty;
  Board[9][9] = ckTrail;
}

inline void Tick(int LagCount = 1) { Form1->DXTimer1Timer(Form1->DXTimer1, LagCount); }

inline int CountCells(TCellKind Kind) {
  int N = 0;
  for (int X = TBoard::Low; X <= TBoard::High; ++X)
    for (int Y = TBoard::Low; Y <= TBoard::High; ++Y) N += Board[X][Y] == Kind;
  return N;
}
