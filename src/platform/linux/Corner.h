// What the files of the Linux corner tell each other: each window system's part of the contract's shared calls.
#pragma once

struct SDL_Window;

// The Motif hints of a fixed size with a close box only, on an X window with a border; nothing on others.
void AskFixedSizeOnX11(SDL_Window* Window);
// xdg-shell's size limits, on a Wayland toplevel that libdecor does not frame; nothing on others.
void AskFixedSizeOnWayland(SDL_Window* Window);
// The window's X11 class and instance named as the desktop knows the program, on an X window; nothing on others.
void NameClassOnX11(SDL_Window* Window);
