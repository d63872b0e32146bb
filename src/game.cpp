// The game's rules, its drawing and its shell steps, all in the handlers of the main form.
#include "game.h"

#include <chrono>
#include <cmath>
#include <random>

TForm1* Form1 = nullptr;

TBoard Board;
std::int32_t ViewX, ViewY;
std::int32_t StepX, StepY;
std::int32_t Energy;
std::int32_t StoneDamage;
std::int32_t Score, BestScore;
std::uint8_t Level;
std::uint8_t CubesCollected;
TGameState GameState;
std::int32_t ShakeTicks;
std::uint32_t StoneColor;
std::uint32_t TrailColor;
std::uint8_t CellSize;
std::uint8_t HeroPicture;
std::uint8_t TrailInset;
std::int32_t DrawLeft, DrawTop;
bool SpeedCheck;
bool ShowFps;
std::uint8_t SlowTicks;

namespace {

std::mt19937 Generator;

const char* const InstructionsText =
    "Instructions: Use arrow keys to move around, collect the sugar cubes to increase your dramatically decreasing "
    "energy and avoid the red killer stones. The game ends if your energy equals zero. The yellow stones help you to "
    "survive by increasing your shild power (e.g. the red stones cause less damage). For more info check the provided "
    "README.TXT file.";

const char* const SlowMachineText =
    "Warning: It's not possible to run the game at full speed. Due to the nature of the game it makes not much sense "
    "to play it with (much)  less speed than required. You may try 16bit colour depth or fullscreen in order to "
    "increase the performance. However, you still may continue. For more info check the provided README.TXT file.";

std::string Str(std::int64_t V) { return std::to_string(V); }

void PlaceItem(TCellKind Kind) {
  for (;;) {
    const int X = RandomBelow(40) + 1;
    const int Y = RandomBelow(40) + 1;
    if (Board[X][Y] != ckEmpty) continue;
    Board[X][Y] = Kind;
    return;
  }
}

}  // namespace

void Randomize() {
  const auto Now = std::chrono::system_clock::now().time_since_epoch();
  RandSeed(static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Now).count()));
}

void RandSeed(std::uint32_t Seed) { Generator.seed(Seed); }

std::int32_t RandomBelow(std::int32_t N) {
  if (N <= 0) return 0;
  return std::uniform_int_distribution<std::int32_t>(0, N - 1)(Generator);
}

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {}

void TForm1::ReadDefinition() { ReadForm(*this, Form1Definition); }

TMethod TForm1::MethodAddress(std::string_view Name) {
  if (Name == "DXTimer1Timer") return TTimerEvent([this](TObject* S, int LagCount) { DXTimer1Timer(S, LagCount); });
  if (Name == "DXDraw1Initialize") return TNotifyEvent([this](TObject* S) { DXDraw1Initialize(S); });
  if (Name == "FormKeyDown")
    return TKeyEvent([this](TObject* S, std::uint16_t& Key, TShiftState Shift) { FormKeyDown(S, Key, Shift); });
  if (Name == "FormCreate") return TNotifyEvent([this](TObject* S) { FormCreate(S); });
  return {};
}

void TForm1::SetPublishedField(std::string_view Name, TComponent* Component) {
  if (Name == "DXImageList1") DXImageList1 = dynamic_cast<TDXImageList*>(Component);
  if (Name == "DXDraw1") DXDraw1 = dynamic_cast<TDXDraw*>(Component);
  if (Name == "DXTimer1") DXTimer1 = dynamic_cast<TDXTimer*>(Component);
  if (Name == "DXWaveList1") DXWaveList1 = dynamic_cast<TDXWaveList*>(Component);
  if (Name == "DXSound1") DXSound1 = dynamic_cast<TDXSound*>(Component);
}

