// The one way to standard error: one line, the program's prefix, and no byte that could break the line or move the
// terminal's cursor.
#include "Classes.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(StandardError, EachMessageIsOneLineWithThePrefixAndItsControlBytesEscaped) {
  const struct {
    const char* Name;
    std::string Text, Line;
  } Cases[] = {
      {"plain", "sound output is back", "pellimore: sound output is back\n"},
      {"line breaks", "a\nb\r\n", "pellimore: a\\nb\\r\\n\n"},
      {"a tab", "a\tb", "pellimore: a\\tb\n"},
      {"a terminal's escape sequence", "\x1b[2Jgone", "pellimore: \\x1b[2Jgone\n"},
      {"a zero byte and DEL", std::string("a\0b\x7f", 4), "pellimore: a\\x00b\\x7f\n"},
      {"letters beyond ASCII", "Bestätigen", "pellimore: Bestätigen\n"},
  };
  for (const auto& C : Cases) {
    ::testing::internal::CaptureStderr();
    Say(C.Text);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), C.Line) << C.Name;
  }
}

// SDL's reason for a failed allocation ends the program with that line and exit code 1, from wherever it is said;
// the words elsewhere in a line are a message like any other.
TEST(StandardError, OutOfMemoryIsTheLastLine) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        Say("no window surface to present into: Out of memory");
        Say("still here");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "^pellimore: no window surface to present into: Out of memory\n$");
  for (const char* Text : {"Out of memory soon", "out of memory", "the wave is too long"}) {
    ::testing::internal::CaptureStderr();
    Say(Text);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("pellimore: ") + Text + "\n");
  }
}

}  // namespace
