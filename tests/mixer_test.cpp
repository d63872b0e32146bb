// The mixer driven by hand, with no device: the wave list's rule for copies, and the samples of the sum.
#include "Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t Tick = 1014;  // one frame tick of 23 ms at 44.1 kHz

std::vector<std::int16_t> Frames(std::size_t Count, std::int16_t Value = 1000) {
  return std::vector<std::int16_t>(Count * 2, Value);
}

std::string Describe(const TSoundBuffer& B) {
  std::ostringstream S;
  for (const TSoundCopy& C : B.Copies) {
    if (&C != &B.Copies.front()) S << ' ';
    S << C.Serial;
    if (C.Sounding)
      S << '+' << C.Position;
    else
      S << '-';
  }
  return S.str();
}

struct TRuleCase {
  const char* Name;
  int RedLimit;        // MaxPlayingCount of wave 1
  const char* Script;  // pN: play wave N; lN: play it looped; t: one tick; rN: mix N frames; e: until all end
  std::vector<std::string> Copies;  // per wave: "serial+position" sounding, "serial-" silent, in list order
};

// Waves as long as the game's: 0 "sugar cube" (limit 1), 1 "red stone", 2 "yellow stone" (no limit), 3 empty.
const TRuleCase RuleCases[] = {
    {"two sugar cubes within 480 ms: one copy, restarted", 0, "p0 t t t p0", {"0+0", "", "", ""}},
    {"the restarted sugar cube sounds on from its start", 0, "p0 t p0 t", {"0+1014", "", "", ""}},
    {"a sugar cube after the sound ended reuses the one copy", 0, "p0 e p0", {"0+0", "", "", ""}},
    {"red stones on consecutive ticks: a copy each, overlapping", 0, "p1 t p1 t p1",
     {"", "0+2028 1+1014 2+0", "", ""}},
    {"the list keeps the most copies ever sounding", 0, "p1 t p1 t p1 e p1", {"", "0+0 1- 2-", "", ""}},
    {"the first silent copy is reused in place", 0, "p1 r5000 p1 r4000 p1 r5000 p1", {"", "0+5000 1+0", "", ""}},
    {"at the limit the oldest copy is taken over and moved to the end", 2, "p1 t p1 t p1",
     {"", "1+1014 0+0", "", ""}},
    {"take-overs go round the list", 2, "p1 t p1 t p1 t p1", {"", "0+1014 1+0", "", ""}},
    {"a yellow and a red stone overlap, limits independent", 0, "p2 t p1 t p2 t p0 p0 p1",
     {"0+0", "0+2028 1+0", "0+3042 1+1014", ""}},
    {"a looped copy starts over at its end", 0, "l1 r9000", {"", "0+490", "", ""}},
    {"a wave without samples gets no copy", 0, "p3 t p3", {"", "", "", ""}},
};

TEST(WaveListRule, ChoosesMakesAndTakesOverCopies) {
  const std::size_t Lengths[] = {21168, 8510, 24735, 0};
  for (const TRuleCase& C : RuleCases) {
    SCOPED_TRACE(C.Name);
    TMixer Mixer;
    std::vector<TSoundBuffer*> Buffers;
    for (std::size_t Length : Lengths) Buffers.push_back(&Mixer.AddBuffer(Frames(Length)));
    const int Limits[] = {1, C.RedLimit, 0, 0};
    std::vector<std::int16_t> Out;
    auto Run = [&](std::size_t Count) {
      Out.resize(Count * 2);
      Mixer.Mix(Out.data(), Count);
    };
    std::istringstream Script(C.Script);
    for (std::string Step; Script >> Step;) {
      int N = Step.size() > 1 ? std::stoi(Step.substr(1)) : 0;
      switch (Step[0]) {
        case 'p': Mixer.Play(*Buffers[static_cast<std::size_t>(N)], false, Limits[N]); break;
        case 'l': Mixer.Play(*Buffers[static_cast<std::size_t>(N)], true, Limits[N]); break;
        case 't': Run(Tick); break;
        case 'r': Run(static_cast<std::size_t>(N)); break;
        case 'e': Run(30000); break;
        default: FAIL() << "bad step " << Step;
      }
      // A wave limited to one copy never sounds twice at once.
      ASSERT_LE(Buffers[0]->Copies.size(), 1u);
    }
    for (std::size_t W = 0; W < 4; ++W) EXPECT_EQ(Describe(*Buffers[W]), C.Copies[W]) << "wave " << W;
  }
}

TEST(WaveListRule, SkipsAPlayWhenNoFurtherCopyCanBeMade) {
  TMixer Mixer;
  TSoundBuffer& B = Mixer.AddBuffer(Frames(100));
  for (std::size_t I = 0; I < TMixer::MaxCopies; ++I) EXPECT_EQ(Mixer.Play(B, false, 0), static_cast<int>(I));
  EXPECT_EQ(Mixer.Play(B, false, 0), -1);
  EXPECT_EQ(B.Copies.size(), TMixer::MaxCopies);
  EXPECT_TRUE(std::all_of(B.Copies.begin(), B.Copies.end(), [](const TSoundCopy& C) { return C.Position == 0; }));
}

