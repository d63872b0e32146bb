// Play to sound at a sound server's sink, and drop-outs: plays the red stone through the game's own sound device
// at uneven intervals while parec records the sink's monitor, then finds each play in the recording.
// Usage: sound_latency SINK SECONDS [game|reference|silent]. "reference" plays the same wave through a plain SDL
// device of the same format and buffer whose callback only copies it, to tell the game's losses from those of SDL,
// the server and the recorder; "silent" plays nothing and only counts the recorder's own losses.
// Prints "plays N found N latency_p50_ms X p99_ms Y max_ms Z dropouts D ... recorder_losses L at_losses A", and the
// p99 of the first and of the second half of the plays (p99_first_ms, p99_second_ms: the run's own noise), where
// a recorder loss is a stretch of the monitor that never reached the recording (its samples fall behind the
// clock by more than SOUND_LATENCY_LOSS_MS, default 3), and A counts the drop-outs that overlap one: those are the
// rig's, not the player's. "recorded_rate" is the recording's samples over its wall time.
// A recorded chunk's samples are placed in time by the chunk that came soonest after its samples (the least
// delayed), so a figure includes the monitor's own small delay: an upper bound on the way to the sink.
#include "Classes.h"
#include "DXSounds.h"
#include "Embedded.h"
#include "Wave.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <memory>
#include <random>
#include <stdexcept>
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

