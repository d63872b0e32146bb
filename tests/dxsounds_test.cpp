// Tests of the sound device and its wave list, heard through SDL's disk driver.
#include "captured.h"
#include "DXSounds.h"
#include "Embedded.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t Tick = 1014;  // one frame tick of 23 ms at 44.1 kHz

// ---- The sound device on SDL's drivers

// Sets an environment variable for one test and puts the old value back afterwards.
class TEnvVar {
public:
  TEnvVar(const char* Name, const std::string& Value) : FName(Name) {
    if (const char* Old = std::getenv(Name)) FOld = Old;
    setenv(Name, Value.c_str(), 1);
  }
  ~TEnvVar() {
    if (FOld)
      setenv(FName, FOld->c_str(), 1);
    else
      unsetenv(FName);
  }

private:
  const char* FName;
  std::optional<std::string> FOld;
};

bool WaitUntil(const std::function<bool()>& Condition) {
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

bool AnySounding(const TWaveCollectionItem& Item) {
  auto Copies = Item.Copies();
  return std::any_of(Copies.begin(), Copies.end(), [](const TSoundCopy& C) { return C.Sounding; });
}

class SoundDevice : public ::testing::Test {
protected:
  // The three waves as the form definition holds them, attached to the device by name.
  void MakeComponents(bool AutoInitialize = false, TBytes SugarCube = sugar_cube_wav.Bytes()) {
    List = new TDXWaveList(&Form);
    List->ReadDefinition({"DXWaveList1",
                          "DXSound1",
                          {{"sugar cube", false, 1, SugarCube},
                           {"red stone", false, 0, red_stone_wav.Bytes()},
                           {"yellow stone", false, 0, yellow_stone_wav.Bytes()}},
                          128,
                          136});
    Sound = new TDXSound(&Form);
    Sound->ReadDefinition({"DXSound1", AutoInitialize, {}, 128, 96});
    List->Loaded();
    Sound->Loaded();
  }

  TComponent Form{nullptr};
  TDXWaveList* List = nullptr;
  TDXSound* Sound = nullptr;
};

TEST_F(SoundDevice, OpensAtLoadingAndAfreshAtTheStartOfPlay) {
  MakeComponents(true);
  ASSERT_TRUE(Sound->Initialized());
  EXPECT_EQ(Sound->Frequency(), 44100);
  EXPECT_GT(Sound->BufferSamples(), 0);
  EXPECT_LE(Sound->BufferSamples(), TDXSound::BufferLength);
  List->Items[1].Play(false);
  List->Items[1].Play(false);
  EXPECT_EQ(List->Items[1].Copies().size(), 2u);
  Sound->Initialize();
  ASSERT_TRUE(Sound->Initialized());
  EXPECT_TRUE(List->Items[1].Copies().empty());
  List->Items[1].Play(false);
  EXPECT_EQ(List->Items[1].Copies().size(), 1u);
  Sound->Finalize();
  EXPECT_FALSE(Sound->Initialized());
  List->Items[1].Play(false);
  EXPECT_TRUE(List->Items[1].Copies().empty());
}

// The start does not wait for SDL's audio before its window is up: loading asks for the opening, which is done when
// the device is first asked anything.
TEST_F(SoundDevice, TheOpeningAtLoadingIsDoneWhenTheDeviceIsFirstAsked) {
  MakeComponents(true);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  ASSERT_TRUE(Sound->Initialized());
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  List->Items[1].Play(false);
  EXPECT_EQ(List->Items[1].Copies().size(), 1u);
}

struct TNoOutputCase {
  const char* Name;
  bool AutoInitialize;  // the opening while the form loads, or the one at the start of play
  bool Says;
};

TEST_F(SoundDevice, WithoutASoundOutputStaysClosedAndPlaysNothing) {
  const TNoOutputCase Cases[] = {{"while the form loads: not a word", true, false},
                                 {"at the start of play: one line", false, true}};
  TEnvVar Driver("SDL_AUDIODRIVER", "no-such-driver");
  for (const TNoOutputCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TCapturedStderr Captured;
    TComponent Owner(nullptr);
    auto* L = new TDXWaveList(&Owner);
    L->ReadDefinition({"DXWaveList1", "DXSound1", {{"red stone", false, 0, red_stone_wav.Bytes()}}, 0, 0});
    auto* S = new TDXSound(&Owner);
    S->ReadDefinition({"DXSound1", C.AutoInitialize, {}, 0, 0});
    L->Loaded();
    S->Loaded();
    if (!C.AutoInitialize) S->Initialize();
    std::string Said = Captured.Take();
    EXPECT_FALSE(S->Initialized());
    EXPECT_EQ(S->Frequency(), 0);
    L->Items[0].Play(false);
    L->Items[0].Play(true);
    EXPECT_TRUE(L->Items[0].Copies().empty());
    if (C.Says) {
      EXPECT_EQ(std::count(Said.begin(), Said.end(), '\n'), 1) << Said;
      EXPECT_EQ(Said.rfind("pellimore: no sound output (starting SDL audio: ", 0), 0u) << Said;
      EXPECT_NE(Said.find("no-such-driver"), std::string::npos) << Said;
      EXPECT_NE(Said.find("); playing silently\n"), std::string::npos) << Said;
    } else {
      EXPECT_EQ(Said, "");
    }
  }
}

TEST_F(SoundDevice, NeedsAnOwningForm) {
  TDXSound Lone(nullptr);
  TCapturedStderr Captured;
  Lone.Initialize();
  std::string Said = Captured.Take();
  EXPECT_FALSE(Lone.Initialized());
  EXPECT_NE(Said.find("no sound output (Form not found); playing silently\n"), std::string::npos) << Said;
}

TEST_F(SoundDevice, PlaysNothingBeforeItOpensOrForAnItemWithoutWave) {
  MakeComponents(false, {});
  List->Items[1].Play(false);
  EXPECT_TRUE(List->Items[1].Copies().empty());
  Sound->Initialize();
  ASSERT_TRUE(Sound->Initialized());
  List->Items[0].Play(false);
  EXPECT_TRUE(List->Items[0].Copies().empty());
  List->Items[1].Play(false);
  EXPECT_EQ(List->Items[1].Copies().size(), 1u);
}

TEST_F(SoundDevice, PlayWithWaitReturnsWhenTheSoundHasEnded) {
  MakeComponents();
  Sound->Initialize();
  auto Start = std::chrono::steady_clock::now();
  List->Items[1].Play(true);
  auto Waited = std::chrono::steady_clock::now() - Start;
  EXPECT_FALSE(AnySounding(List->Items[1]));
  ASSERT_EQ(List->Items[1].Copies().size(), 1u);
  // 8510 samples on the dummy driver, which plays in real time.
  EXPECT_GE(Waited, std::chrono::milliseconds(150));
}

TEST_F(SoundDevice, ReportsBadLinksBadIndexesAndBadWaves) {
  MakeComponents();
  try {
    List->Items[3].Play(false);
    ADD_FAILURE() << "no error for item 3";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "List index out of bounds (3)");
  }
  EXPECT_THROW(List->Items[-1], Exception);
  std::vector<std::uint8_t> Bad(sugar_cube_wav.Bytes().begin(), sugar_cube_wav.Bytes().end());
  Bad[3] = 'X';
  try {
    List->ReadDefinition({"DXWaveList1", "DXSound1", {{"bad", false, 0, Bad}}, 0, 0});
    ADD_FAILURE() << "no error for a bad wave";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Wave is invalid");
  }
  EXPECT_EQ(List->Items.Count(), 3);
  EXPECT_EQ(List->Items[2].Name, "yellow stone");

  TDXWaveList Stray(&Form);
  Stray.ReadDefinition({"DXWaveList2", "DXSound9", {}, 0, 0});
  EXPECT_THROW(Stray.Loaded(), Exception);
}