// Mixes Count frames and returns the left channel, checking that the right one is the same.
std::vector<int> MixLeft(TMixer& Mixer, std::size_t Count) {
  std::vector<std::int16_t> Out(Count * 2, 12345);
  Mixer.Mix(Out.data(), Count);
  std::vector<int> Left;
  for (std::size_t I = 0; I < Count; ++I) {
    EXPECT_EQ(Out[2 * I], Out[2 * I + 1]) << "frame " << I;
    Left.push_back(Out[2 * I]);
  }
  return Left;
}

std::vector<std::int16_t> Stereo(std::vector<std::int16_t> Mono) {
  std::vector<std::int16_t> S;
  for (std::int16_t V : Mono) S.insert(S.end(), {V, V});
  return S;
}

TEST(Mixer, SumsOverlappingCopiesAndClampsToTheDeviceRange) {
  TMixer Mixer;
  TSoundBuffer& Loud = Mixer.AddBuffer(Stereo({20000, 20000, 20000, 20000, 20000, 20000}));
  TSoundBuffer& Low = Mixer.AddBuffer(Stereo({-30000, -30000, 5, 5}));
  Mixer.Play(Loud, false, 0);
  EXPECT_EQ(MixLeft(Mixer, 2), (std::vector<int>{20000, 20000}));
  Mixer.Play(Loud, false, 0);
  Mixer.Play(Low, false, 0);
  Mixer.Play(Low, false, 0);
  // 20000 + 20000 - 60000, then 20000 + 20000 + 10: the sum saturates instead of wrapping.
  EXPECT_EQ(MixLeft(Mixer, 6), (std::vector<int>{-20000, -20000, 32767, 32767, 20000, 20000}));
  Mixer.Play(Low, false, 0);
  EXPECT_EQ(MixLeft(Mixer, 1), (std::vector<int>{-30000}));
  Mixer.Play(Low, false, 0);
  Mixer.Play(Low, false, 0);
  EXPECT_EQ(MixLeft(Mixer, 1), (std::vector<int>{-32768}));
}

TEST(Mixer, RestartRepeatsTheStartInsteadOfSumming) {
  TMixer Mixer;
  TSoundBuffer& B = Mixer.AddBuffer(Stereo({100, 200, 300, 400, 500}));
  Mixer.Play(B, false, 1);
  EXPECT_EQ(MixLeft(Mixer, 3), (std::vector<int>{100, 200, 300}));
  Mixer.Play(B, false, 1);
  EXPECT_EQ(MixLeft(Mixer, 7), (std::vector<int>{100, 200, 300, 400, 500, 0, 0}));
  EXPECT_FALSE(B.Copies[0].Sounding);
}

TEST(Mixer, StaysSilentWhileMutedButTheCopiesGoOn) {
  TMixer Mixer;
  TSoundBuffer& B = Mixer.AddBuffer(Stereo({100, 200, 300, 400, 500}));
  Mixer.Play(B, false, 0);
  Mixer.Muted = true;
  EXPECT_EQ(MixLeft(Mixer, 2), (std::vector<int>{0, 0}));
  Mixer.Muted = false;
  EXPECT_EQ(MixLeft(Mixer, 4), (std::vector<int>{300, 400, 500, 0}));
}


// A frame of a wave as the mixer holds it: left and right.
struct TFrame {
  std::int16_t Left, Right;
};

struct TSumCase {
  const char* Name;
  std::vector<std::vector<TFrame>> Waves;
  struct TPlay {
    std::size_t Wave;
    bool Looped;
    std::size_t At;  // the frame of the output at which the play comes, between two mixes
  };
  std::vector<TPlay> Plays;
  std::vector<TFrame> Heard;  // the whole output from frame 0
};

const TSumCase SumCases[] = {
    {"two copies of one wave, the second a frame later, summed channel by channel",
     {{{100, -7}, {200, -8}, {300, -9}}},
     {{0, false, 0}, {0, false, 1}},
     {{100, -7}, {300, -15}, {500, -17}, {300, -9}, {0, 0}}},
    {"a copy ending mid-buffer while another sounds on",
     {{{1000, -1000}, {1000, -1000}}, {{10, 20}, {11, 21}, {12, 22}, {13, 23}, {14, 24}}},
     {{0, false, 0}, {1, false, 0}},
     {{1010, -980}, {1011, -979}, {12, 22}, {13, 23}, {14, 24}, {0, 0}, {0, 0}}},
    {"a copy starting mid-buffer after the other has ended",
     {{{5, 6}}, {{-3, 4}, {-2, 3}}},
     {{0, false, 0}, {1, false, 2}},
     {{5, 6}, {0, 0}, {-3, 4}, {-2, 3}, {0, 0}}},
    {"clamped at the top limit, and exactly at it",
     {{{32767, 32000}, {16384, -1}}, {{1, 767}, {16383, 0}}},
     {{0, false, 0}, {1, false, 0}},
     {{32767, 32767}, {32767, -1}}},
    {"clamped at the bottom limit, and exactly at it",
     {{{-32768, -20000}, {-16384, 1}}, {{-1, -12768}, {-16384, 0}}},
     {{0, false, 0}, {1, false, 0}},
     {{-32768, -32768}, {-32768, 1}}},
    {"64 copies at full scale clamp instead of wrapping",
     {{{32767, -32768}, {-32768, 32767}}},
     std::vector<TSumCase::TPlay>(64, {0, false, 0}),
     {{32767, -32768}, {-32768, 32767}, {0, 0}}},
    {"a clamped frame does not hold back the next",
     {{{30000, -30000}, {-30000, 30000}}},
     {{0, false, 0}, {0, false, 0}},
     {{32767, -32768}, {-32768, 32767}}},
    {"a looped copy starts over within one buffer",
     {{{1, -1}, {2, -2}, {3, -3}}},
     {{0, true, 0}},
     {{1, -1}, {2, -2}, {3, -3}, {1, -1}, {2, -2}, {3, -3}, {1, -1}}},
    {"nothing sounding is silence", {{{100, 100}}}, {}, {{0, 0}, {0, 0}}},
};