void TForm1::FormCreate(TObject*) {
  CellSize = 20;
  HeroPicture = 0;
  SpeedCheck = true;
  ShowFps = false;

  // The game's words of the option table (CommandLine.cpp), each compared with every whole argument, the program's
  // own path too; anything else is left to the entry or ignored.
  for (int I = 0; I <= ParamCount(); ++I) {
    const std::string Arg = ParamStr(I);
    if (Arg == "-big") {
      CellSize = 25;
      HeroPicture = 2;
    }
    if (Arg == "-fullscreen") DXDraw1->Options.insert(doFullScreen);
    if (Arg == "-slow") SpeedCheck = false;
    if (Arg == "-fps") ShowFps = true;
  }

  if (DXDraw1->Options.count(doFullScreen)) {
    CellSize = 20;
    ShowFps = false;
    HeroPicture = 0;
    SetBorderStyle(bsNone);
    Screen->SetCursor(crNone);
    SetWidth(512);
    SetHeight(384);
    DXDraw1->Display.Width = 512;
    DXDraw1->Display.Height = 384;
    DrawLeft = 104;
    DrawTop = 32;
  } else {
    SetBorderStyle(bsToolWindow);
    Screen->SetCursor(crNone);
    SetWidth(CellSize * 16 + 4);
    SetHeight(CellSize * 16 + 22);
    DXDraw1->SetWidth(CellSize * 16);
    DXDraw1->SetHeight(CellSize * 16);
    DrawLeft = 0;
    DrawTop = 0;
  }
  DXDraw1->SetLeft(DrawLeft);
  DXDraw1->SetTop(DrawTop);
  TrailInset = CellSize == 25 ? 20 : 18;
}

void TForm1::DXDraw1Initialize(TObject*) {
  Randomize();
  Score = 0;
  Level = 1;
  BestScore = 0;
  DXSound1->Initialize();
  StartLevel();
}

void TForm1::StartLevel() {
  ViewX = 0;
  ViewY = 0;
  StepX = +1;
  StepY = 0;

  const bool Shaking = ShakeTicks > 0;
  CubesCollected = 0;
  Energy = 999;
  StoneDamage = 800;
  SlowTicks = 0;
  ShakeTicks = 0;
  if (Shaking) {
    DXDraw1->SetTop(DrawTop);
    DXDraw1->SetLeft(DrawLeft);
  }

  if (Level == 1) {
    if (Score > BestScore) BestScore = Score;
    Score = 0;
  }
  GameState = gsReady;

  for (int X = TBoard::Low; X <= TBoard::High; ++X)
    for (int Y = TBoard::Low; Y <= TBoard::High; ++Y) Board[X][Y] = ckEmpty;
  Board[9][9] = ckStartMark;
  for (int I = 0; I < Level * 5 + 5; ++I) PlaceItem(ckRedStone);
  for (int I = 0; I < 10; ++I) PlaceItem(ckSugarCube);
  for (int I = 0; I < Level; ++I) PlaceItem(ckYellowStone);

  DXTimer1->SetEnabled(true);

  TDirectDrawSurface& Surface = *DXDraw1->Surface();
  TDirectDrawSurfaceCanvas& Canvas = Surface.Canvas();
  Canvas.Font.Name = "verdana";
  Canvas.Font.Size = 8;
  Canvas.Brush.Style = bsClear;
  Canvas.Font.Color = 0xFFFFFF;
  Canvas.Release();
  StoneColor = Surface.ColorMatch(RGB(255, 30, 10));
  // The subtractive fill reads its colour as RGB; on 32-bit surfaces the device colour of this grey is the same
  // number, and on 16-bit ones only the RGB value darkens evenly.
  TrailColor = RGB(90, 90, 90);
}

void TForm1::DrawStatusLine(const std::string& Text) {
  TDirectDrawSurface& Surface = *DXDraw1->Surface();
  const int W = DXDraw1->Width();
  if (GameState == gsPlaying) {
    Surface.FillRectSub(Bounds(0, 0, W, 15), RGB(30, 30, 30));
    Surface.FillRect(Bounds(150, 2, W, 10), 0);
    const std::uint32_t BarColor = Energy < StoneDamage ? 0xFFFFFF - RandomBelow(0xFFFFFF) : 0xFFFFFF;
    Surface.FillRect(Bounds(150, 2, Energy / 10, 10), BarColor);
  } else {
    Surface.FillRectSub(Bounds(0, 0, W, 15), RGB(50, 60, 70));
  }
  TDirectDrawSurfaceCanvas& Canvas = Surface.Canvas();
  Canvas.TextOut(3, 0, Text);
  Canvas.Release();
}

