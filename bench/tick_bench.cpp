// Times one whole tick in play on each surface format beside the floor's tick (floor_frame.h): the board copied into
// a frame and enlarged by the same factor into a target of the game's window surface's size.
#include "floor_frame.h"
#include "game.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TLayout {
  const char* Name;
  const char* Option;
  int Size, BitCount;
};
const TLayout Layouts[] = {
    {"320x320x32", nullptr, 320, 32}, {"400x400x32", "-big", 400, 32}, {"321x321x16", "-fullscreen", 321, 16}};

// How much of the board lies under trail when the timing starts.
enum TScene { scPlayed, scHeavy };

// The real form in a layout, in play on level 5. scPlayed: the hero has run 400 ticks, turning now and then, and
// left its trail; scHeavy: besides, every fourth row and sixth column of the board is trail (about 100 of the 256
// cells in view).
class TGame {
public:
  TGame(const TLayout& L, TScene Scene) {
    std::vector<const char*> Args{"pellimore"};
    if (L.Option) Args.push_back(L.Option);
    SetCommandLine(static_cast<int>(Args.size()), Args.data());
    FApp = std::make_unique<TApplication>();
    FApp->Initialize();
    FApp->CreateForm(Form1);
    if (!Form1->DXDraw1->Initialized()) {
      std::fprintf(stderr, "tick_bench: the drawing surface did not initialize\n");
      std::exit(1);
    }
    RandSeed(12345);
    Level = 5;
    Form1->StartLevel();
    SpeedCheck = false;
    GameState = gsPlaying;
    // Right, down, left, up, in legs of growing length: a spiral that crosses its own trail now and then.
    std::uint16_t Keys[] = {39, 40, 37, 38};
    for (int T = 0, Leg = 0; T < 400; ++T) {
      if (T % (9 + Leg % 7) == 0) Form1->FormKeyDown(Form1, Keys[Leg++ % 4], {});
      Tick();
    }
    if (Scene == scHeavy)
      for (int X = 1; X <= 41; ++X)
        for (int Y = 1; Y <= 41; ++Y)
          if ((Y % 4 == 1 || X % 6 == 1) && Board[X][Y] == ckEmpty) Board[X][Y] = ckTrail;
  }
  ~TGame() {
    FApp.reset();
    Form1 = nullptr;
  }
  void Tick() {
    // Keep playing: no game over, no cleared stage.
    Energy = 999;
    CubesCollected = 0;
    GameState = gsPlaying;
    Form1->DXTimer1Timer(Form1->DXTimer1, 1);
  }

private:
  std::unique_ptr<TApplication> FApp;
};

// The game of the layout and scene asked for, kept from one run of a benchmark to the next: Google Benchmark calls
// each function once for every repetition and every estimate of the iterations, and a game made anew for each
// (SDL, the form, its fonts, 400 ticks) took 40 of make bench's seconds. The benchmarks of one scene come one after
// another, so that each layout makes its two games once. A run goes on from where the one before left the play, on
// a board whose trail the play has long since filled in along the hero's last line.
std::unique_ptr<TGame> KeptGame;
const TLayout* KeptLayout = nullptr;
TScene KeptScene = scPlayed;

TGame& GameIn(const TLayout& L, TScene Scene) {
  if (!KeptGame || KeptLayout != &L || KeptScene != Scene) {
    // One game at a time: the form and the board are the program's.
    KeptGame.reset();
    KeptGame = std::make_unique<TGame>(L, Scene);
    KeptLayout = &L;
    KeptScene = Scene;
  }
  return *KeptGame;
}

void Tick(benchmark::State& State, const TLayout& L) {
  TGame& Game = GameIn(L, scPlayed);
  for (auto _ : State) Game.Tick();
}

void TickHeavy(benchmark::State& State, const TLayout& L) {
  TGame& Game = GameIn(L, scHeavy);
  for (auto _ : State) Game.Tick();
}

// Only presenting the frame, the share of the tick that copies it to the window.
void Present(benchmark::State& State, const TLayout& L) {
  GameIn(L, scPlayed);
  for (auto _ : State) Form1->DXDraw1->Flip();
}

