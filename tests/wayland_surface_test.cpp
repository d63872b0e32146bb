// Our own Wayland buffers are made for a Wayland window only: on any other the chooser must find none and go on to the
// next path. (What they show on a compositor is compared pixel for pixel by e2e.presentation.weston_*.)
#include "WaylandSurface.h"
#include "private_x.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>

TEST(WaylandSurface, NoneForAWindowOffWayland) {
  EXPECT_EQ(TWaylandSurface::Create(nullptr), nullptr);
  for (const bool OnX : {false, true}) {
    std::optional<TPrivateX> Server;
    if (OnX) {
      Server.emplace();
      if (!Server->Up()) continue;
    }
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* Window = SDL_CreateWindow("buffers", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
    ASSERT_NE(Window, nullptr) << SDL_GetError();
    EXPECT_EQ(TWaylandSurface::Create(Window), nullptr) << SDL_GetCurrentVideoDriver();
    SDL_DestroyWindow(Window);
    SDL_Quit();
  }
}