namespace {

// The steps of a frame tick, each as the handler below calls it.

// The background picture, anchored to the board's cell (0, 0), so that it moves with the view.
void DrawBackground(TForm1& Form, TDirectDrawSurface& Surface) {
  TPictureCollectionItem& Background = Form.DXImageList1->Items[3];
  const int BackLeft = -(ViewX + 1) * CellSize, BackTop = -(ViewY + 1) * CellSize;
  Background.Draw(Surface, BackLeft, BackTop, 0);
  // At the larger cell size the 860-pixel picture no longer reaches the board's far cells. What it leaves uncovered
  // is given its border colour, as the smaller board shows there, rather than keeping old frames, whose stones and
  // trail would smear into bars.
  if (CellSize == 25) {
    const int W = Form.DXDraw1->Width(), H = Form.DXDraw1->Height();
    const int BackRight = BackLeft + Background.Width(), BackBottom = BackTop + Background.Height();
    const std::uint32_t Border = Surface.ColorMatch(RGB(24, 105, 35));
    Surface.FillRect(TRect{0, 0, W, BackTop}, Border);
    Surface.FillRect(TRect{0, BackBottom, W, H}, Border);
    Surface.FillRect(TRect{0, BackTop, BackLeft, BackBottom}, Border);
    Surface.FillRect(TRect{BackRight, BackTop, W, BackBottom}, Border);
  }
}

// The 16 x 16 cells of the view, column by column, as they stand before this tick's move.
void DrawCells(TDirectDrawSurface& Surface) {
  for (int I = 1; I <= 16; ++I)
    for (int J = 1; J <= 16; ++J) {
      const TRect Square = Bounds((I - 1) * CellSize, (J - 1) * CellSize, CellSize, CellSize);
      switch (Board[ViewX + I][ViewY + J]) {
        case ckTrail:
          Surface.FillRectSub(Bounds(I * CellSize - TrailInset, J * CellSize - TrailInset, 16, 16), TrailColor);
          break;
        case ckRedStone:
          Surface.FillRect(Square, StoneColor);
          break;
        case ckSugarCube:
          Surface.FillRect(Square, 0xFFFFFF);
          break;
        case ckYellowStone:
          Surface.FillRect(Square, Surface.ColorMatch(0x00FFFF));
          break;
        default:
          break;
      }
    }
}

// In play: one cell on, the direction turned on reaching the limits, so that the hero bounces between column (and
// row) 1 and 41.
void Move() {
  ViewX += StepX;
  if (ViewX == 32 || ViewX == -8) StepX = -StepX;
  ViewY += StepY;
  if (ViewY == 32 || ViewY == -8) StepY = -StepY;
}

// In play: one unit of energy a tick; below none the game is over, the next start a new game, and the screen shakes.
void Drain() {
  Energy -= 1;
  if (Energy < 0) {
    Energy = 0;
    Level = 1;
    GameState = gsGameOver;
    ShakeTicks = 20;
  }
}

// In play: the shield on the status line and the stones' colour, as the yellow stones taken so far leave them; the
// line reads the state as the drain left it.
void DrawShield(TForm1& Form, TDirectDrawSurface& Surface) {
  if (StoneDamage == 0) {
    Form.DrawStatusLine("sugar:" + Str(CubesCollected) + " | shild: TOP!");
    StoneColor = Surface.ColorMatch(RGB(200, 30, 10));
  } else if (StoneDamage < 0) {
    Form.DrawStatusLine("sugar:" + Str(CubesCollected) + " | BERZERKER!!");
    StoneColor = Surface.ColorMatch(RGB(20, 255, 20));
  } else {
    Form.DrawStatusLine("sugar:" + Str(CubesCollected) + " | shild:" + Str(1000 - StoneDamage));
  }
}

// What the state the tick began in shows, and in play the rules: move, drain, shield.
void StateStep(TForm1& Form, TDirectDrawSurface& Surface) {
  switch (GameState) {
    case gsReady:
      if (Level == 1) {
        Form.DXImageList1->Items[1].Draw(Surface, 0, 20, 0);
        Form.DrawStatusLine("best score:" + Str(BestScore) + " | hit space to go! F1 for help");
      } else {
        Form.DrawStatusLine("level:" + Str(Level) + " | hit space to go! F1 for help");
      }
      break;
    case gsPlaying:
      Move();
      Drain();
      DrawShield(Form, Surface);
      break;
    case gsGameOver:
      Form.DrawStatusLine("score:" + Str(Score) + " | game over | enter to restart, esc to exit");
      break;
    case gsStageCleared:
      Form.DrawStatusLine("score:" + Str(Score) + "! all cubes collected! return for next stage");
      break;
  }
}

// After a game over the drawing control jumps about its home, the top's offset drawn first, and is back home on the
// last tick of the shake.
void Shake(TDXDraw& Draw) {
  if (ShakeTicks <= 0) return;
  ShakeTicks -= 1;
  if (ShakeTicks != 0) {
    Draw.SetTop(DrawTop + RandomBelow(7) - 4);
    Draw.SetLeft(DrawLeft + RandomBelow(7) - 4);
  } else {
    Draw.SetTop(DrawTop);
    Draw.SetLeft(DrawLeft);
  }
}

// The hero in the middle of the view.
void DrawHero(TForm1& Form, TDirectDrawSurface& Surface) {
  Form.DXImageList1->Items[HeroPicture].Draw(Surface, 8 * CellSize, 8 * CellSize, 0);
}

// The item on the hero's cell, in every state: its sound first, then what it does; the tenth sugar cube clears the
// stage, even on the tick whose drain ended the game.
void PickUp(TDXWaveList& Waves) {
  switch (Board[ViewX + 9][ViewY + 9]) {
    case ckSugarCube:
      Waves.Items[0].Play(false);
      Energy += 210;
      Score += 100;
      CubesCollected += 1;
      if (CubesCollected == 10) {
        Score += Energy + 1000;
        Level += 1;
        GameState = gsStageCleared;
      }
      break;
    case ckRedStone:
      Waves.Items[1].Play(false);
      Energy -= StoneDamage;
      break;
    case ckYellowStone:
      Waves.Items[2].Play(false);
      StoneDamage -= 200;
      Score += 200;
      break;
    default:
      break;
  }
}

// The hero's cell becomes trail, which takes the item just picked up (and the start mark on a level's first tick).
void LeaveTrail() { Board[ViewX + 9][ViewY + 9] = ckTrail; }

// With -fps: the frame rate wanted, the one measured, and how many intervals this tick came after the last.
void ShowFrameRate(TForm1& Form, int LagCount) {
  if (!ShowFps) return;
  Form.SetCaption("wanted fps: " + Str(std::lround(std::nearbyint(1000.0 / Form.DXTimer1->Interval()))) +
                  " | real fps: " + Str(Form.DXTimer1->FrameRate()) + " | lag: " + Str(LagCount));
}

// 99 slow ticks in a row in play, while red stones still cost energy, bring the warning once; the timer waits for
// its answer.
void CheckSpeed(TDXTimer& Timer) {
  if (SpeedCheck && GameState == gsPlaying && Timer.FrameRate() < 38 && StoneDamage > 0) {
    SlowTicks += 1;
    if (SlowTicks == 99) {
      Timer.SetEnabled(false);
      if (MessageDlg(SlowMachineText, mtWarning, {mbOK}, 0) == mrOk) {
        SpeedCheck = false;
        Timer.SetEnabled(true);
      }
    }
  } else {
    SlowTicks = 0;
  }
}

}  // namespace

