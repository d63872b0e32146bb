// What the game does about X protocol errors and about dialog windows that the window manager still holds; kept apart,
// since Xlib's names clash with the forms'.
#pragma once

#include <cstdint>

struct SDL_Window;

// Replaces Xlib's default error handler, which ends the program, with one that says each kind of error once on
// standard error and goes on. Called before SDL starts its X11 driver, which keeps the handler it found and puts it
// back when it quits (while a wake-up sent to a window already destroyed may still come back as an error), and again
// after, in front of the handler SDL put in its place.
void CatchXErrors();

// True unless the window is an X window that a window manager still holds in a frame of its own. A withdrawn window
// is reparented back to the root some time after it was hidden, and the frame is then destroyed: SDL's move of such a
// window asks for coordinates relative to that frame, which may be gone by the time the request arrives.
bool ReleasedByWindowManager(SDL_Window* Window);

// Waits, at most Limit milliseconds, until the window manager has let go of a window just hidden. Until then SDL must
// not look at the window's events: for each move it asks where the window's parent is, and the parent may be the
// frame being destroyed. False if the window manager did not let go in time.
bool AwaitReleaseByWindowManager(SDL_Window* Window, std::uint32_t Limit);
