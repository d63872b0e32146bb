// The three stored waves, parsed here from their RIFF bytes, against how they must sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Classes.h"
#include "Embedded.h"

namespace {

// Checks the stored waves first as RIFF files, field by field, and then as sound. Levels turns the
// bytes after the 44-byte header into numbers around zero; Amplitude, Rms and StrongestBetween
// measure short stretches of them, and the tests compare the results with wanted curves, within
// tolerances. The fixed offset of 44 holds only for the chunk layout that the StoredWave test
// demands, so a failure there can make the sound tests fail too.
std::uint32_t LE32(TBytes B, std::size_t At) {
  return std::uint32_t(B[At]) | std::uint32_t(B[At + 1]) << 8 | std::uint32_t(B[At + 2]) << 16 |
         std::uint32_t(B[At + 3]) << 24;
}
std::uint32_t LE16(TBytes B, std::size_t At) { return std::uint32_t(B[At]) | std::uint32_t(B[At + 1]) << 8; }
// Tests the length first, so a file that is too short gives false instead of a read past its end.
bool Tag(TBytes B, std::size_t At, const char* T) { return B.size() >= At + 4 && std::memcmp(B.data() + At, T, 4) == 0; }

constexpr double Rate = 44100;

// Samples as a share of full scale around silence at 128.
std::vector<double> Levels(const TEmbeddedFile& F) {
  const TBytes B = F.Bytes();
  std::vector<double> L;
  if (B.size() < 44) return L;
  // Byte 0 becomes -1, 128 becomes 0 and 255 becomes about 0.992, so full scale is reached only
  // downwards.
  for (std::size_t I = 44; I < B.size(); ++I) L.push_back((double(B[I]) - 128) / 128);
  return L;
}

// Amplitude of a sine of frequency F in the Hann-windowed stretch of N samples centred at T seconds.
double Amplitude(const std::vector<double>& S, double F, double T, int N) {
  // The stretch is cut at both ends of the wave. With T = 0.020 and N = 1764 it starts at sample
  // 0.
  const int From = std::max(0, int(T * Rate) - N / 2);
  const int Count = std::min(N, int(S.size()) - From);
  const double W = 2 * M_PI * F / Rate;
  double Re = 0, Im = 0, Sum = 0;
  for (int I = 0; I < Count; ++I) {
    // The window fades the stretch in and out, which keeps neighbouring tones from leaking into
    // the result. Over 1764 samples, 40 ms, its main lobe reaches 50 Hz to each side, enough to
    // part tones 121 Hz from each other.
    const double H = 0.5 - 0.5 * std::cos(2 * M_PI * (I + 0.5) / Count);
    Re += H * S[std::size_t(From + I)] * std::cos(W * I);
    Im += H * S[std::size_t(From + I)] * std::sin(W * I);
    Sum += H;
  }
  // Sine and cosine parts are joined, so the phase does not matter. A sine of amplitude A
  // correlates to A / 2 times the window's sum; doubling and dividing by Sum gives A back.
  return 2 * std::hypot(Re, Im) / Sum;
}

double Rms(const std::vector<double>& S, double T, int N) {
  const int From = std::max(0, int(T * Rate) - N / 2);
  double Sum = 0;
  int Count = 0;
  for (int I = From; I < From + N && I < int(S.size()); ++I, ++Count) Sum += S[std::size_t(I)] * S[std::size_t(I)];
  // Divides by the samples actually read, so a stretch cut short by the wave's end is still
  // averaged correctly; at least one must lie inside.
  return std::sqrt(Sum / Count);
}

// Tries frequencies in steps of 10 Hz on 10 ms of sound, short enough that a gliding tone hardly
// moves meanwhile. The first of equal maxima wins, and silence returns 0.
double StrongestBetween(const std::vector<double>& S, double T, double Low, double High) {
  double Best = 0, BestF = 0;
  for (double F = Low; F <= High; F += 10) {
    const double A = Amplitude(S, F, T, 441);
    if (A > Best) Best = A, BestF = F;
  }
  return BestF;
}

struct TStoredWave {
  const char* Name;
  const TEmbeddedFile& File;
  std::uint32_t DataLength, FileSize;
};
void PrintTo(const TStoredWave& W, std::ostream* OS) { *OS << W.Name; }

class StoredWave : public ::testing::TestWithParam<TStoredWave> {};

TEST_P(StoredWave, IsPlainPcmWithTheStoredLengths) {
  const TStoredWave& W = GetParam();
  const TBytes B = W.File.Bytes();
  ASSERT_EQ(B.size(), W.FileSize);
  ASSERT_TRUE(Tag(B, 0, "RIFF"));
  // The RIFF length leaves out the tag and the length field itself: 24779 - 8 = 24771 for the
  // yellow stone.
  EXPECT_EQ(LE32(B, 4), W.FileSize - 8) << "the RIFF length covers exactly the rest of the file";
  EXPECT_TRUE(Tag(B, 8, "WAVE"));
  ASSERT_TRUE(Tag(B, 12, "fmt "));
  EXPECT_EQ(LE32(B, 16), 16u);
  EXPECT_EQ(LE16(B, 20), 1u) << "PCM";
  EXPECT_EQ(LE16(B, 22), 1u) << "mono";
  EXPECT_EQ(LE32(B, 24), 44100u);
  EXPECT_EQ(LE32(B, 28), 44100u) << "bytes a second";
  EXPECT_EQ(LE16(B, 32), 1u) << "block alignment";
  EXPECT_EQ(LE16(B, 34), 8u);
  ASSERT_TRUE(Tag(B, 36, "data")) << "no other chunk";
  EXPECT_EQ(LE32(B, 40), W.DataLength);
  EXPECT_EQ(44 + W.DataLength, W.FileSize) << "the data chunk ends the file, odd or not, without a pad byte";
}

INSTANTIATE_TEST_SUITE_P(Assets, StoredWave,
                         ::testing::Values(TStoredWave{"sugar_cube", sugar_cube_wav, 21168, 21212},
                                           TStoredWave{"red_stone", red_stone_wav, 8510, 8554},
                                           TStoredWave{"yellow_stone", yellow_stone_wav, 24735, 24779}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The chord's wanted envelope: each tone holds, then fades linearly, the highest first.
double WantedChord(int Tone, double T) {
  struct TFade {
    double From, To, LevelAtTo;
  };
  const TFade Fades[3] = {{0.200, 0.480, 0.5}, {0.170, 0.480, 0.25}, {0.140, 0.430, 0.0}};
  const TFade& F = Fades[Tone];
  if (T <= F.From) return 1;
  if (T >= F.To) return F.LevelAtTo;
  // A straight line from 1 at From to LevelAtTo at To. Tone 0 at 0.330 s is 0.13 / 0.28 of the way
  // down, so 1 - 0.5 * 0.464 = 0.768.
  return 1 + (F.LevelAtTo - 1) * (T - F.From) / (F.To - F.From);
}

TEST(SugarCubeWave, IsAChordOfThreeSinesFadingOneAfterTheOther) {
  const std::vector<double> S = Levels(sugar_cube_wav);
  ASSERT_EQ(S.size(), 21168u);
  const double Tones[3] = {638, 759, 1010};
  const int Window = 1764;
  std::vector<double> Opening(3);
  for (int I = 0; I < 3; ++I) {
    // The opening strength is the yardstick for the later measurements, so the fades are judged as
    // ratios, whatever the absolute level.
    Opening[std::size_t(I)] = Amplitude(S, Tones[I], 0.020, Window);
    EXPECT_NEAR(Opening[std::size_t(I)], 0.07, 0.012) << Tones[I] << " Hz at full strength from the start";
  }
  for (double T : {0.100, 0.180, 0.250, 0.330, 0.400, 0.458})
    for (int I = 0; I < 3; ++I)
      EXPECT_NEAR(Amplitude(S, Tones[I], T, Window) / Opening[std::size_t(I)], WantedChord(I, T), 0.07)
          << Tones[I] << " Hz at " << T * 1000 << " ms";
  // Pure tones: nothing at the overtones or between the notes.
  for (double F : {1276.0, 1518.0, 2020.0, 3000.0, 400.0})
    EXPECT_LT(Amplitude(S, F, 0.060, Window), 0.004) << F << " Hz";
}

TEST(SugarCubeWave, PeaksAtAboutAFifthAndStopsWithoutAFade) {
  const std::vector<double> S = Levels(sugar_cube_wav);
  ASSERT_EQ(S.size(), 21168u);
  double Peak = 0, Tail = 0;
  for (std::size_t I = 0; I < 4410; ++I) Peak = std::max(Peak, std::abs(S[I]));
  for (std::size_t I = S.size() - 441; I < S.size(); ++I) Tail = std::max(Tail, std::abs(S[I]));
  EXPECT_NEAR(Peak, 0.22, 0.03);
  // At the end the lower tones stand at a half and a quarter of 0.07, together about 0.05 where
  // their peaks meet.
  EXPECT_GT(Tail, 0.04) << "the two lower tones still sound in the last 10 ms";
  EXPECT_GT(std::abs(S[0] - S[1]) + std::abs(S[1] - S[2]), 0.0) << "no silent lead-in";
}

TEST(RedStoneWave, ThumpsDownToTheLimitThenRattlesAndRumbles) {
  const TBytes B = red_stone_wav.Bytes();
  const std::vector<double> S = Levels(red_stone_wav);
  ASSERT_EQ(S.size(), 8510u);
  for (std::size_t I = 44; I < 44 + 20; ++I) EXPECT_EQ(B[I], 127) << "sample " << I - 44;
  std::size_t Lowest = 0;
  for (std::size_t I = 44; I < B.size(); ++I)
    if (B[I] < B[44 + Lowest]) Lowest = I - 44;
  EXPECT_EQ(B[44 + Lowest], 0) << "reaches the lowest sample value";
  EXPECT_NEAR(Lowest / Rate, 0.020, 0.003) << "at the bottom of the swing";
  // Sign -1 turns dips into peaks. The result starts at 0 and so is never negative, and the end is
  // clipped because 0.193 s falls just past the last sample.
  auto Peak = [&](double From, double To, int Sign) {
    double P = 0;
    for (std::size_t I = std::size_t(From * Rate); I < std::min(S.size(), std::size_t(To * Rate)); ++I)
      P = std::max(P, Sign * S[I]);
    return P;
  };
  EXPECT_NEAR(Peak(0.008, 0.016, +1), 0.33, 0.08) << "the rise near 12 ms";
  EXPECT_NEAR(Peak(0.023, 0.027, +1), 0.5, 0.1) << "back up near 25 ms";
  EXPECT_GT(Peak(0.001, 0.006, -1), 0.03) << "the small dip before the rise";
  EXPECT_NEAR(Peak(0.030, 0.085, +1), 0.33, 0.08) << "the rattle at about a third of the thump";
  EXPECT_NEAR(Peak(0.095, 0.140, +1), 1 / 7.0, 0.05) << "the level drops to about a seventh near 90 ms";
  EXPECT_LT(Peak(0.160, 0.193, +1), 0.1) << "and dies away";
  // 2400 samples around 58 ms span about 31 to 85 ms, the stretch of the rattle.
  EXPECT_GT(Amplitude(S, 250, 0.058, 2400), 0.03) << "energy around 215..300 Hz";
  EXPECT_GT(Amplitude(S, 2000, 0.058, 2400), 0.02) << "the buzz";
  EXPECT_GT(Amplitude(S, 45, 0.140, 4000), 0.02) << "the low rumble of the tail";
}

// The zap's wanted lower tone at T seconds: the two are mirrored about 4.04 kHz, 5.7 kHz/s apart.
double WantedLower(double T) { return 4040 - 640 - 5700 * T; }

TEST(YellowStoneWave, TwoTonesGlideApartMirroredAroundTheCentre) {
  const std::vector<double> S = Levels(yellow_stone_wav);
  ASSERT_EQ(S.size(), 24735u);
  for (double T : {0.010, 0.150, 0.310, 0.470}) {
    // The two search ranges stop 40 Hz short of the centre on either side, so each finds its own
    // tone. At 0.150 s the lower is wanted at 2545 Hz, which puts its mirror at 5535.
    const double Lower = StrongestBetween(S, T, 100, 4000), Upper = StrongestBetween(S, T, 4080, 8000);
    EXPECT_NEAR(Lower, WantedLower(T), 90) << "lower tone at " << T * 1000 << " ms";
    EXPECT_NEAR((Lower + Upper) / 2, 4040, 40) << "centre at " << T * 1000 << " ms";
  }
}

TEST(YellowStoneWave, PulsesEvery160MsWithWeakeningSwells) {
  const std::vector<double> S = Levels(yellow_stone_wav);
  ASSERT_EQ(S.size(), 24735u);
  double Peak = 0;
  for (std::size_t I = 0; I < 220; ++I) Peak = std::max(Peak, std::abs(S[I]));
  EXPECT_GT(Peak, 0.85) << "starts at almost full scale";
  const double Opening = Rms(S, 0.003, 220);
  const double Swells[3] = {Rms(S, 0.150, 441), Rms(S, 0.310, 441), Rms(S, 0.470, 441)};
  const double Expected[3] = {1 / 5.0, 1 / 8.0, 1 / 10.0};
  // The tolerance is 35 percent of the wanted ratio, so the first swell may lie between 0.13 and
  // 0.27 of the opening.
  for (int I = 0; I < 3; ++I)
    EXPECT_NEAR(Swells[I] / Opening, Expected[I], Expected[I] * 0.35) << "swell " << I;
  const double Dips[4] = {0.070, 0.230, 0.390, 0.550};
  for (int I = 0; I < 4; ++I) {
    const double Dip = Rms(S, Dips[I], 441);
    // There are four dips but three swells; the last dip is held against the last swell.
    EXPECT_LT(Dip, 0.3 * Swells[std::min(I, 2)]) << "dip near " << Dips[I] * 1000 << " ms";
    // The dip is the lowest point around it.
    for (double D : {-0.030, 0.030})
      if (Dips[I] + D < 0.556) {
        // The last dip is compared only with the sound before it: 30 ms later would be 0.580 s,
        // past the wave's end at about 0.561 s, with no samples to average.
        EXPECT_LT(Dip, Rms(S, Dips[I] + D, 441)) << Dips[I] * 1000 << " ms";
      }
  }
}

}  // namespace
