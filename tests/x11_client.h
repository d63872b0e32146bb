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
// On the connection of an SDL window on X11, Count times each: coordinates asked relative to a window that no client
// was given, and an event sent to one (BadWindow in X_TranslateCoords and X_SendEvent), each batch waited for.
bool TranslateFromMissing(SDL_Window* Window, int Count);
bool SendToMissing(SDL_Window* Window, int Count);
// Sets the window's WM_STATE to State (0 withdrawn, 1 normal, 3 iconic), as a window manager does, or takes the
// property away for a State below 0.
bool SetWmState(SDL_Window* Window, long State);
// The window that has the keyboard focus on the window's server: 0 for none, 1 for the pointer's root.
unsigned long FocusedWindow(SDL_Window* Window);
unsigned long HandleOf(SDL_Window* Window);
// Names a window of a connection of the tests' own on the root as the EWMH window manager's, as a window manager
// does when it starts (without managing anything); StopClaiming takes the claim back. False if no connection.
bool ClaimWindowManager();
void StopClaiming();

}  // namespace XClient
