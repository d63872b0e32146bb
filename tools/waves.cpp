// The game's three sounds, computed from tones, noise and envelopes with the asset maker's own sine, so that
// they come out the same on every C library.
#include "waves.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace assets {

// A level as a share of full scale to an unsigned sample; -1 reaches 0 and +1 reaches 255.
std::uint8_t Sample(double Level) { return std::uint8_t(std::clamp<long>(128 + Round(Level * 128), 0, 255)); }

// Holds 1 until From seconds, then falls linearly to Last at the wave's end (or to 0 at Gone).
static double Fade(double T, double From, double To, double LevelAtTo) {
  if (T <= From) return 1;
  if (T >= To) return LevelAtTo;
  return 1 + (LevelAtTo - 1) * (T - From) / (To - From);
}

// A first-inversion major triad tuned 57 cents flat: E5, G5 and C6 at 638, 758.7 and 1012.6 Hz.
Bytes SugarCube() {
  const int N = 21168;
  const double Each = 0.0735;
  Bytes S(N);
  for (int I = 0; I < N; ++I) {
    const double T = double(I) / Rate;
    const double Low = SineCycles(638.0 * T) * Fade(T, 0.200, 0.480, 0.5);
    const double Mid = SineCycles(758.7 * T) * Fade(T, 0.170, 0.480, 0.25);
    const double High = SineCycles(1012.6 * T) * (T < 0.430 ? Fade(T, 0.140, 0.430, 0.0) : 0.0);
    S[std::size_t(I)] = Sample(Each * (Low + Mid + High));
  }
  return S;
}

// Cosine interpolation through (time, level) points: smooth swings with flat turning points.
static double Through(const std::vector<std::pair<double, double>>& Points, double T) {
  if (T <= Points.front().first) return Points.front().second;
  for (std::size_t I = 1; I < Points.size(); ++I)
    if (T <= Points[I].first) {
      const auto [T0, V0] = Points[I - 1];
      const auto [T1, V1] = Points[I];
      const double U = (T - T0) / (T1 - T0);
      const double C = (1 - SineCycles(0.25 + U / 2)) / 2;
      return V0 + (V1 - V0) * C;
    }
  return Points.back().second;
}

Bytes RedStone() {
  const int N = 8510;
  // The thump: a small dip, up to a third near 12 ms, down past the negative limit at 20 ms, up to
  // half scale at 25 ms, then settling while the rattle takes over.
  const std::vector<std::pair<double, double>> Thump = {
      {0.0007, -1.0 / 128}, {0.0035, -0.07}, {0.012, 0.34}, {0.020, -1.06}, {0.025, 0.50}, {0.031, 0.0}};
  const double Onset = 0.0007;
  TNoise Noise(0x2545F491u);
  double Rough = 0;
  Bytes S(N);
  for (int I = 0; I < N; ++I) {
    const double T = double(I) / Rate;
    // Low-passed noise: the crackle of the rattle.
    Rough += 0.35 * (Noise.Next() - Rough);
    if (T < Onset) {
      S[std::size_t(I)] = 127;
      continue;
    }
    double V = Through(Thump, T);
    // 2, 4 and 6 kHz partials: the buzz, faint on the thump and loud in the rattle.
    const double Buzz =
        0.5 * SineCycles(2000 * T) + 0.3 * SineCycles(4000 * T + 0.1) + 0.2 * SineCycles(6000 * T + 0.3);
    if (T < 0.031) V += 0.025 * Buzz * Clamp01((T - Onset) / 0.002);

    // The rattle: 215..300 Hz tones that also gate the buzz, and the crackle, at a third of the
    // thump until 90 ms, then a seventh, dying away.
    double Level;
    if (T < 0.022)
      Level = 0;
    else if (T < 0.028)
      Level = 0.33 * (T - 0.022) / 0.006;
    else if (T < 0.088)
      Level = 0.33;
    else if (T < 0.091)
      Level = 0.33 + (0.14 - 0.33) * (T - 0.088) / 0.003;
    else {
      const double U = (T - 0.091) / (0.193 - 0.091);
      Level = 0.14 * (1 - U) * (1 - U) + 0.015;
    }
    const double Low = (SineCycles(215 * T) + SineCycles(258 * T + 0.2) + SineCycles(300 * T + 0.45)) / 3;
    const double Gate = Low > 0 ? Low : 0;
    V += Level * (0.5 * Low + 0.9 * Gate * Buzz + 0.45 * Rough);

    // The tail's low rumble, gliding from 50 to 40 Hz under the dying rattle.
    if (T >= 0.080) {
      const double Since = T - 0.080, U = Since / (0.193 - 0.080);
      V += 0.09 * Clamp01(Since / 0.012) * (1 - 0.7 * U) * SineCycles(50 * Since - 5 * Since * U);
    }
    S[std::size_t(I)] = Sample(V);
  }
  return S;
}

// Two tones mirrored about 4040 Hz, gliding apart at 5.7 kHz/s from 3.4 and 4.68 kHz, in a pulse
// of 160 ms whose swells weaken: full, then a fifth, an eighth and a tenth.
Bytes YellowStone() {
  const int N = 24735;
  const double Centre = 4040, Start = 640, Glide = 5700;
  const std::vector<std::pair<double, double>> Loudness = {
      {0.000, 1.0},   {0.070, 0.012}, {0.150, 0.20}, {0.230, 0.010}, {0.310, 0.125},
      {0.390, 0.008}, {0.470, 0.10},  {0.550, 0.006}, {0.561, 0.006}};
  Bytes S(N);
  for (int I = 0; I < N; ++I) {
    const double T = double(I) / Rate;
    // Phases are the integrals of the frequencies Centre -/+ (Start + Glide t).
    const double Spread = Start * T + Glide * T * T / 2;
    const double Lower = SineCycles(Centre * T - Spread), Upper = SineCycles(Centre * T + Spread);
    S[std::size_t(I)] = Sample(0.47 * Through(Loudness, T) * (Lower + Upper));
  }
  return S;
}


}  // namespace assets
