// The desktop on an X server, through Xlib beside SDL: the error and connection handlers, the Motif hints of a fixed
// size, whether the window manager has let go of a window, a key held now, direct rendering, the desktop's scale.
#include "Desktop.h"

#include "Classes.h"
#include "Corner.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <set>
#include <tuple>

namespace {

std::mutex Lock;
std::set<std::tuple<int, int, int>> Told;

// Said once for each kind of error (error, request, minor request), so that an error repeated every frame does not
// flood standard error. Xlib calls this while it holds the connection: it may make no request of the server.
int Report(Display* Connection, XErrorEvent* Error) {
  std::lock_guard<std::mutex> Guard(Lock);
  if (!Told.emplace(Error->error_code, Error->request_code, Error->minor_code).second) return 0;
  char Text[160] = "", Request[160] = "", Number[16];
  XGetErrorText(Connection, Error->error_code, Text, sizeof Text);
  std::snprintf(Number, sizeof Number, "%d", Error->request_code);
  XGetErrorDatabaseText(Connection, "XRequest", Number, "an extension's request", Request, sizeof Request);
  char Line[480];
  std::snprintf(Line, sizeof Line, "X error %s in %s (request %d.%d, resource 0x%lx); going on", Text, Request,
                Error->request_code, Error->minor_code, Error->resourceid);
  Say(Line);
  return 0;
}

// Xlib calls this when a read or write on the connection fails, and ends the program when it returns: it does not.
int XConnectionLost(Display* Connection) {
  const int Error = errno;
  char Why[160];
  std::snprintf(Why, sizeof Why, "the connection to the X server %s was lost: %s",
                Connection ? DisplayString(Connection) : "", Error ? std::strerror(Error) : "closed");
  EndForLostDisplay(Why);
}

bool DriverIsX11() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  return Driver && std::strcmp(Driver, "x11") == 0;
}

bool X11Window(SDL_Window* Window, Display*& Connection, ::Window& Handle) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return false;
  Connection = Info.info.x11.display;
  Handle = Info.info.x11.window;
  return true;
}

// Motif's window-manager hints: the functions the window allows and the decorations it wants.
struct TMotifHints {
  unsigned long Flags, Functions, Decorations;
  long InputMode;
  unsigned long State;
};
constexpr unsigned long MwmHintsFunctions = 1, MwmHintsDecorations = 2;
constexpr unsigned long MwmFuncMove = 4, MwmFuncClose = 32;
constexpr unsigned long MwmDecorBorder = 2, MwmDecorTitle = 8, MwmDecorMenu = 16;

// The most the desktop's scale enlarges a window, as --scale= allows.
constexpr int MostScale = 8;

}  // namespace

void InstallDesktopHandlers(TVideoStart When) {
  // The order matters at both ends: SDL's X11 driver saves the handler it finds at its start and puts it back when
  // it quits, and installs its own meanwhile.
  XSetErrorHandler(Report);
  if (When == TVideoStart::AfterInit && DriverIsX11()) XSetIOErrorHandler(XConnectionLost);
}

void AskFixedSizeOnX11(SDL_Window* Window) {
  Display* Connection = nullptr;
  ::Window Handle = 0;
  if ((SDL_GetWindowFlags(Window) & SDL_WINDOW_BORDERLESS) || !X11Window(Window, Connection, Handle)) return;
  const Atom Hints = XInternAtom(Connection, "_MOTIF_WM_HINTS", False);
  TMotifHints Value{MwmHintsFunctions | MwmHintsDecorations, MwmFuncMove | MwmFuncClose,
                    MwmDecorBorder | MwmDecorTitle | MwmDecorMenu, 0, 0};
  XChangeProperty(Connection, Handle, Hints, Hints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&Value), 5);
  XFlush(Connection);
}

bool ReleasedByWindowManager(SDL_Window* Window) {
  Display* Connection = nullptr;
  ::Window Handle = 0;
  if (!X11Window(Window, Connection, Handle)) return true;
  ::Window Root = 0, Parent = 0, *Children = nullptr;
  unsigned Count = 0;
  if (!XQueryTree(Connection, Handle, &Root, &Parent, &Children, &Count)) return false;
  if (Children) XFree(Children);
  return Parent == Root;
}

bool AwaitReleaseByWindowManager(SDL_Window* Window, std::uint32_t Limit) {
  const Uint64 Start = SDL_GetTicks64();
  while (!ReleasedByWindowManager(Window)) {
    if (SDL_GetTicks64() - Start >= Limit) return false;
    SDL_Delay(1);
  }
  return true;
}

bool KeyDownNow(SDL_Window* Window, std::int32_t Sym) {
  KeySym Key;
  switch (Sym) {
    case SDLK_RETURN: Key = XK_Return; break;
    case SDLK_KP_ENTER: Key = XK_KP_Enter; break;
    case SDLK_ESCAPE: Key = XK_Escape; break;
    case SDLK_SPACE: Key = XK_space; break;
    default: return false;
  }
  Display* Connection = nullptr;
  ::Window Handle = 0;
  if (!X11Window(Window, Connection, Handle)) return false;
  const KeyCode Code = XKeysymToKeycode(Connection, Key);
  if (Code == 0) return false;
  char Keys[32];
  XQueryKeymap(Connection, Keys);
  return (Keys[Code / 8] >> (Code % 8)) & 1;
}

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

int DesktopScale() {
  if (!DriverIsX11()) return 1;
  if (const char* Gdk = SDL_getenv("GDK_SCALE")) {
    const long Value = std::strtol(Gdk, nullptr, 10);
    if (Value >= 1) return static_cast<int>(std::min<long>(Value, MostScale));
  }
  Display* Connection = XOpenDisplay(nullptr);
  if (!Connection) return 1;
  int Scale = 1;
  if (const char* Dpi = XGetDefault(Connection, "Xft", "dpi")) {
    // Compared before it is converted: a value past an int's range (1e300, inf) must not reach the conversion, and
    // NaN fails every comparison.
    const double Value = std::atof(Dpi);
    if (Value >= 96.0 * MostScale)
      Scale = MostScale;
    else if (Value >= 96.0 * 2)
      Scale = static_cast<int>(std::floor(Value / 96.0));
  }
  XCloseDisplay(Connection);
  return Scale;
}
