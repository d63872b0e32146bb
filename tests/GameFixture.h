// A headless game for tests: the real TForm1 built from its definition on SDL's dummy drivers.
#pragma once

#include "HeadlessGame.h"

#include <gtest/gtest.h>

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
