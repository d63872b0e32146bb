// The presentation paths as the chooser makes them, one file each: a path gives nothing where it does not suit the
// window; Asked says that PELLIMORE_PRESENTATION names it.
#pragma once

#include "Presentation.h"

#include <memory>

// Into the window's own surface, by our own loops: every window has one.
std::unique_ptr<TPresenter> MakeSurfacePresenter(SDL_Window* Window, bool Asked);
// Into shared-memory buffers of our own, where the window is a Wayland one.
std::unique_ptr<TPresenter> MakeShmPresenter(SDL_Window* Window, bool Asked);
// Through SDL's renderer, which enlarges the frames on the GPU.
std::unique_ptr<TPresenter> MakeRendererPresenter(SDL_Window* Window, bool Asked);