TEST_F(SoundDevice, LoadsAListAttachedAfterItOpened) {
  Sound = new TDXSound(&Form);
  Sound->ReadDefinition({"DXSound1", true, {}, 0, 0});
  Sound->Loaded();
  ASSERT_TRUE(Sound->Initialized());
  List = new TDXWaveList(&Form);
  List->ReadDefinition({"DXWaveList1", "DXSound1", {{"red stone", false, 0, red_stone_wav.Bytes()}}, 0, 0});
  List->Loaded();
  EXPECT_EQ(List->DXSound, Sound);
  List->Items[0].Play(false);
  EXPECT_EQ(List->Items[0].Copies().size(), 1u);
}

TEST_F(SoundDevice, EitherComponentMayGoFirst) {
  MakeComponents(true);
  List->Items[2].Play(false);
  delete Sound;
  EXPECT_EQ(List->DXSound, nullptr);
  List->Items[2].Play(false);
  EXPECT_TRUE(List->Items[2].Copies().empty());

  MakeComponents(true);
  List->Items[2].Play(false);
  delete List;
  Sound->Initialize();
  EXPECT_TRUE(Sound->Initialized());
}

// ---- What the player hears, written by SDL's disk driver

// One callback's worth of frames: plays start at the start of a callback's buffer.
constexpr std::size_t Block = TDXSound::BufferLength;

