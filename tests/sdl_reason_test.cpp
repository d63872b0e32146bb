// SDL's reasons said when the memory has run out: in processes of the test binary's own, under a limited address space.
#include "Classes.h"
#include "linux/Sdl226Guards.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The blocks TakeTheLastOfTheMemory took.
void* volatile Hoard = nullptr;

// The address space the process holds now, as /proc tells it.
rlim_t AddressSpaceInUse() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("VmSize:", 0) == 0) return std::stoull(Line.substr(7)) * 1024;
  return 0;
}

// Takes every allocation the heap still has under an address space limited to a little more than the process holds
// now, down to the smallest: the next allocation of anyone fails.
void TakeTheLastOfTheMemory() {
  const rlim_t Size = AddressSpaceInUse();
  rlimit Old{};
  getrlimit(RLIMIT_AS, &Old);
  const rlimit Tight{Size + (256 << 10), Old.rlim_max};
  if (Size == 0 || setrlimit(RLIMIT_AS, &Tight) != 0) {
    std::fputs("cannot limit the address space\n", stderr);
    std::_Exit(2);
  }
  // Each block holds the one taken before it, so that none is an allocation the compiler may leave out.
  for (std::size_t Bytes = 1 << 16; Bytes >= sizeof(void*); Bytes /= 4)
    while (void* Block = std::malloc(Bytes)) {
      *static_cast<void**>(Block) = Hoard;
      Hoard = Block;
    }
}

// A failure of SDL's with no memory left, on a thread of its own as the sound keeper is. In a process of the test
// binary's own, under an address space limited as ulimit -v does.
class SDLReasonTest : public ::testing::Test {
protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "no limit on the address space fits the sanitizers' shadow memory";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }

  // Prepare runs on the new thread while there is memory, then SDL fails to open a font and that is said.
  [[noreturn]] static void SayAFailureWithNoMemoryLeft(void (*Prepare)()) {
    std::thread Failing([Prepare] {
      Prepare();
      TakeTheLastOfTheMemory();
      SDL_SetError("Couldn't open %s", "/fonts/DejaVuSans-Bold.ttf");
      SaySDLError("Cannot open the font");
      std::_Exit(0);
    });
    Failing.join();
    std::_Exit(2);
  }
};

// A thread that has said no reason before has no room for one, and whatever SDL answers then, the game says one line
// and does not crash. On SDL 2 (2.26 and 2.32.4 measured) the reason is SDL's "Out of memory" (2.26 gives null, and a
// line made of that crashed the game), which ends the program with that line and exit code 1. SDL 3 (under
// sdl2-compat, 2.32.54 on SDL 3.2 measured) makes a thread's record only when a reason is set, sets none when it has no
// memory for the record, and then gives an empty reason, not null: the line ends at the colon and the game goes on.
TEST_F(SDLReasonTest, AReasonWithNoRoomForItIsOneLineAndNoCrash) {
  if (RunningSdl() < Sdl3Underneath)
    EXPECT_EXIT(SayAFailureWithNoMemoryLeft([] { SDL_ClearError(); }), ::testing::ExitedWithCode(1),
                "^pellimore: Cannot open the font: Out of memory\n$");
  else
    EXPECT_EXIT(SayAFailureWithNoMemoryLeft([] { SDL_ClearError(); }), ::testing::ExitedWithCode(0),
                "^pellimore: Cannot open the font: \n$");
}

// A thread that kept room for SDL's reasons while there was memory hears the reason itself, and goes on. (Without
// the room, SDL cannot even allocate the thread's error record and recurses until the stack runs out.)
TEST_F(SDLReasonTest, AThreadThatKeptRoomHearsSDLsOwnReason) {
  EXPECT_EXIT(SayAFailureWithNoMemoryLeft(KeepRoomForSDLReasons), ::testing::ExitedWithCode(0),
              "^pellimore: Cannot open the font: Couldn't open /fonts/DejaVuSans-Bold.ttf\n$");
}

}  // namespace
