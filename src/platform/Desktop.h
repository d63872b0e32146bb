// What SDL 2.26 leaves undone on the desktops: the display's loss told, a fixed size asked for, the desktop's scale.
#pragma once

#include <string>

struct SDL_Window;

// From now on a lost connection to the X server ends the program with one line and exit code 1 instead of Xlib's
// message. For the X11 driver; on others it does nothing.
void WatchDisplay();
// Remembers the Wayland connection the window lives on, for CheckDisplay; on other drivers it does nothing.
void WatchDisplayOf(SDL_Window* Window);
// Why the display is gone, empty while it is there. SDL 2.26 reads a Wayland connection the compositor has closed
// only to send a quit, as if the player had asked for one, or to crash in what it reads next: this looks first.
std::string DisplayLoss();
// Ends the program if the display is gone: "pellimore: the display went away (Why)" and exit code 1, at once, since
// every library that still holds the connection would stumble on it at the exit.
void CheckDisplay();
[[noreturn]] void EndForLostDisplay(const std::string& Why);

// Asks the window system to keep the window at its size (minimum = maximum) and to offer no minimise or maximise
// button, where the protocol lets the client say so: xdg-shell's size limits (SDL 2.26 sends none where the compositor
// decorates the window) and, on X11, the Motif hints that window managers honour. Before the window's first frame:
// a tiling compositor decides at the first frame whether a window floats.
void AskFixedSize(SDL_Window* Window);

// The desktop's whole scale factor: on X11 GDK_SCALE, else Xft.dpi / 96 rounded down; 1 where neither says more.
// Wayland compositors tell the scale per output, and SDL applies it there.
int DesktopScale();