// The left and right samples of the output, as frames.
using TOutput = std::vector<std::int16_t>;

// An 8-bit sample as heard: SDL's conversion to 16 bits may be one step off the exact value.
int Heard(std::uint8_t Sample) { return (Sample - 128) * 256; }

std::vector<int> WaveSamples(const TEmbeddedFile& File) {
  TWave W = TWave::Read(File.Bytes());
  std::vector<int> S;
  for (std::uint8_t B : W.Data()) S.push_back(Heard(B));
  return S;
}

// Adds the wave to the timeline from frame At, as another copy sounding with the others.
void AddAt(std::vector<int>& Timeline, const std::vector<int>& Wave, std::size_t At, std::size_t Length = SIZE_MAX) {
  Length = std::min(Length, Wave.size());
  if (Timeline.size() < At + Length) Timeline.resize(At + Length, 0);
  for (std::size_t I = 0; I < Length; ++I) Timeline[At + I] += Wave[I];
}

// The whole output is silence except the timeline from Start, both channels, each within Tolerance.
bool HeardAt(const TOutput& Out, std::size_t Start, const std::vector<int>& Timeline, int Tolerance) {
  std::size_t Count = Out.size() / 2;
  if (Start + Timeline.size() > Count) return false;
  for (std::size_t F = 0; F < Count; ++F) {
    int Want = F >= Start && F < Start + Timeline.size() ? std::clamp(Timeline[F - Start], -32768, 32767) : 0;
    if (std::abs(Out[2 * F] - Want) > Tolerance || std::abs(Out[2 * F + 1] - Want) > Tolerance) return false;
  }
  return true;
}

// The frame where the first play was heard: the first callback buffer whose first frames carry the wave.
std::optional<std::size_t> FirstPlayAt(const TOutput& Out, const std::vector<int>& Wave) {
  for (std::size_t S = 0; S + Block <= Out.size() / 2; S += Block) {
    bool Match = true;
    for (std::size_t I = 0; I < Block && Match; ++I) Match = std::abs(Out[2 * (S + I)] - Wave[I]) <= 1;
    if (Match) return S;
    for (std::size_t I = 0; I < Block; ++I)
      if (Out[2 * (S + I)] != 0) return std::nullopt;
  }
  return std::nullopt;
}

class HeardSound : public SoundDevice {
protected:
  // The disk driver writes the mix to a file, one buffer every 2 ms: faster than real time, same callback.
  HeardSound()
      : FFile(testing::TempDir() + "pellimore_" + testing::UnitTest::GetInstance()->current_test_info()->name() +
              "_" + std::to_string(getpid()) + ".raw"),
        FDriver("SDL_AUDIODRIVER", "disk"),
        FOutFile("SDL_DISKAUDIOFILE", FFile),
        FDelay("SDL_DISKAUDIODELAY", "2") {}
  ~HeardSound() override { std::remove(FFile.c_str()); }