// The floor's tick in the same layout: the window's surface as the game has it, the board (the full screen's is
// 321 x 321 at (104, 32) of 512 x 384) enlarged by the same whole factor.
void Floor(benchmark::State& State, const TLayout& L) {
  GameIn(L, scPlayed);
  const SDL_Surface* Window = SDL_GetWindowSurface(Form1->Handle());
  if (!Window) {
    State.SkipWithError(SDL_GetError());
    return;
  }
  const bool Full = L.BitCount == 16;
  const int LogicalWidth = Full ? 512 : L.Size, LogicalHeight = Full ? 384 : L.Size;
  const SDL_Rect Part = Full ? SDL_Rect{104, 32, 321, 321} : SDL_Rect{0, 0, L.Size, L.Size};
  SDL_Surface* Board = SDL_CreateRGBSurfaceWithFormat(0, Part.w, Part.h, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Surface* Frame = SDL_CreateRGBSurfaceWithFormat(0, LogicalWidth, LogicalHeight, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Surface* Target = SDL_CreateRGBSurfaceWithFormat(0, Window->w, Window->h, 32, SDL_PIXELFORMAT_RGB888);
  if (!Board || !Frame || !Target) {
    State.SkipWithError(SDL_GetError());
    return;
  }
  SDL_FillRect(Board, nullptr, 0x285028);
  const int Factor = std::max(1, std::min(Target->w / LogicalWidth, Target->h / LogicalHeight));
  const int Left = (Target->w - LogicalWidth * Factor) / 2 + Part.x * Factor;
  const int Top = (Target->h - LogicalHeight * Factor) / 2 + Part.y * Factor;
  int Tick = 0;
  for (auto _ : State) {
    if (!FloorFrame(Board, Frame, Part, Target, Left, Top, Factor, Tick++)) State.SkipWithError(SDL_GetError());
    benchmark::DoNotOptimize(Target->pixels);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(Board);
  SDL_FreeSurface(Frame);
  SDL_FreeSurface(Target);
}

// Prints the usual table, then each layout's medians side by side with their ratio to the floor's and that ratio's
// noise (the repetitions' standard deviations carried into it).
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  TRatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& Reports) override {
    ConsoleReporter::ReportRuns(Reports);
    for (const Run& R : Reports)
      if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "median")
        FMedians[R.run_name.function_name] = R.GetAdjustedRealTime();
      else if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "stddev")
        FDeviations[R.run_name.function_name] = R.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nMedians in microseconds; ratio = tick / the floor's tick (goal <= 3), with its noise.\n");
    std::printf("%-12s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "surface", "floor", "tick", "ratio", "noise", "heavy",
                "ratio", "noise", "present", "drawing");
    for (const TLayout& L : Layouts) {
      const std::string N = L.Name;
      const double F = FMedians["Floor/" + N], T = FMedians["Tick/" + N], H = FMedians["TickHeavy/" + N],
                   P = FMedians["Present/" + N];
      if (F <= 0 || T <= 0 || H <= 0 || P <= 0) continue;
      std::printf("%-12s %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n", L.Name, F, T, T / F,
                  Noise("Tick/" + N, "Floor/" + N), H, H / F, Noise("TickHeavy/" + N, "Floor/" + N), P, T - P);
    }
  }

private:
  // The spread of A / B from the spreads of A and B.
  double Noise(const std::string& A, const std::string& B) {
    const double RA = FDeviations[A] / FMedians[A], RB = FDeviations[B] / FMedians[B];
    return FMedians[A] / FMedians[B] * std::sqrt(RA * RA + RB * RB);
  }
  std::map<std::string, double> FMedians, FDeviations;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  for (const TLayout& L : Layouts) {
    for (const auto& [Name, Fn] :
         {std::pair{"Tick/", &Tick}, {"Present/", &Present}, {"Floor/", &Floor}, {"TickHeavy/", &TickHeavy}})
      benchmark::RegisterBenchmark((std::string(Name) + L.Name).c_str(), Fn, L)
          ->Unit(benchmark::kMicrosecond)
          ->Repetitions(9)
          ->ReportAggregatesOnly(true);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  KeptGame.reset();
  benchmark::Shutdown();
  return 0;
}
