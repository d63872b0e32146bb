// Runs the unit tests on SDL's headless drivers, so that they need no display and no sound card, whatever the shell
// that started them has set, and with fonts of their own.
#include "test_fonts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
  // A shell that plays or tests the game on a desktop carries its settings: another video or sound driver (a test
  // then waits on a window that never answers, or on a sound server), a presentation path, SDL's hints, the display
  // and compositor to reach. Each test asks for what it needs, from nothing.
  std::vector<std::string> Leaks;
  for (char** Entry = environ; *Entry; ++Entry) {
    const std::string_view Setting(*Entry);
    const std::string_view Name = Setting.substr(0, Setting.find('='));
    if (Name.starts_with("SDL_") || Name.starts_with("PELLIMORE_")) Leaks.emplace_back(Name);
  }
  for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}) Leaks.emplace_back(Name);
  for (const std::string& Name : Leaks) unsetenv(Name.c_str());
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::testing::InitGoogleTest(&argc, argv);
  // The measures and pictures of text are DejaVu Sans's, whichever fonts the desktop has installed.
  const TTestFonts Fonts(DejaVuFiles());
  if (!Fonts.Ready()) {
    std::fprintf(stderr, "cannot set up the tests' own fonts from " PELLIMORE_TEST_FONTS "\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
