// The message loop's wait between ticks: it sleeps until the idle clients are due, and wakes with the tick due.
#include "Forms.h"

#include <gtest/gtest.h>

#include <SDL.h>

namespace {

// Due when SDL's millisecond clock reaches Target, as the frame timer is.
class TDueAt : public TIdleClient {
public:
  std::uint32_t Target = 0;
  void DoIdle() override {}
  std::uint32_t IdleDue() const override {
    const std::uint32_t Now = SDL_GetTicks();
    return static_cast<std::int32_t>(Target - Now) > 0 ? Target - Now : 0;
  }
};

struct TWait {
  std::uint32_t DueIn;  // milliseconds from now
  int Waits;            // the loop's turns after which the client is due
};

class MessageLoop : public ::testing::TestWithParam<TWait> {};

// The wait to shortly before the tick ends in its own turn; the last millisecond is one sleep that ends on the
// clock's step, never before it: a wake-up a little early would cost the tick a whole millisecond. Once a second
// SDL's clock takes two milliseconds for one step, so a round may now and then find the client not yet due; a
// sleep to the wrong moment finds it so in nearly every round.
TEST_P(MessageLoop, WakesWithTheClientDueAfterTheWaitForItsLastMillisecond) {
  TApplication App;
  App.Initialize();
  App.ProcessMessages();
  TDueAt Client;
  App.AddIdleClient(&Client);
  constexpr int Rounds = 20;
  int Due = 0;
  for (int Round = 0; Round < Rounds; ++Round) {
    Client.Target = SDL_GetTicks() + GetParam().DueIn;
    for (int Turn = 0; Turn < GetParam().Waits; ++Turn) App.HandleMessage();
    if (Client.IdleDue() == 0) ++Due;
  }
  EXPECT_GE(Due, Rounds - 3) << "the client was due after the wait in only " << Due << " of " << Rounds << " rounds";
  App.RemoveIdleClient(&Client);
}

INSTANTIATE_TEST_SUITE_P(Waits, MessageLoop, ::testing::Values(TWait{1, 1}, TWait{2, 2}, TWait{7, 2}, TWait{23, 2}),
                         [](const ::testing::TestParamInfo<TWait>& Info) {
                           return "DueIn" + std::to_string(Info.param.DueIn) + "ms";
                         });

}  // namespace
