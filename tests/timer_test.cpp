// The frame timer's schedule on a clock the test controls, the frame-rate caption and the slow-machine check.
#include "captured.h"
#include "GameFixture.h"

#include "DXClass.h"

#include <algorithm>

namespace {

// Drives TDXTimer by hand: a test moves a number that serves as the clock, calls DoIdle and reads
// the lags OnTimer was given. The first tests use a bare timer; those on activation, loading and
// the caption use the one on a TGame's form. For the slow-machine tests MeasureRate first gives
// that form's timer a measured rate, then Tick steps the game, and the globals SlowTicks and
// SpeedCheck show what it made of the rate.
struct TClockedTimer {
  std::uint32_t Now = 0;
  std::vector<int> Lags;
  TDXTimer Timer{nullptr};

  explicit TClockedTimer(std::uint32_t Start = 0, std::uint32_t Interval = 23) : Now(Start) {
    // Both handlers hold this object's address, so a TClockedTimer has to stay where it was built.
    Timer.Clock = [this] { return Now; };
    Timer.SetInterval(Interval);
    Timer.OnTimer = [this](TObject*, int Lag) { Lags.push_back(Lag); };
    Timer.SetEnabled(true);
    Timer.Loaded();
  }
  // Moves the clock on and lets the timer check it.
  void At(std::uint32_t T) {
    Now = T;
    Timer.DoIdle();
  }
  void After(std::uint32_t Ms) { At(Now + Ms); }
};

// Lag is Delay divided by Interval, rounded down: 45 ms at 23 is 1, 46 is 2, and 100 is 4 with 8
// ms dropped.
struct TLagCase {
  std::uint32_t Interval, Delay;
  int Lag;
};

class LagCount : public ::testing::TestWithParam<TLagCase> {};

TEST_P(LagCount, CountsTheWholeIntervalsSinceTheLastTick) {
  TClockedTimer T(5000, GetParam().Interval);
  T.After(GetParam().Interval);  // one tick on time first
  T.After(GetParam().Delay);
  ASSERT_EQ(T.Lags.size(), 2u);
  EXPECT_EQ(T.Lags[0], 1);
  EXPECT_EQ(T.Lags[1], GetParam().Lag);
}

INSTANTIATE_TEST_SUITE_P(Delays, LagCount,
                         ::testing::Values(TLagCase{23, 23, 1}, TLagCase{23, 45, 1}, TLagCase{23, 46, 2},
                                           TLagCase{23, 70, 3}, TLagCase{23, 100, 4}, TLagCase{1000, 1000, 1},
                                           TLagCase{1000, 1999, 1}, TLagCase{1000, 2000, 2}, TLagCase{1, 7, 7}),
                         [](const auto& Info) {
                           return "Interval" + std::to_string(Info.param.Interval) + "After" +
                                  std::to_string(Info.param.Delay);
                         });

TEST(Timer, TicksOnlyOnceTheIntervalHasPassedAndNeverCatchesUp) {
  TClockedTimer T(100);
  T.After(22);
  EXPECT_TRUE(T.Lags.empty());
  EXPECT_EQ(T.Timer.IdleDue(), 1u);
  T.After(1);
  EXPECT_EQ(T.Lags.size(), 1u);
  // This tick falls at 323 on the clock, so 345 is too early and 346 is due, though eight whole
  // intervals went by in the 200 ms.
  T.After(200);  // late: one tick, and the next is timed from it
  T.After(22);
  EXPECT_EQ(T.Lags.size(), 2u);
  T.After(1);
  EXPECT_EQ(T.Lags.size(), 3u);
}

TEST(Timer, MeasuresTheRateOverSpansOfAtLeastOneSecond) {
  TClockedTimer T;
  // 43 ticks end at 989 ms, short of a second; the 44th closes the span, and 44000 / 1012 is
  // 43.48, shown as 43.
  for (int I = 1; I <= 43; ++I) {
    T.After(23);
    ASSERT_EQ(T.Timer.FrameRate(), 0) << "no span of a second yet after tick " << I;
  }
  T.After(23);  // 44 ticks in 1012 ms
  EXPECT_EQ(T.Timer.FrameRate(), 43);
}

TEST(Timer, RoundsTheRateHalfToEven) {
  // 125 ticks over 2000 ms is 62.5 a second.
  TClockedTimer T(0, 16);
  // The first span already closes at tick 63, at 1008 ms, and 63000 / 1008 is 62.5 too. Rounding
  // the half up would give 63.
  for (int I = 0; I < 124; ++I) T.After(16);
  T.At(2000);
  EXPECT_EQ(T.Timer.FrameRate(), 62);
}

TEST(Timer, TakesClockDifferencesModulo2To32) {
  // 16 ms reach the wrap to 0 and 7 more follow; 7 - 0xFFFFFFF0 in 32 bits is 23, one whole
  // interval.
  TClockedTimer T(0xFFFFFFF0u);
  T.After(23);
  ASSERT_EQ(T.Lags.size(), 1u);
  EXPECT_EQ(T.Now, 7u);
  EXPECT_EQ(T.Lags[0], 1);
}

TEST(Timer, ARestartKeepsTheTickCount) {
  TClockedTimer T;
  for (int I = 0; I < 20; ++I) T.After(23);  // 460 ms, no measurement yet
  T.Timer.SetEnabled(false);
  T.After(5000);
  EXPECT_EQ(T.Lags.size(), 20u);
  T.Timer.SetEnabled(true);
  // The span is timed anew from the restart, so the 460 ms and the pause do not count, while the
  // 20 earlier ticks do: 20 + 24 + 1 = 45.
  for (int I = 0; I < 24; ++I) T.After(23);  // 552 ms after the restart
  EXPECT_EQ(T.Timer.FrameRate(), 0);
  T.After(448);  // 45 ticks counted over the 1000 ms since the restart
  EXPECT_EQ(T.Timer.FrameRate(), 45);
}

TEST(Timer, EnablingARunningTimerLeavesItsScheduleAlone) {
  TClockedTimer T;
  T.After(20);
  // A restart here would leave only 3 ms on the schedule at the next check, and no tick.
  T.Timer.SetEnabled(true);
  T.After(3);
  EXPECT_EQ(T.Lags.size(), 1u);
}

TEST(Timer, AChangedIntervalCountsFromTheNextCheck) {
  TClockedTimer T;
  T.After(23);
  T.Timer.SetInterval(50);
  // 40 ms would do for the old 23 but not for 50; the time since the last tick is kept, so 10 more
  // complete it.
  T.After(40);
  EXPECT_EQ(T.Lags.size(), 1u);
  T.After(10);
  EXPECT_EQ(T.Lags.size(), 2u);
}

TEST(Timer, StopsWhileTheApplicationIsInactiveAndComesBackOneIntervalLater) {
  TGame Game;
  std::uint32_t Now = 1000;
  TDXTimer& Timer = *Form1->DXTimer1;
  Timer.Clock = [&Now] { return Now; };
  // Off and on again makes this an ordinary start on the test's clock, without the immediate first
  // tick of a timer started during loading.
  Timer.SetEnabled(false);
  Timer.SetEnabled(true);
  int Ticks = 0, LastLag = 0;
  Timer.OnTimer = [&](TObject*, int Lag) {
    ++Ticks;
    LastLag = Lag;
  };
  Now += 23;
  Timer.DoIdle();
  ASSERT_EQ(Ticks, 1);

  Application->SetActive(false);
  EXPECT_FALSE(Timer.Running());
  EXPECT_TRUE(Timer.Enabled());
  Now += 5000;
  Timer.DoIdle();
  EXPECT_EQ(Ticks, 1);

  Application->SetActive(true);
  EXPECT_TRUE(Timer.Running());
  Now += 22;
  Timer.DoIdle();
  EXPECT_EQ(Ticks, 1);
  Now += 1;
  Timer.DoIdle();
  EXPECT_EQ(Ticks, 2);
  // The time spent inactive is not in the lag: counted from the tick before, it would be 5023 /
  // 23, that is 218.
  EXPECT_EQ(LastLag, 1);

  // Enabled while inactive: it waits for the activation.
  Application->SetActive(false);
  Timer.SetEnabled(false);
  Timer.SetEnabled(true);
  EXPECT_FALSE(Timer.Running());
  Application->SetActive(true);
  EXPECT_TRUE(Timer.Running());
}

// The timer starts while the form loads, before the program has shown anything: its first check ticks at once, and
// the ticks, their lag and the measured rate go on as from a start one Interval before that tick. A bare timer, and
// any later start, wait their whole Interval (above).
TEST(Timer, StartedWhileTheFormLoadsTicksAtItsFirstCheckAndKeepsTheScheduleFromThere) {
  TGame Game;
  TDXTimer& Timer = *Form1->DXTimer1;
  std::uint32_t Now = 5000;
  Timer.Clock = [&Now] { return Now; };
  std::vector<int> Lags;
  Timer.OnTimer = [&Lags](TObject*, int Lag) { Lags.push_back(Lag); };
  EXPECT_EQ(Timer.IdleDue(), 0u);
  Timer.DoIdle();
  ASSERT_EQ(Lags, std::vector<int>{1});
  EXPECT_EQ(Timer.IdleDue(), 23u);
  Now += 22;
  Timer.DoIdle();
  EXPECT_EQ(Lags.size(), 1u);
  for (int I = 2; I <= 43; ++I) {
    // 22 of the 23 ms have passed since the first tick, so the second needs only 1 more.
    Now += Lags.size() == 1 ? 1 : 23;
    Timer.DoIdle();
    ASSERT_EQ(Lags.size(), static_cast<std::size_t>(I));
    ASSERT_EQ(Timer.FrameRate(), 0) << "no span of a second yet after tick " << I;
  }
  Now += 23;  // 44 ticks in the 1012 ms since the schedule's start, as for a timer that waited its first Interval
  Timer.DoIdle();
  EXPECT_EQ(Timer.FrameRate(), 43);
  EXPECT_EQ(std::count(Lags.begin(), Lags.end(), 1), 44);
}

struct TCaptionCase {
  std::uint32_t Interval;
  int Wanted;
};

class FpsCaption : public ::testing::TestWithParam<TCaptionCase> {};

TEST_P(FpsCaption, ShowsTheWantedAndMeasuredRatesAndTheLag) {
  TGame Game({"-fps"});
  Form1->DXTimer1->SetInterval(GetParam().Interval);
  Tick(3);
  EXPECT_EQ(Form1->Caption(), "wanted fps: " + std::to_string(GetParam().Wanted) + " | real fps: 0 | lag: 3");
}

// The wanted rate is 1000 / Interval with halves to even: 62.5, 12.5 and 2.5 become 62, 12 and 2,
// while 48 gives 20.8 and so 21.
INSTANTIATE_TEST_SUITE_P(Intervals, FpsCaption,
                         ::testing::Values(TCaptionCase{23, 43}, TCaptionCase{1, 1000}, TCaptionCase{1000, 1},
                                           TCaptionCase{16, 62}, TCaptionCase{80, 12}, TCaptionCase{400, 2},
                                           TCaptionCase{48, 21}),
                         [](const auto& Info) { return "Interval" + std::to_string(Info.param.Interval); });

TEST(FpsCaption, StaysAsDefinedWithoutTheOption) {
  TGame Game;
  Tick();
  EXPECT_EQ(Form1->Caption(), "pellimore v0.6a");
}

// Runs the real timer, with the game's tick unhooked, until it has measured the given rate.
void MeasureRate(int Rate) {
  TDXTimer& Timer = *Form1->DXTimer1;
  // Static because the clock stays installed after the return; it also keeps rising from one call
  // to the next.
  static std::uint32_t Now = 0;
  Timer.Clock = [] { return Now; };
  const TTimerEvent Game = Timer.OnTimer;
  const std::uint32_t Interval = Timer.Interval();
  // With no handler the ticks below do not advance the game or its SlowTicks.
  Timer.OnTimer = nullptr;
  Timer.SetEnabled(false);
  Timer.SetEnabled(true);
  Timer.SetInterval(1);
  Now += 1000;
  Timer.DoIdle();  // closes whatever span was open
  const std::uint32_t Start = Now;
  // Rate - 1 ticks come 1 ms apart, then one at the end of the second: for 37, 36 ticks and a jump
  // of 964 ms that counts once. Rate has to lie from 1 to 1000.
  for (int I = 1; I < Rate; ++I) {
    Now += 1;
    Timer.DoIdle();
  }
  Now = Start + 1000;
  Timer.DoIdle();
  ASSERT_EQ(Timer.FrameRate(), Rate);
  Timer.SetInterval(Interval);
  Timer.OnTimer = Game;
}

class SlowMachine : public ::testing::Test {
protected:
  void SetUp() override {
    ClearBoard();
    GameState = gsPlaying;
    // Energy at 0 ends the game and clears SlowTicks, so the store has to last through hundreds of
    // ticks.
    Energy = 100000;
  }
  TGame Game;
};

TEST_F(SlowMachine, NinetyEightSlowTicksThenOneAtFullRateStartTheCountAgain) {
  MeasureRate(37);
  for (int I = 0; I < 98; ++I) Tick();
  EXPECT_EQ(SlowTicks, 98);
  // 37 counts as slow and 38 does not: the limit lies between them, below the wanted 43.
  MeasureRate(38);
  Tick();
  EXPECT_EQ(SlowTicks, 0);
  EXPECT_TRUE(SpeedCheck);
}

TEST_F(SlowMachine, TheNinetyNinthSlowTickWarnsOnceAndConfirmingSwitchesTheCheckOff) {
  MeasureRate(10);
  for (int I = 0; I < 98; ++I) Tick();
  TCapturedStderr Captured;
  Tick();
  const std::string Shown = Captured.Take();
  EXPECT_NE(Shown.find("Warnung: Warning: It's not possible to run the game at full speed. Due to the nature of the "
                       "game it makes not much sense to play it with (much)  less speed than required."),
            std::string::npos)
      << Shown;
  EXPECT_FALSE(SpeedCheck);
  EXPECT_TRUE(Form1->DXTimer1->Enabled());
  EXPECT_TRUE(Form1->DXTimer1->Running());
  EXPECT_EQ(SlowTicks, 99);
  TCapturedStderr CapturedLater;
  for (int I = 0; I < 200; ++I) Tick();
  EXPECT_EQ(CapturedLater.Take(), "");
  EXPECT_EQ(SlowTicks, 0);
}

TEST_F(SlowMachine, AGameOverStartsTheCountAgain) {
  MeasureRate(20);
  SlowTicks = 80;
  Energy = 0;
  Tick();
  EXPECT_EQ(GameState, gsGameOver);
  EXPECT_EQ(SlowTicks, 0);
}

TEST_F(SlowMachine, ATopShieldOrBerserkerNeverCounts) {
  MeasureRate(20);
  for (std::int32_t Damage : {0, -200}) {
    StoneDamage = Damage;
    // Starts above 0 to show that the count is cleared, not merely left alone.
    SlowTicks = 50;
    Tick();
    EXPECT_EQ(SlowTicks, 0) << Damage;
  }
}

TEST(SlowMachineOff, WithTheSlowOptionNothingIsCounted) {
  TGame Game({"-slow"});
  ClearBoard();
  GameState = gsPlaying;
  Energy = 100000;
  MeasureRate(10);
  for (int I = 0; I < 150; ++I) Tick();
  EXPECT_EQ(SlowTicks, 0);
  EXPECT_FALSE(SpeedCheck);
}

}  // namespace
