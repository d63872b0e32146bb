// The contract's calls that both of Linux's window systems answer: each part looks whether the window is its own.
#include "Desktop.h"

#include "Classes.h"
#include "Corner.h"

#include <SDL.h>

#include <unistd.h>

void AskFixedSize(SDL_Window* Window) {
  if (!Window || (SDL_GetWindowFlags(Window) & (SDL_WINDOW_RESIZABLE | SDL_WINDOW_FULLSCREEN))) return;
  AskFixedSizeOnX11(Window);
  AskFixedSizeOnWayland(Window);
}

void NameForDesktop(SDL_Window* Window) {
  if (Window) NameClassOnX11(Window);
}

void EndForLostDisplay(const std::string& Why) {
  Say("the display went away (" + Why + ")");
  _exit(1);
}