  // Closes the device and reads back what it played.
  TOutput Output() {
    Sound->Finalize();
    std::ifstream In(FFile, std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    TOutput Out(Bytes.size() / 4 * 2);
    std::memcpy(Out.data(), Bytes.data(), Out.size() * 2);
    return Out;
  }

  // Where the second play must come while the first still sounds, the output goes at its real pace, so
  // that a busy machine has the whole length of the wave to get there.
  struct TRealTime {
    TEnvVar Delay{"SDL_DISKAUDIODELAY", "11"};
  };

  void WaitForSilence() {
    ASSERT_TRUE(WaitUntil([&] {
      for (int I = 0; I < List->Items.Count(); ++I)
        if (AnySounding(List->Items[I])) return false;
      return true;
    }));
  }

  void WaitForPosition(const TWaveCollectionItem& Item, std::size_t Position) {
    ASSERT_TRUE(WaitUntil([&] {
      auto Copies = Item.Copies();
      return !Copies.empty() && Copies.back().Position >= Position;
    }));
  }

private:
  std::string FFile;
  TEnvVar FDriver, FOutFile, FDelay;
};

TEST_F(HeardSound, ASugarCubeSoundsTheChordOnceInFull) {
  MakeComponents();
  Sound->Initialize();
  ASSERT_TRUE(Sound->Initialized());
  List->Items[0].Play(false);
  WaitForSilence();
  TOutput Out = Output();
  std::vector<int> Chord = WaveSamples(sugar_cube_wav);
  auto Start = FirstPlayAt(Out, Chord);
  ASSERT_TRUE(Start.has_value());
  EXPECT_TRUE(HeardAt(Out, *Start, Chord, 1));
}

TEST_F(HeardSound, ASecondSugarCubeRestartsTheChordInsteadOfAddingOne) {
  TRealTime Paced;
  MakeComponents();
  Sound->Initialize();
  List->Items[0].Play(false);
  WaitForPosition(List->Items[0], 4 * Block);
  List->Items[0].Play(false);
  EXPECT_EQ(List->Items[0].Copies().size(), 1u);
  WaitForSilence();
  TOutput Out = Output();
  std::vector<int> Chord = WaveSamples(sugar_cube_wav);
  auto Start = FirstPlayAt(Out, Chord);
  ASSERT_TRUE(Start.has_value());
  std::optional<std::size_t> Restarted;
  bool Summed = false;
  for (std::size_t K = 4 * Block; K < Chord.size(); K += Block) {
    std::vector<int> Restart;
    AddAt(Restart, Chord, 0, K);
    AddAt(Restart, Chord, K);
    if (HeardAt(Out, *Start, Restart, 1)) Restarted = K;
    std::vector<int> Sum;
    AddAt(Sum, Chord, 0);
    AddAt(Sum, Chord, K);
    Summed = Summed || HeardAt(Out, *Start, Sum, 2);
  }
  EXPECT_TRUE(Restarted.has_value()) << "the chord's start is not heard again";
  EXPECT_FALSE(Summed);
}

struct TOverlapCase {
  const char* Name;
  int First, Second;  // item indexes, played one tick or more apart
  const TEmbeddedFile& FirstWave;
  const TEmbeddedFile& SecondWave;
};

TEST_F(HeardSound, StonesOnConsecutiveTicksSoundTogether) {
  const TOverlapCase Cases[] = {{"two red stones", 1, 1, red_stone_wav, red_stone_wav},
                                {"a yellow and a red stone", 2, 1, yellow_stone_wav, red_stone_wav}};
  TRealTime Paced;
  for (const TOverlapCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    MakeComponents();
    Sound->Initialize();
    List->Items[C.First].Play(false);
    WaitForPosition(List->Items[C.First], Tick);
    List->Items[C.Second].Play(false);
    if (C.First == C.Second) {
      EXPECT_EQ(List->Items[C.First].Copies().size(), 2u);
    }
    WaitForSilence();
    TOutput Out = Output();
    std::vector<int> A = WaveSamples(C.FirstWave), B = WaveSamples(C.SecondWave);
    auto Start = FirstPlayAt(Out, A);
    ASSERT_TRUE(Start.has_value());
    bool Heard = false;
    for (std::size_t K = Block; K < A.size() && !Heard; K += Block) {
      std::vector<int> Sum;
      AddAt(Sum, A, 0);
      AddAt(Sum, B, K);
      Heard = HeardAt(Out, *Start, Sum, 2);
    }
    EXPECT_TRUE(Heard) << "the two sounds are not heard summed";
    delete List;
    delete Sound;
  }
}

struct TFocusCase {
  const char* Name;
  TSoundOptions Options;
  bool Heard;
};

TEST_F(HeardSound, AnInactiveApplicationIsHeardOnlyWithGlobalFocus) {
  const TFocusCase Cases[] = {{"no global focus: silent", {}, false},
                              {"global focus: heard", {soGlobalFocus}, true}};
  for (const TFocusCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    MakeComponents();
    Sound->Options = C.Options;
    Form.NotifyActiveChanged(false);
    Sound->Initialize();
    List->Items[1].Play(false);
    WaitForSilence();
    Form.NotifyActiveChanged(true);
    TOutput Out = Output();
    bool Silent = std::all_of(Out.begin(), Out.end(), [](std::int16_t S) { return S == 0; });
    EXPECT_EQ(!Silent, C.Heard);
    EXPECT_FALSE(AnySounding(List->Items[1]));
    delete List;
    delete Sound;
  }
}

}  // namespace

