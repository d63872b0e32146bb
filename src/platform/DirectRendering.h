// Whether a window's X server renders GL directly on a GPU: kept apart, since Xlib's names clash with the forms'.
#pragma once

struct SDL_Window;

// True when the window's X server offers DRI3 or DRI2; without either, GL there runs on Mesa's CPU rasteriser.
bool DirectRendering(SDL_Window* Window);
