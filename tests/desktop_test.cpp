// The desktop's contract where the video driver is neither X11 nor Wayland (the tests' invisible drivers): every call
// answers for "no such window system" and touches nothing, so that the forms run the same code there.
#include "Desktop.h"
#include "captured.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

TEST(DesktopOffTheWindowSystems, EveryCallAnswersForNoneAndSaysNothing) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  const std::optional<std::string> KeptGdk =
      std::getenv("GDK_SCALE") ? std::optional<std::string>(std::getenv("GDK_SCALE")) : std::nullopt;
  // GDK_SCALE is X11's: elsewhere the scale stays 1 whatever it says.
  setenv("GDK_SCALE", "3", 1);
  SDL_Window* Window = SDL_CreateWindow("desktop", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
  ASSERT_NE(Window, nullptr) << SDL_GetError();
  TCapturedStderr Captured;
  InstallDesktopHandlers(TVideoStart::AfterInit);
  EXPECT_EQ(DesktopScale(Window), 1);
  for (const std::int32_t Sym : {SDLK_RETURN, SDLK_KP_ENTER, SDLK_ESCAPE, SDLK_SPACE, SDLK_a})
    EXPECT_FALSE(KeyDownNow(Window, Sym)) << Sym;
  EXPECT_TRUE(ReleasedByWindowManager(Window));
  ReturnFocusTo(Window);
  ReturnFocusTo(nullptr);
  AskFixedSize(Window);
  AskFixedSize(nullptr);
  WatchDisplayOf(Window);
  EXPECT_EQ(DisplayLoss(), "");
  CheckDisplay();
  EXPECT_EQ(Captured.Take(), "");
  int Width = 0, Height = 0;
  SDL_GetWindowSize(Window, &Width, &Height);
  EXPECT_EQ(Width * 1000 + Height, 64048) << "the size limits changed the window";
  if (KeptGdk)
    setenv("GDK_SCALE", KeptGdk->c_str(), 1);
  else
    unsetenv("GDK_SCALE");
  SDL_DestroyWindow(Window);
  SDL_Quit();
}

// The display's loss ends the program at once with one line on standard error and exit code 1.
TEST(DesktopOffTheWindowSystemsDeathTest, ALostDisplayEndsTheProgramWithOneLineAndCode1) {
  EXPECT_EXIT(EndForLostDisplay("the compositor\nwent"), testing::ExitedWithCode(1),
              "^pellimore: the display went away \\(the compositor\\\\nwent\\)\n$");
}
