// Runs the unit tests of the Windows build on SDL's headless drivers, so that they need no display and no sound
// device whatever Wine's session has; the fonts are the program's own, as Wine's fonts folder has none of the faces
// asked for.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  for (const char* Name : {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER"}) _putenv_s(Name, "dummy");
  _putenv_s("PELLIMORE_PRESENTATION", "");
  // On Linux the headless video driver has SDL's software renderer alone; SDL for Windows offers Direct3D beside it
  // on any driver, which Wine renders on the CPU. The tests meet the renderers they meet on Linux.
  _putenv_s("SDL_RENDER_DRIVER", "software");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
