// Finds the game's stored waves in a recording of a sound server's monitor (raw signed 16-bit mono at 44.1 kHz):
// prints "index name milliseconds correlation" for every place where a wave's opening is heard.
// Usage: heard RECORDING.raw
#include "Embedded.h"
#include "Wave.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr double Rate = 44100;
// The length of a wave's opening that must match: 93 ms, shorter than any of the three, long enough that the three
// tones of the chord, or the thump's swell, cannot be mistaken for anything else.
constexpr std::size_t Opening = 4096;
constexpr double Enough = 0.95;

struct TTarget {
  const char* Name;
  std::vector<double> Samples;  // the opening, as the mixer plays it: (byte - 128) * 256
  std::size_t Anchor = 0;       // its loudest sample, where a match is first looked for
  std::size_t Length = 0;       // of the whole wave, in samples
  double Energy = 0;
};

TTarget Target(const char* Name, const TEmbeddedFile& File) {
  TWave W = TWave::Read(File.Bytes());
  TTarget T{Name, {}, 0, W.SampleCount(), 0};
  for (std::size_t I = 0; I < W.Data().size() && I < Opening; ++I) {
    T.Samples.push_back((static_cast<int>(W.Data()[I]) - 128) * 256.0);
    if (std::fabs(T.Samples.back()) > std::fabs(T.Samples[T.Anchor])) T.Anchor = I;
    T.Energy += T.Samples.back() * T.Samples.back();
  }
  return T;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s RECORDING.raw\n", argv[0]);
    return 2;
  }
  std::ifstream In(argv[1], std::ios::binary);
  if (!In) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 2;
  }
  std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::vector<double> Rec(Bytes.size() / 2);
  for (std::size_t I = 0; I < Rec.size(); ++I)
    Rec[I] = static_cast<std::int16_t>(static_cast<std::uint8_t>(Bytes[2 * I]) |
                                       static_cast<std::uint8_t>(Bytes[2 * I + 1]) << 8);
  const TTarget Targets[] = {Target("sugar cube", sugar_cube_wav), Target("red stone", red_stone_wav),
                             Target("yellow stone", yellow_stone_wav)};
  for (std::size_t K = 0; K < std::size(Targets); ++K) {
    const TTarget& T = Targets[K];
    const std::size_t N = T.Samples.size();
    for (std::size_t At = 0; At + N <= Rec.size(); ++At) {
      // A quick look at the loudest sample first; the correlation only where it agrees within a half (a server
      // that resamples moves the peaks of a tone).
      if (std::fabs(Rec[At + T.Anchor] - T.Samples[T.Anchor]) > std::fabs(T.Samples[T.Anchor]) / 2) continue;
      double Cross = 0, Own = 0;
      for (std::size_t I = 0; I < N; ++I) {
        Cross += Rec[At + I] * T.Samples[I];
        Own += Rec[At + I] * Rec[At + I];
      }
      const double Score = Own > 0 ? Cross / std::sqrt(Own * T.Energy) : 0;
      if (Score < Enough) continue;
      // The best place within the opening, so that one play is one line.
      std::size_t Best = At;
      double BestScore = Score;
      for (std::size_t B = At + 1; B < At + 64 && B + N <= Rec.size(); ++B) {
        double C = 0, O = 0;
        for (std::size_t I = 0; I < N; ++I) {
          C += Rec[B + I] * T.Samples[I];
          O += Rec[B + I] * Rec[B + I];
        }
        const double S = O > 0 ? C / std::sqrt(O * T.Energy) : 0;
        if (S > BestScore) BestScore = S, Best = B;
      }
      std::printf("%zu %s %.2f %.4f\n", K, T.Name, Best * 1000 / Rate, BestScore);
      // One play is one line: the chord's steady tones would match again a period later.
      At = Best + T.Length;
    }
  }
  return 0;
}
