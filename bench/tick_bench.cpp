// Times one whole tick in play on each surface format beside one plain copy of a frame of that size.
#include "game.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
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

void Tick(benchmark::State& State, const TLayout& L) {
  TGame Game(L, scPlayed);
  for (auto _ : State) Game.Tick();
}

void TickHeavy(benchmark::State& State, const TLayout& L) {
  TGame Game(L, scHeavy);
  for (auto _ : State) Game.Tick();
}

// Only presenting the frame, the share of the tick that copies it to the window.
void Present(benchmark::State& State, const TLayout& L) {
  TGame Game(L, scPlayed);
  for (auto _ : State) Form1->DXDraw1->Flip();
}

void Copy(benchmark::State& State, const TLayout& L) {
  const Uint32 Format = L.BitCount == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
  SDL_Surface* From = SDL_CreateRGBSurfaceWithFormat(0, L.Size, L.Size, L.BitCount, Format);
  SDL_Surface* To = SDL_CreateRGBSurfaceWithFormat(0, L.Size, L.Size, L.BitCount, Format);
  if (!From || !To) {
    State.SkipWithError(SDL_GetError());
    return;
  }
  SDL_SetSurfaceBlendMode(From, SDL_BLENDMODE_NONE);
  SDL_FillRect(From, nullptr, 0x123456);
  for (auto _ : State) {
    SDL_BlitSurface(From, nullptr, To, nullptr);
    benchmark::DoNotOptimize(To->pixels);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(From);
  SDL_FreeSurface(To);
}

// Prints the usual table, then each layout's medians side by side with their ratio.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  TRatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& Reports) override {
    ConsoleReporter::ReportRuns(Reports);
    for (const Run& R : Reports)
      if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "median")
        FMedians[R.run_name.function_name] = R.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nMedians in microseconds; ratio = tick / copy (goal <= 3).\n");
    std::printf("%-12s %8s %8s %8s %8s %8s %8s %8s\n", "surface", "copy", "tick", "ratio", "heavy", "ratio", "present",
                "drawing");
    for (const TLayout& L : Layouts) {
      const std::string N = L.Name;
      const double C = FMedians["Copy/" + N], T = FMedians["Tick/" + N], H = FMedians["TickHeavy/" + N],
                   P = FMedians["Present/" + N];
      if (C <= 0 || T <= 0 || H <= 0 || P <= 0) continue;
      std::printf("%-12s %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n", L.Name, C, T, T / C, H, H / C, P, T - P);
    }
  }

private:
  std::map<std::string, double> FMedians;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  for (const TLayout& L : Layouts) {
    for (const auto& [Name, Fn] :
         {std::pair{"Tick/", &Tick}, {"TickHeavy/", &TickHeavy}, {"Present/", &Present}, {"Copy/", &Copy}})
      benchmark::RegisterBenchmark((std::string(Name) + L.Name).c_str(), Fn, L)
          ->Unit(benchmark::kMicrosecond)
          ->Repetitions(9)
          ->ReportAggregatesOnly(true);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
