// Play to sound at a sound server's sink, and drop-outs: plays the red stone through the game's own sound device
// at uneven intervals while parec records the sink's monitor, then finds each play in the recording.
// Usage: sound_latency SINK SECONDS. Prints "plays N found N latency_p50_ms X p99_ms Y max_ms Z dropouts D".
// A recorded chunk's samples are placed in time by the chunk that came soonest after its samples (the least
// delayed), so a figure includes the monitor's own small delay: an upper bound on the way to the sink.
#include "Classes.h"
#include "DXSounds.h"
#include "Embedded.h"
#include "Wave.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double Rate = 44100;

double NowMs() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return T.tv_sec * 1000.0 + T.tv_nsec / 1e6;
}

struct TChunk {
  double At;        // when it arrived (ms)
  std::size_t End;  // the recording's length with it
};

struct TRecording {
  std::vector<std::int16_t> Samples;
  std::vector<TChunk> Chunks;
  std::mutex Lock;

  // The wall time (ms) of sample 0 as the chunks that arrived within two seconds of At tell it: the least delayed
  // of them. Taken near each play, so that samples the recorder may have lost earlier move nothing.
  double Offset(double Near) const {
    double Best = 1e300;
    for (const TChunk& C : Chunks)
      if (std::fabs(C.At - Near) < 2000) Best = std::min(Best, C.At - C.End * 1000 / Rate);
    return Best;
  }
};

void Record(FILE* Pipe, TRecording& R, std::atomic<bool>& Stop) {
  std::int16_t Chunk[256];
  while (!Stop) {
    const std::size_t N = std::fread(Chunk, sizeof Chunk[0], std::size(Chunk), Pipe);
    const double At = NowMs();
    if (N == 0) break;
    std::lock_guard Hold(R.Lock);
    R.Samples.insert(R.Samples.end(), Chunk, Chunk + N);
    R.Chunks.push_back({At, R.Samples.size()});
  }
}

double Percentile(std::vector<double> V, double P) {
  if (V.empty()) return NAN;
  std::sort(V.begin(), V.end());
  return V[std::min(V.size() - 1, static_cast<std::size_t>(P * (V.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SINK SECONDS\n", argv[0]);
    return 2;
  }
  const std::string Command = std::string("exec parec -d ") + argv[1] +
                              ".monitor --raw --format=s16le --rate=44100 --channels=1 --latency-msec=2 2>/dev/null";
  FILE* Pipe = popen(Command.c_str(), "r");
  if (!Pipe) {
    std::perror("parec");
    return 1;
  }
  TRecording R;
  std::atomic<bool> Stop{false};
  std::thread Recorder(Record, Pipe, std::ref(R), std::ref(Stop));

  TComponent Form(nullptr);
  auto* List = new TDXWaveList(&Form);
  List->ReadDefinition({"DXWaveList1", "DXSound1", {{"red stone", false, 0, red_stone_wav.Bytes()}}, 0, 0});
  auto* Sound = new TDXSound(&Form);
  Sound->ReadDefinition({"DXSound1", false, {}, 0, 0});
  List->Loaded();
  Sound->Loaded();
  Sound->Initialize();
  if (!Sound->Initialized()) return 1;

  // The recording must run before the first play, and the output must have settled: a PulseAudio null sink plays
  // nothing for the first second or so of a new stream, while it lowers its latency to the stream's.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  std::mt19937 Random(7);
  std::vector<double> Plays;
  const double End = NowMs() + std::atof(argv[2]) * 1000;
  while (NowMs() < End) {
    Plays.push_back(NowMs());
    List->Items[0].Play(false);
    // Longer than the wave (193 ms), so that no two plays overlap, at no fixed phase to the device's buffers.
    std::this_thread::sleep_for(std::chrono::microseconds(250000 + Random() % 100000));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Stop = true;
  const int Buffer = Sound->BufferSamples();
  Sound->Finalize();
  pclose(Pipe);
  Recorder.join();

  TWave W = TWave::Read(red_stone_wav.Bytes());
  std::vector<double> Wave;
  for (std::uint8_t B : W.Data()) Wave.push_back((B - 128) * 256.0);
  double WaveEnergy = 0;
  for (double X : Wave) WaveEnergy += X * X;
  std::vector<double> Latencies;
  int Dropouts = 0;
  double Worst = 1;
  for (double Play : Plays) {
    // The wave opens at 127, one step below silence: its first sample is the first one away from zero.
    const double Offset = R.Offset(Play);
    long From = std::lround((Play - Offset) * Rate / 1000);
    From = std::max(0L, From);
    long Onset = -1;
    for (long I = From; I < From + static_cast<long>(Rate / 5) && I < static_cast<long>(R.Samples.size()); ++I)
      if (std::abs(R.Samples[I]) >= 128) {
        Onset = I;
        break;
      }
    if (Onset < 0 || Onset + static_cast<long>(Wave.size()) > static_cast<long>(R.Samples.size())) {
      ++Dropouts;
      continue;
    }
    Latencies.push_back(Offset + Onset * 1000 / Rate - Play);
    if (std::getenv("SOUND_LATENCY_EACH"))
      std::fprintf(stderr, "play at %.0f ms: %.1f ms\n", Play - Plays.front(), Latencies.back());
    // A drop-out anywhere in the play shows as a shifted or silent stretch: the whole wave must be there.
    double Cross = 0, Own = 0;
    for (std::size_t I = 0; I < Wave.size(); ++I) {
      const double X = R.Samples[Onset + I];
      Cross += X * Wave[I];
      Own += X * X;
    }
    // A server that resamples (PipeWire's graph runs at 48 kHz) keeps the wave within 0.99; a gap of even a
    // millisecond in the thump shifts what follows it and falls well below 0.95.
    const double Match = Own > 0 ? Cross / std::sqrt(Own * WaveEnergy) : 0;
    Worst = std::min(Worst, Match);
    if (Match < 0.95) ++Dropouts;
  }
  std::printf("plays %zu found %zu latency_p50_ms %.1f p99_ms %.1f max_ms %.1f dropouts %d worst %.3f buffer %d\n",
              Plays.size(), Latencies.size(), Percentile(Latencies, 0.5), Percentile(Latencies, 0.99),
              Percentile(Latencies, 1.0), Dropouts, Worst, Buffer);
  return 0;
}