// One frame. The order of the steps is the game's: the frame shows the board and the hero as they stood before the
// move, with the status line after it; the game-over test comes before the pickup; the frame is shown only once the
// rules have run, and the caption and the speed check come last.
void TForm1::DXTimer1Timer(TObject*, int LagCount) {
  TDirectDrawSurface& Surface = *DXDraw1->Surface();
  DrawBackground(*this, Surface);
  DrawCells(Surface);
  StateStep(*this, Surface);
  Shake(*DXDraw1);
  DrawHero(*this, Surface);
  PickUp(*DXWaveList1);
  LeaveTrail();
  DXDraw1->Flip();
  ShowFrameRate(*this, LagCount);
  CheckSpeed(*DXTimer1);
}

void TForm1::FormKeyDown(TObject*, std::uint16_t& Key, TShiftState) {
  switch (Key) {
    case vkReturn:
      if (GameState > gsPlaying) StartLevel();
      break;
    case vkEscape:
      Application->Terminate();
      break;
    case vkSpace:
      if (GameState == gsReady) GameState = gsPlaying;
      break;
    case vkLeft:
      if (ViewX > -8) {
        StepX = -1;
        StepY = 0;
      }
      break;
    case vkUp:
      if (ViewY > -8) {
        StepY = -1;
        StepX = 0;
      }
      break;
    case vkRight:
      if (ViewX < 32) {
        StepX = +1;
        StepY = 0;
      }
      break;
    case vkDown:
      if (ViewY < 32) {
        StepY = +1;
        StepX = 0;
      }
      break;
    case vkF1:
      if (GameState == gsReady) MessageDlg(InstructionsText, mtInformation, {mbOK}, 0);
      break;
    case vkF2:
      if (DXTimer1->Interval() < 1000) DXTimer1->SetInterval(DXTimer1->Interval() + 1);
      break;
    case vkF3:
      if (DXTimer1->Interval() > 1) DXTimer1->SetInterval(DXTimer1->Interval() - 1);
      break;
    default:
      break;
  }
}
