// The key fuzzer's starts: moments of whole games, played once when the fuzzer starts by the soak's player (who heads
// for the sugar cubes and clears stages) and by a player who wanders until the energy runs out, so that each input
// begins deep in a game, at a cleared stage, a game over, a high level or the board's edge, instead of playing up to
// it. Shared by the fuzzer and the seed recorder, which must agree on the table.
#pragma once

#include "keys_format.h"
#include "soak.h"

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace keys_starts {

// All the game's state that its rules and keys read or write, as it stood at one moment, with where it came from.
// What FormCreate fixes (the cell size, the pictures, the draw home, the speed check) is the same in every game.
struct TStart {
  TBoard Board;
  std::int32_t ViewX, ViewY, StepX, StepY, Energy, StoneDamage, Score, BestScore, ShakeTicks;
  std::uint8_t Level, CubesCollected, SlowTicks;
  TGameState GameState;
  std::uint32_t StoneColor, TrailColor, Interval;
  // Where the drawing control stood: the game-over shake moves it.
  int DrawX, DrawY;
  // The game it comes from (an index into Games), the ticks played in it, its stages cleared and games over so far.
  int Game, Tick, StagesCleared, GamesOver;
};

inline TStart Take(int Game, int Tick, int StagesCleared, int GamesOver) {
  return {.Board = ::Board, .ViewX = ::ViewX, .ViewY = ::ViewY, .StepX = ::StepX, .StepY = ::StepY,
          .Energy = ::Energy, .StoneDamage = ::StoneDamage, .Score = ::Score, .BestScore = ::BestScore,
          .ShakeTicks = ::ShakeTicks, .Level = ::Level, .CubesCollected = ::CubesCollected, .SlowTicks = ::SlowTicks,
          .GameState = ::GameState, .StoneColor = ::StoneColor, .TrailColor = ::TrailColor,
          .Interval = Form1->DXTimer1->Interval(), .DrawX = Form1->DXDraw1->Left(), .DrawY = Form1->DXDraw1->Top(),
          .Game = Game, .Tick = Tick, .StagesCleared = StagesCleared, .GamesOver = GamesOver};
}

inline void Put(const TStart& S) {
  ::Board = S.Board;
  ::ViewX = S.ViewX;
  ::ViewY = S.ViewY;
  ::StepX = S.StepX;
  ::StepY = S.StepY;
  ::Energy = S.Energy;
  ::StoneDamage = S.StoneDamage;
  ::Score = S.Score;
  ::BestScore = S.BestScore;
  ::ShakeTicks = S.ShakeTicks;
  ::Level = S.Level;
  ::CubesCollected = S.CubesCollected;
  ::SlowTicks = S.SlowTicks;
  ::GameState = S.GameState;
  ::StoneColor = S.StoneColor;
  ::TrailColor = S.TrailColor;
  Form1->DXTimer1->SetInterval(S.Interval);
  Form1->DXDraw1->SetLeft(S.DrawX);
  Form1->DXDraw1->SetTop(S.DrawY);
}

// A player who starts each game, turns at random now and then, runs into whatever lies ahead and, after a game
// over or a cleared stage, goes on after a while: energy runs out, games end and start again.
class TWanderer {
public:
  explicit TWanderer(std::uint32_t Seed) : FRandom(Seed) {}
  std::uint16_t NextKey() {
    if (GameState == gsReady) return FRandom() % 4 == 0 ? vkSpace : 0;
    if (GameState != gsPlaying) return FRandom() % 16 == 0 ? vkReturn : 0;
    static constexpr std::uint16_t Arrows[] = {vkLeft, vkUp, vkRight, vkDown};
    return FRandom() % 12 == 0 ? Arrows[FRandom() % 4] : 0;
  }

private:
  std::mt19937 FRandom;
};

// A player who heads for the nearest yellow stone while one is left, then for the sugar cubes, so that the shield
// reaches its top and beyond and a level of hundreds of red stones is still cleared.
class TSeeker {
public:
  explicit TSeeker(std::uint32_t Seed) : FRandom(Seed) {}
  std::uint16_t NextKey() {
    if (GameState == gsReady) return vkSpace;
    if (GameState != gsPlaying) return FRandom() % 8 == 0 ? vkReturn : 0;
    const int HeroX = ViewX + 9, HeroY = ViewY + 9;
    int Best = 1 << 30, DX = 0, DY = 0;
    for (const TCellKind Kind : {ckYellowStone, ckSugarCube}) {
      for (int X = 1; X <= 40; ++X)
        for (int Y = 1; Y <= 40; ++Y)
          if (Board[X][Y] == Kind) {
            const int D = std::abs(X - HeroX) + std::abs(Y - HeroY);
            if (D < Best) Best = D, DX = X - HeroX, DY = Y - HeroY;
          }
      if (Best < 1 << 30) break;
    }
    if (DX == 0 && DY == 0) return 0;
    if (std::abs(DX) >= std::abs(DY)) return DX < 0 ? vkLeft : vkRight;
    return DY < 0 ? vkUp : vkDown;
  }

private:
  std::mt19937 FRandom;
};

// The games the starts are taken from: who plays (the soak's player, who heads for the sugar cubes and sometimes
// presses any key; the wanderer; the seeker), the player's seed (also the game's), the level it starts at and its
// length in ticks.
enum TPlayer { plSteering, plWandering, plSeeking };
struct TGamePlan {
  TPlayer Player;
  std::uint32_t Seed;
  std::uint8_t Level;
  int Ticks;
};
constexpr TGamePlan Games[] = {{plSteering, 1, 1, 2600},
                               {plWandering, 2, 1, 2400},
                               {plSeeking, 3, 5, 1500},
                               {plSeeking, 4, 255, 300},
                               {plWandering, 5, 9, 800}};
// A start every this many ticks, and one on each tick that changes the game state.
constexpr int Every = 16;

// Plays every game of Games on the headless game and returns its starts, in the order of the games and their ticks.
inline std::vector<TStart> Record(soak::THeadlessGame& Game) {
  std::vector<TStart> Starts;
  for (int G = 0; G < int(std::size(Games)); ++G) {
    const TGamePlan& Plan = Games[G];
    RandSeed(Plan.Seed);
    Score = 0;
    BestScore = 0;
    Level = Plan.Level;
    Form1->DXTimer1->SetInterval(23);
    Form1->StartLevel();
    soak::TRandomPlayer Steering(Plan.Seed);
    TWanderer Wandering(Plan.Seed);
    TSeeker Seeking(Plan.Seed);
    int Stages = 0, Overs = 0;
    Starts.push_back(Take(G, 0, 0, 0));
    for (int Tick = 1; Tick <= Plan.Ticks; ++Tick) {
      const std::uint16_t Key = Plan.Player == plSteering    ? Steering.NextKey()
                                : Plan.Player == plWandering ? Wandering.NextKey()
                                                             : Seeking.NextKey();
      if (Key) Game.Key(Key);
      const TGameState Before = GameState;
      Game.Tick();
      Stages += GameState != Before && GameState == gsStageCleared;
      Overs += GameState != Before && GameState == gsGameOver;
      if (GameState != Before || Tick % Every == 0) Starts.push_back(Take(G, Tick, Stages, Overs));
    }
  }
  return Starts;
}

}  // namespace keys_starts
