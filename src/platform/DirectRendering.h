// What the forms ask of a window's X server through Xlib: kept apart, since Xlib's names clash with the forms'.
#pragma once

struct SDL_Window;

// True when the window's X server offers DRI3 or DRI2; without either, GL there runs on Mesa's CPU rasteriser.
bool DirectRendering(SDL_Window* Window);

// The file descriptor of the window's X connection, on which its events arrive; -1 on any other window system.
int XConnection(SDL_Window* Window);