TEST_F(HeardSound, TheStartOfPlayKeepsTheOutputOpenedAtLoading) {
  // The disk driver starts its file anew whenever the device is opened: a play made before the start of play
  // is still in the file only if the output was kept.
  MakeComponents(true);
  ASSERT_TRUE(Sound->Initialized());
  List->Items[1].Play(false);
  WaitForSilence();
  Sound->Initialize();
  ASSERT_TRUE(Sound->Initialized());
  EXPECT_TRUE(List->Items[1].Copies().empty());
  List->Items[1].Play(false);
  EXPECT_EQ(List->Items[1].Copies().size(), 1u);
  WaitForSilence();
  TOutput Out = Output();
  std::vector<int> Thump = WaveSamples(red_stone_wav);
  auto First = FirstPlayAt(Out, Thump);
  ASSERT_TRUE(First.has_value()) << "the play before the start of play is not in the output";
  std::size_t After = (*First + Thump.size() + Block - 1) / Block * Block;
  ASSERT_LT(2 * After, Out.size());
  TOutput Rest(Out.begin() + static_cast<std::ptrdiff_t>(2 * After), Out.end());
  auto Second = FirstPlayAt(Rest, Thump);
  ASSERT_TRUE(Second.has_value()) << "the play after the start of play is not heard";
  std::vector<int> Both;
  AddAt(Both, Thump, 0);
  AddAt(Both, Thump, After + *Second - *First);
  EXPECT_TRUE(HeardAt(Out, *First, Both, 1));
}

