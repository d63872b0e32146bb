// What the tests ask of a window's own Wayland connection, kept apart from the game's headers, which SDL_syswm.h's
// Xlib would clash with.
#pragma once

#include <cstdint>

struct SDL_Window;

// Whether the window lives on SDL's Wayland driver.
bool OnWayland(SDL_Window* Window);
// The protocol id of the window's surface, as its compositor knows it; 0 off Wayland.
std::uint32_t WaylandSurfaceId(SDL_Window* Window);
// Returns once the compositor has handled every request the window's connection sent before; false off Wayland or
// when the connection has failed.
bool WaitForCompositor(SDL_Window* Window);