// A plain player beside the game's: one device of the game's format and buffer whose callback copies the wave.
class TReference {
 public:
  explicit TReference(const TWave& W) {
    for (std::uint8_t B : W.Data())
      for (int C = 0; C < TMixer::Channels; ++C) FWave.push_back(static_cast<std::int16_t>((B - 128) * 256));
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw std::runtime_error(std::string("SDL audio: ") + SDL_GetError());
    SDL_AudioSpec Want{}, Spec{};
    Want.freq = TMixer::Frequency;
    Want.format = AUDIO_S16SYS;
    Want.channels = TMixer::Channels;
    Want.samples = TDXSound::BufferLength;
    Want.callback = Mix;
    Want.userdata = this;
    FId = SDL_OpenAudioDevice(nullptr, 0, &Want, &Spec, 0);
    if (FId == 0) throw std::runtime_error(std::string("opening the default output: ") + SDL_GetError());
    FSamples = Spec.samples;
    SDL_PauseAudioDevice(FId, 0);
  }
  ~TReference() {
    SDL_CloseAudioDevice(FId);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  void Play() { FStart = true; }
  int BufferSamples() const { return FSamples; }

 private:
  static void SDLCALL Mix(void* UserData, Uint8* Stream, int Len) {
    auto* R = static_cast<TReference*>(UserData);
    auto* Out = reinterpret_cast<std::int16_t*>(Stream);
    const std::size_t N = static_cast<std::size_t>(Len) / sizeof(std::int16_t);
    if (R->FStart.exchange(false)) R->FAt = 0;
    for (std::size_t I = 0; I < N; ++I) Out[I] = R->FAt < R->FWave.size() ? R->FWave[R->FAt++] : 0;
  }
  std::vector<std::int16_t> FWave;
  std::size_t FAt = ~std::size_t{0} >> 1;
  std::atomic<bool> FStart{false};
  SDL_AudioDeviceID FId = 0;
  int FSamples = 0;
};

// The stretches (wall ms, from / to) where the recording lost samples: the wall time of sample 0 as the least
// delayed chunk tells it moves later for good. Compared over a second before and a second after each chunk, so
// that chunks merely delivered late move nothing.
std::vector<std::pair<double, double>> RecorderLosses(const std::vector<TChunk>& Chunks) {
  std::vector<std::pair<double, double>> Losses;
  const auto Sample0 = [&](std::size_t I) { return Chunks[I].At - Chunks[I].End * 1000 / Rate; };
  // pipewire-pulse hands the monitor over a graph period at a time, so its least delayed chunk wanders by up to
  // 2-3 ms on an idle machine without a sample lost; PulseAudio's by well under a millisecond.
  const char* Given = std::getenv("SOUND_LATENCY_LOSS_MS");
  const double LossMs = Given ? std::atof(Given) : 3.0;
  std::size_t Before = 0, After = 0;
  for (std::size_t I = 0; I < Chunks.size(); ++I) {
    while (Chunks[Before].At < Chunks[I].At - 1000) ++Before;
    After = std::max(After, I);
    while (After + 1 < Chunks.size() && Chunks[After + 1].At <= Chunks[I].At + 1000) ++After;
    if (Before == I || After == I || Chunks[After].At < Chunks[I].At + 900 || Chunks[I].At - Chunks[Before].At < 900)
      continue;
    double Early = 1e300, Late = 1e300;
    for (std::size_t J = Before; J < I; ++J) Early = std::min(Early, Sample0(J));
    for (std::size_t J = I; J <= After; ++J) Late = std::min(Late, Sample0(J));
    if (Late - Early > LossMs) {
      if (!Losses.empty() && Chunks[I].At - Losses.back().second < 1000)
        Losses.back().second = Chunks[I].At;
      else
        Losses.push_back({Chunks[I].At - 1000, Chunks[I].At});
    }
  }
  return Losses;
}

double Percentile(std::vector<double> V, double P) {
  if (V.empty()) return NAN;
  std::sort(V.begin(), V.end());
  return V[std::min(V.size() - 1, static_cast<std::size_t>(P * (V.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string Mode = argc == 4 ? argv[3] : "game";
  if ((argc != 3 && argc != 4) || (Mode != "game" && Mode != "reference" && Mode != "silent")) {
    std::fprintf(stderr, "usage: %s SINK SECONDS [game|reference|silent]\n", argv[0]);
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

  TWave W = TWave::Read(red_stone_wav.Bytes());
  TComponent Form(nullptr);
  TDXWaveList* List = nullptr;
  TDXSound* Sound = nullptr;
  std::unique_ptr<TReference> Reference;
  if (Mode == "game") {
    List = new TDXWaveList(&Form);
    List->ReadDefinition({"DXWaveList1", "DXSound1", {{"red stone", false, 0, red_stone_wav.Bytes()}}, 0, 0});
    Sound = new TDXSound(&Form);
    Sound->ReadDefinition({"DXSound1", false, {}, 0, 0});
    List->Loaded();
    Sound->Loaded();
    Sound->Initialize();
    if (!Sound->Initialized()) return 1;
  } else if (Mode == "reference") {
    try {
      Reference = std::make_unique<TReference>(W);
    } catch (const std::exception& E) {
      std::fprintf(stderr, "sound_latency: %s\n", E.what());
      return 1;
    }
  }

  // The recording must run before the first play, and the output must have settled: a PulseAudio null sink plays
  // nothing for the first second or so of a new stream, while it lowers its latency to the stream's.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  std::mt19937 Random(7);
  std::vector<double> Plays;
  const double End = NowMs() + std::atof(argv[2]) * 1000;
  while (NowMs() < End) {
    if (Mode != "silent") Plays.push_back(NowMs());
    if (List) List->Items[0].Play(false);
    if (Reference) Reference->Play();
    // Longer than the wave (193 ms), so that no two plays overlap, at no fixed phase to the device's buffers.
    std::this_thread::sleep_for(std::chrono::microseconds(250000 + Random() % 100000));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Stop = true;
  const int Buffer = Sound ? Sound->BufferSamples() : Reference ? Reference->BufferSamples() : 0;
  if (Sound) Sound->Finalize();
  Reference.reset();
  pclose(Pipe);
  Recorder.join();
  const auto Losses = RecorderLosses(R.Chunks);
  const auto AtLoss = [&](double Play) {
    for (const auto& [From, To] : Losses)
      if (Play < To + 50 && Play + 400 > From) return true;
    return false;
  };
  int AtLosses = 0;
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
      AtLosses += AtLoss(Play);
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
    if (Match < 0.95) {
      ++Dropouts;
      AtLosses += AtLoss(Play);
      if (std::getenv("SOUND_LATENCY_EACH"))
        std::fprintf(stderr, "drop-out at %.0f ms, match %.3f%s\n", Play - Plays.front(), Match,
                     AtLoss(Play) ? ", at a recorder loss" : "");
    }
  }
  const auto Half = Latencies.begin() + static_cast<long>(Latencies.size() / 2);
  std::printf(
      "plays %zu found %zu latency_p50_ms %.1f p99_ms %.1f max_ms %.1f dropouts %d worst %.3f buffer %d "
      "recorder_losses %zu at_losses %d p99_first_ms %.1f p99_second_ms %.1f recorded_rate %.1f\n",
      Plays.size(), Latencies.size(), Percentile(Latencies, 0.5), Percentile(Latencies, 0.99),
      Percentile(Latencies, 1.0), Dropouts, Worst, Buffer, Losses.size(), AtLosses,
      Percentile({Latencies.begin(), Half}, 0.99), Percentile({Half, Latencies.end()}, 0.99),
      R.Chunks.size() > 1 ? (R.Chunks.back().End - R.Chunks.front().End) * 1000.0 /
                                (R.Chunks.back().At - R.Chunks.front().At)
                          : NAN);
  return 0;
}
