// Measures how soon a play is heard from the mixer's real callback, and what one callback costs.
#include "DXSounds.h"
#include "Embedded.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// From Play(false) to the first callback that has mixed the copy, on the default output; the disk driver
// unless SDL_AUDIODRIVER names another. Plays fall at random points of the callback period.
void BM_PlayToFirstMixedSample(benchmark::State& State) {
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  TComponent Form(nullptr);
  auto* List = new TDXWaveList(&Form);
  List->ReadDefinition({"DXWaveList1", "DXSound1", {{"sugar cube", false, 1, sugar_cube_wav.Bytes()}}, 0, 0});
  auto* Sound = new TDXSound(&Form);
  Sound->ReadDefinition({"DXSound1", false, {}, 0, 0});
  List->Loaded();
  Sound->Initialize();
  if (!Sound->Initialized()) {
    State.SkipWithError("no sound output");
    return;
  }
  TWaveCollectionItem& Item = List->Items[0];
  std::mt19937 Random(1);
  std::uniform_int_distribution<int> Phase(0, 12000);
  std::vector<double> Latencies;
  for (auto _ : State) {
    std::this_thread::sleep_for(std::chrono::microseconds(Phase(Random)));
    auto Start = TClock::now();
    Item.Play(false);
    while (Item.Copies().front().Position == 0) {
    }
    double Seconds = std::chrono::duration<double>(TClock::now() - Start).count();
    Latencies.push_back(Seconds * 1000);
    State.SetIterationTime(Seconds);
  }
  std::sort(Latencies.begin(), Latencies.end());
  auto Percentile = [&](double P) { return Latencies[static_cast<std::size_t>(P * (Latencies.size() - 1))]; };
  State.counters["p50_ms"] = Percentile(0.5);
  State.counters["p99_ms"] = Percentile(0.99);
  State.counters["worst_ms"] = Latencies.back();
  State.counters["over_12ms"] = static_cast<double>(
      Latencies.end() - std::upper_bound(Latencies.begin(), Latencies.end(), 12.0));
  State.counters["buffer_samples"] = Sound->BufferSamples();
  State.counters["period_ms"] = 1000.0 * Sound->BufferSamples() / Sound->Frequency();
}
BENCHMARK(BM_PlayToFirstMixedSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

// One callback of 512 frames with the given number of copies sounding, each of a different wave.
void BM_MixCallback(benchmark::State& State) {
  TMixer Mixer;
  std::mt19937 Random(2);
  std::uniform_int_distribution<int> Sample(-8000, 8000);
  auto Copies = static_cast<std::size_t>(State.range(0));
  for (std::size_t I = 0; I < Copies; ++I) {
    std::vector<std::int16_t> Samples(2 * 24735);
    for (auto& S : Samples) S = static_cast<std::int16_t>(Sample(Random));
    TSoundBuffer& B = Mixer.AddBuffer(std::move(Samples));
    Mixer.Play(B, true, 0);
    B.Copies[0].Position = I * 997 % B.Frames();
  }
  std::vector<std::int16_t> Out(2 * 512);
  Mixer.Reserve(512);
  for (auto _ : State) {
    Mixer.Mix(Out.data(), 512);
    benchmark::DoNotOptimize(Out.data());
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * 512);
}
BENCHMARK(BM_MixCallback)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
