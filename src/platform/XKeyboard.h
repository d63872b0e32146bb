// Whether a key is down on the X server now: SDL lets go of every key itself when one of its windows loses the focus,
// while the key may still be held. Kept apart, since Xlib's names clash with the forms'.
#pragma once

#include <cstdint>

struct SDL_Window;

// True when Window's display is an X server on which the key (an SDL key code: Enter, the keypad's Enter, Esc or
// Space) is held down at this moment; false for any other key, and on any other display.
bool KeyDownOnXServer(SDL_Window* Window, std::int32_t Sym);
