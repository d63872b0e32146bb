// Runs the unit tests on SDL's headless drivers, so that they need no display and no sound card.
#include "test_fonts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::testing::InitGoogleTest(&argc, argv);
  // The measures and pictures of text are DejaVu Sans's, whichever fonts the desktop has installed.
  const TTestFonts Fonts(DejaVuFiles());
  if (!Fonts.Ready()) {
    std::fprintf(stderr, "cannot set up the tests' own fonts from " PELLIMORE_TEST_FONTS "\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
