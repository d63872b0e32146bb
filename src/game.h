// The game: its state and board, and the main form TForm1 with the handlers that run it.
#pragma once

#include "Dialogs.h"
#include "FormDefinition.h"

#include <cstdint>
#include <string>

enum TCellKind : std::uint8_t {
  ckEmpty = 0,
  ckSugarCube = 1,
  ckTrail = 2,
  ckRedStone = 3,
  ckYellowStone = 4,
  ckStartMark = 99,
};

enum TGameState : std::uint8_t { gsReady = 0, gsPlaying = 1, gsGameOver = 2, gsStageCleared = 3 };

// 61 x 61 cells indexed -10..50 on both axes, stored column by column: Board[x][y].
struct TBoard {
  static constexpr int Low = -10, High = 50, Size = High - Low + 1;
  std::uint8_t Cells[Size][Size];

  struct TColumn {
    std::uint8_t* Column;
    std::uint8_t& operator[](int Y) const { return Column[Y - Low]; }
  };
  TColumn operator[](int X) { return {Cells[X - Low]}; }
};

extern TBoard Board;
extern std::int32_t ViewX, ViewY;         // top-left of the view, one cell before it; the hero is at +9
extern std::int32_t StepX, StepY;         // the hero's direction: one of them is +1 or -1
extern std::int32_t Energy;               // drains by one a tick in play; the game ends below 0
extern std::int32_t StoneDamage;          // what a red stone costs; each yellow stone lowers it by 200
extern std::int32_t Score, BestScore;     // this game's score, and the best of this run
extern std::uint8_t Level;                // wraps from 255 to 0
extern std::uint8_t CubesCollected;       // sugar cubes taken in this level, 0..10
extern TGameState GameState;
extern std::int32_t ShakeTicks;           // ticks left of the game-over shake
extern std::uint32_t StoneColor;          // device colour of the red stones
extern std::uint32_t TrailColor;          // what a trail square takes from the picture beneath
extern std::uint8_t CellSize;             // 20, or 25 with -big in a window
extern std::uint8_t HeroPicture;          // the hero's picture: 0 "hero", 2 "hero big"
extern std::uint8_t TrailInset;           // from a cell's bottom-right corner back to its trail square
extern std::int32_t DrawLeft, DrawTop;    // home of the drawing control, to which the shake returns
extern bool SpeedCheck;                   // whether the slow-machine warning may still come
extern bool ShowFps;                      // the frame rates in the caption
extern std::uint8_t SlowTicks;            // consecutive slow ticks in play

// The program's one random generator.
void Randomize();
void RandSeed(std::uint32_t Seed);
std::int32_t RandomBelow(std::int32_t N);

class TForm1 : public TForm {
public:
  explicit TForm1(TComponent* AOwner);

  TDXImageList* DXImageList1 = nullptr;
  TDXDraw* DXDraw1 = nullptr;
  TDXTimer* DXTimer1 = nullptr;
  TDXWaveList* DXWaveList1 = nullptr;
  TDXSound* DXSound1 = nullptr;

  void DXTimer1Timer(TObject* Sender, int LagCount);
  void DXDraw1Initialize(TObject* Sender);
  void FormKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void FormCreate(TObject* Sender);

  void DrawStatusLine(const std::string& Text);
  void StartLevel();

  void ReadDefinition() override;
  TMethod MethodAddress(std::string_view Name) override;
  void SetPublishedField(std::string_view Name, TComponent* Component) override;
};

extern TForm1* Form1;
extern const TFormDefinition Form1Definition;
