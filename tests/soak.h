// The soak's pieces, shared by the unit test, the long soak program and the key fuzzer: the headless game, the
// checks of the game's invariants after a tick, and a player who presses keys at random.
#pragma once

#include "HeadlessGame.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace soak {

// The real main form on SDL's invisible drivers, without the slow-machine check: ticks called directly have no measured rate, and its dialog needs a display.
class THeadlessGame : public TGame {
public:
  THeadlessGame() : TGame({"-slow"}) {}
  void Key(std::uint16_t Code) { Form1->FormKeyDown(Form1, Code, {}); }
  void Tick() { Form1->DXTimer1Timer(Form1->DXTimer1, 1); }
};

// What is wrong with the game's state after a tick, or an empty text.
inline std::string BrokenInvariant() {
  if ((StepX == 0) == (StepY == 0) || StepX < -1 || StepX > 1 || StepY < -1 || StepY > 1)
    return "the hero's step is (" + std::to_string(StepX) + ", " + std::to_string(StepY) + ")";
  if (ViewX < -8 || ViewX > 32 || ViewY < -8 || ViewY > 32)
    return "the view stands at (" + std::to_string(ViewX) + ", " + std::to_string(ViewY) + ")";
  if (GameState > gsStageCleared) return "game state " + std::to_string(GameState);
  if (CubesCollected > 10) return std::to_string(CubesCollected) + " cubes collected";
  int Cubes = 0;
  for (int X = TBoard::Low; X <= TBoard::High; ++X)
    for (int Y = TBoard::Low; Y <= TBoard::High; ++Y) {
      const std::uint8_t Cell = Board[X][Y];
      const auto At = [X, Y] { return " at (" + std::to_string(X) + ", " + std::to_string(Y) + ")"; };
      switch (Cell) {
        case ckEmpty:
          break;
        case ckTrail:
          if (X < 1 || X > 41 || Y < 1 || Y > 41) return "trail" + At();
          break;
        case ckSugarCube:
        case ckRedStone:
        case ckYellowStone:
          if (X < 1 || X > 40 || Y < 1 || Y > 40 || (X == 9 && Y == 9)) return "item " + std::to_string(Cell) + At();
          Cubes += Cell == ckSugarCube;
          break;
        case ckStartMark:
          if (X != 9 || Y != 9) return "start mark" + At();
          break;
        default:
          return "cell kind " + std::to_string(Cell) + At();
      }
    }
  if (CubesCollected + Cubes != 10)
    return std::to_string(CubesCollected) + " cubes collected and " + std::to_string(Cubes) + " on the board";
  return {};
}

// A player who mostly heads for the nearest sugar cube, so that stages get cleared and levels climb, and otherwise
// presses any of the game's keys but Esc and F1 (which quit and open a dialog).
class TRandomPlayer {
public:
  explicit TRandomPlayer(std::uint32_t Seed) : FRandom(Seed) {}

  // The key to press before the next tick, or 0 for none.
  std::uint16_t NextKey() {
    const int Roll = static_cast<int>(FRandom() % 100);
    if (GameState == gsReady && Roll < 30) return 32;
    if (GameState > gsPlaying && Roll < 5) return 13;
    if (Roll < 40) return TowardsCube();
    if (Roll < 50) {
      static const std::uint16_t Keys[] = {13, 32, 37, 38, 39, 40, 113, 114};
      return Keys[FRandom() % std::size(Keys)];
    }
    return 0;
  }

private:
  std::uint16_t TowardsCube() {
    const int HeroX = ViewX + 9, HeroY = ViewY + 9;
    int Best = 1 << 30, DX = 0, DY = 0;
    for (int X = 1; X <= 40; ++X)
      for (int Y = 1; Y <= 40; ++Y)
        if (Board[X][Y] == ckSugarCube) {
          const int D = std::abs(X - HeroX) + std::abs(Y - HeroY);
          if (D < Best) Best = D, DX = X - HeroX, DY = Y - HeroY;
        }
    if (DX == 0 && DY == 0) return 0;
    if (std::abs(DX) >= std::abs(DY)) return DX < 0 ? 37 : 39;
    return DY < 0 ? 38 : 40;
  }

  std::mt19937 FRandom;
};

// The process's resident and peak memory in kB, from /proc/self/status.
inline long StatusKilobytes(const std::string& Field) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind(Field + ":", 0) == 0) return std::strtol(Line.c_str() + Field.size() + 1, nullptr, 10);
  return -1;
}

}  // namespace soak