// Mixes Count frames into a buffer that holds something else before, and returns them.
std::vector<TFrame> MixFrames(TMixer& Mixer, std::size_t Count) {
  std::vector<std::int16_t> Out(Count * 2, 12345);
  Mixer.Mix(Out.data(), Count);
  std::vector<TFrame> Heard;
  for (std::size_t I = 0; I < Count; ++I) Heard.push_back({Out[2 * I], Out[2 * I + 1]});
  return Heard;
}

std::string Show(const std::vector<TFrame>& Frames) {
  std::ostringstream S;
  for (const TFrame& F : Frames) S << " (" << F.Left << ", " << F.Right << ")";
  return S.str();
}

TEST(Mixer, SumsTheSoundingCopiesSampleBySampleAndClampsAtTheLimits) {
  for (const TSumCase& C : SumCases) {
    SCOPED_TRACE(C.Name);
    TMixer Mixer;
    std::vector<TSoundBuffer*> Buffers;
    for (const auto& Wave : C.Waves) {
      std::vector<std::int16_t> Samples;
      for (const TFrame& F : Wave) Samples.insert(Samples.end(), {F.Left, F.Right});
      Buffers.push_back(&Mixer.AddBuffer(std::move(Samples)));
    }
    std::vector<TFrame> Heard;
    for (const auto& P : C.Plays) {
      // Each play comes between two mixes, as a tick's plays come between two of the device's callbacks.
      if (P.At > Heard.size()) {
        const std::vector<TFrame> Part = MixFrames(Mixer, P.At - Heard.size());
        Heard.insert(Heard.end(), Part.begin(), Part.end());
      }
      ASSERT_GE(Mixer.Play(*Buffers[P.Wave], P.Looped, 0), 0);
    }
    const std::vector<TFrame> Rest = MixFrames(Mixer, C.Heard.size() - Heard.size());
    Heard.insert(Heard.end(), Rest.begin(), Rest.end());
    EXPECT_EQ(Show(Heard), Show(C.Heard));
  }
}

// A lost output stops every copy where it stands; the buffers stay, and a new play starts from the beginning.
TEST(Mixer, StopAllSilencesEveryCopyWhereItStands) {
  TMixer Mixer;
  TSoundBuffer& A = Mixer.AddBuffer(Stereo({1, 2, 3, 4}));
  TSoundBuffer& B = Mixer.AddBuffer(Stereo({10, 20, 30, 40}));
  Mixer.Play(A, false, 0);
  Mixer.Play(B, true, 0);
  EXPECT_EQ(MixLeft(Mixer, 2), (std::vector<int>{11, 22}));
  Mixer.StopAll();
  EXPECT_EQ(MixLeft(Mixer, 2), (std::vector<int>{0, 0}));
  EXPECT_EQ(A.Copies[0].Position, 2u);
  EXPECT_FALSE(B.Copies[0].Sounding);
  Mixer.Play(B, false, 0);
  EXPECT_EQ(MixLeft(Mixer, 2), (std::vector<int>{10, 20}));
  EXPECT_EQ(Mixer.BufferCount(), 2u);
}

// Freed buffers sound no more, even where a copy was sounding; the mixer then takes new ones.
TEST(Mixer, ClearFreesEveryBufferAndSilencesTheMix) {
  TMixer Mixer;
  Mixer.Play(Mixer.AddBuffer(Stereo({500, 500, 500})), false, 0);
  Mixer.Reserve(4);
  Mixer.Clear();
  EXPECT_EQ(Mixer.BufferCount(), 0u);
  EXPECT_EQ(MixLeft(Mixer, 3), (std::vector<int>{0, 0, 0}));
  Mixer.Play(Mixer.AddBuffer(Stereo({7, 8})), false, 0);
  // More frames than were reserved: the mix grows its room rather than writing past it.
  EXPECT_EQ(MixLeft(Mixer, 6), (std::vector<int>{7, 8, 0, 0, 0, 0}));
}

}  // namespace
