// Requests of the tests' own to an X server, kept apart from the forms' headers, since Xlib's names clash with theirs.
#pragma once

#include <string>
#include <vector>

struct SDL_Window;

namespace XClient {

// On the connection of an SDL window on X11: Count maps of windows, or Count geometry queries of drawables, that no
// client was given (X errors BadWindow and BadDrawable), each batch waited for. False where the window is not on X11.
bool MapMissingWindows(SDL_Window* Window, int Count);
bool AskGeometryOfMissing(SDL_Window* Window, int Count);
// The destruction of a window that no client was given (BadWindow in X_DestroyWindow), on a connection of its own to
// $DISPLAY; false if none could be had.
bool DestroyMissingWindowOnOwnConnection();
// Replaces the X resources of $DISPLAY's screen (the root window's RESOURCE_MANAGER) with Text.
bool SetResources(const std::string& Text);
// The window's _MOTIF_WM_HINTS, empty where it has none.
std::vector<unsigned long> MotifHints(SDL_Window* Window);
// Whether the window's X server offers DRI3 or DRI2, asked of the server directly.
bool ServerOffersDirectRendering(SDL_Window* Window);

}  // namespace XClient
