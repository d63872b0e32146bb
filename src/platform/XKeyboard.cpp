// Asks the X server of a window, through Xlib, whether a key is down at this moment.
#include "XKeyboard.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/keysym.h>

bool KeyDownOnXServer(SDL_Window* Window, std::int32_t Sym) {
  KeySym Key;
  switch (Sym) {
    case SDLK_RETURN: Key = XK_Return; break;
    case SDLK_KP_ENTER: Key = XK_KP_Enter; break;
    case SDLK_ESCAPE: Key = XK_Escape; break;
    case SDLK_SPACE: Key = XK_space; break;
    default: return false;
  }
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return false;
  Display* X = Info.info.x11.display;
  const KeyCode Code = XKeysymToKeycode(X, Key);
  if (Code == 0) return false;
  char Keys[32];
  XQueryKeymap(X, Keys);
  return (Keys[Code / 8] >> (Code % 8)) & 1;
}
