// Asks the X server of a window, through Xlib, whether it offers direct rendering, without loading GL to find out.
#include "DirectRendering.h"

#include "Classes.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <initializer_list>

bool DirectRendering(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info)) {
    SaySDLError("cannot ask the X server about direct rendering");
    return false;
  }
  if (Info.subsystem != SDL_SYSWM_X11) return false;
  int Opcode = 0, Event = 0, Error = 0;
  for (const char* Extension : {"DRI3", "DRI2"})
    if (XQueryExtension(Info.info.x11.display, Extension, &Opcode, &Event, &Error)) return true;
  return false;
}