// Play starts afresh: what was sounding when the device is opened again is cut off there, not heard to its end.
TEST_F(HeardSound, TheStartOfPlaySilencesWhatWasSoundingBefore) {
  TRealTime Paced;
  MakeComponents(true);
  ASSERT_TRUE(Sound->Initialized());
  List->Items[2].Play(false);
  WaitForPosition(List->Items[2], 2 * Block);
  Sound->Initialize();
  ASSERT_TRUE(Sound->Initialized());
  const std::vector<int> Chime = WaveSamples(yellow_stone_wav);
  // Long enough for the whole wave and more to be in the file, had it sounded on.
  const std::string File = std::getenv("SDL_DISKAUDIOFILE");
  EXPECT_TRUE(WaitUntil([&] {
    std::ifstream In(File, std::ios::binary | std::ios::ate);
    return In && static_cast<std::size_t>(In.tellg()) >= 4 * (Chime.size() + 8 * Block);
  })) << "the output stopped";
  TOutput Out = Output();
  auto Start = FirstPlayAt(Out, Chime);
  ASSERT_TRUE(Start.has_value());
  std::optional<std::size_t> CutAt;
  for (std::size_t K = 2 * Block; K < Chime.size() && !CutAt; K += Block) {
    std::vector<int> Cut;
    AddAt(Cut, Chime, 0, K);
    if (HeardAt(Out, *Start, Cut, 1)) CutAt = K;
  }
  EXPECT_TRUE(CutAt.has_value()) << "the chime sounded on after the start of play";
}

// SDL's number of the one output device that plays now.
SDL_AudioDeviceID PlayingDevice() {
  for (SDL_AudioDeviceID Id = 1; Id < 64; ++Id)
    if (SDL_GetAudioDeviceStatus(Id) == SDL_AUDIO_PLAYING) return Id;
  return 0;
}

TEST_F(SoundDevice, ALostOutputIsOpenedAgainInTheBackgroundWhilePlaysGoOnSilently) {
  MakeComponents(true);
  ASSERT_TRUE(Sound->Audible());
  SDL_AudioDeviceID Id = PlayingDevice();
  ASSERT_NE(Id, 0u);
  TCapturedStderr Captured;
  SDL_Event Removed{};
  Removed.type = SDL_AUDIODEVICEREMOVED;
  Removed.adevice.which = Id;
  Removed.adevice.iscapture = 0;
  SDL_PushEvent(&Removed);
  EXPECT_TRUE(WaitUntil([&] { return !Sound->Audible(); })) << "the loss went unnoticed";
  // Silent, not stopped: the game's state stays as it was, and a play neither waits nor leaves a copy behind.
  EXPECT_TRUE(Sound->Initialized());
  List->Items[1].Play(true);
  EXPECT_TRUE(List->Items[1].Copies().empty());
  EXPECT_TRUE(WaitUntil([&] { return Sound->Audible(); })) << "the output did not come back";
  List->Items[1].Play(false);
  ASSERT_EQ(List->Items[1].Copies().size(), 1u);
  EXPECT_TRUE(WaitUntil([&] { return !AnySounding(List->Items[1]); })) << "the play after the return is not mixed";
  std::string Said = Captured.Take();
  EXPECT_EQ(Said, "pellimore: sound output lost (removed); playing silently until it is back\n"
                  "pellimore: sound output is back\n");
}

// Only our own output's removal is a loss. SDL's word of another device's removal (under sdl2-compat one beneath the
// outputs, which names none: 0) leaves the sound playing and says nothing, whatever the keeper does to make sure.
TEST_F(SoundDevice, TheRemovalOfAnotherDeviceLeavesTheSoundPlaying) {
  MakeComponents(true);
  ASSERT_TRUE(Sound->Audible());
  const SDL_AudioDeviceID Id = PlayingDevice();
  ASSERT_NE(Id, 0u);
  TCapturedStderr Captured;
  for (const SDL_AudioDeviceID Which : {SDL_AudioDeviceID{0}, Id + 1}) {
    SDL_Event Removed{};
    Removed.type = SDL_AUDIODEVICEREMOVED;
    Removed.adevice.which = Which;
    Removed.adevice.iscapture = 0;
    SDL_PushEvent(&Removed);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(WaitUntil([&] { return Sound->Audible(); })) << "the output did not stay";
  List->Items[1].Play(false);
  ASSERT_EQ(List->Items[1].Copies().size(), 1u);
  EXPECT_TRUE(WaitUntil([&] { return !AnySounding(List->Items[1]); })) << "the play is not mixed";
  EXPECT_EQ(Captured.Take(), "");
}
