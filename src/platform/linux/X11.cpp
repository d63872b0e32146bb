// The desktop on an X server, through Xlib beside SDL: the error and connection handlers, the Motif hints of a fixed
// size, the window's class, whether the window manager has let go of a window, the focus where no window manager
// hands it on, a key held now, direct rendering, the desktop's scale.
#include "Desktop.h"

#include "Classes.h"
#include "Corner.h"
#include "Sdl226Guards.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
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
#include <string>
#include <tuple>

namespace {

std::mutex Lock;
std::set<std::tuple<int, int, int>> Told;

// Errors that SDL 2's X11 driver (2.26 here) causes in its own course and that harm nothing, passed over unsaid:
// - the coordinates it asks for each move it hears of (ConfigureNotify), relative to the window's parent, which it
//   looked up a moment before: a window manager taking a frame away (a dialog just hidden, on openbox) may have
//   destroyed that parent by then. SDL then keeps the coordinates it had; the window is hidden, and placed anew when
//   it is shown. SDL 3's driver catches this error itself.
// - the wake-up of its event wait, sent over a second connection to its newest window, which may just have been
//   destroyed (a dialog's spare window, the main window at the end of the run): nothing waits for that wake-up then.
// Shown by X11Errors.SdlsOwnHarmlessErrorsAreNotSaid and e2e.dialog_storm and e2e.states.xwayland_dialogs; they go
// when the game moves to SDL 3.
bool Harmless(const XErrorEvent& Error) {
  return Error.error_code == BadWindow &&
         (Error.request_code == X_TranslateCoords || Error.request_code == X_SendEvent);
}

// Said once for each kind of error (error, request, minor request), so that an error repeated every frame does not
// flood standard error. Xlib calls this while it holds the connection: it may make no request of the server.
int Report(Display* Connection, XErrorEvent* Error) {
  if (Harmless(*Error)) return 0;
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
  // xcb closes the connection when it cannot get memory for what it reads or sends: the program's memory ran out,
  // the X server is still there.
  if (Error == ENOMEM) Say("cannot keep the connection to the X server: Out of memory");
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

// Whether a window manager that follows the EWMH runs on the connection's screen: the root names a window of the
// window manager's that names itself again.
bool WindowManagerRuns(Display* Connection) {
  const Atom Check = XInternAtom(Connection, "_NET_SUPPORTING_WM_CHECK", True);
  if (Check == None) return false;
  const auto NamedBy = [&](::Window Of) {
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Value = nullptr;
    ::Window Named = 0;
    if (XGetWindowProperty(Connection, Of, Check, 0, 1, False, XA_WINDOW, &Type, &Format, &Count, &After, &Value) ==
            Success &&
        Type == XA_WINDOW && Format == 32 && Count == 1)
      Named = static_cast<::Window>(*reinterpret_cast<unsigned long*>(Value));
    if (Value) XFree(Value);
    return Named;
  };
  const ::Window Named = NamedBy(DefaultRootWindow(Connection));
  return Named != 0 && NamedBy(Named) == Named;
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

// SDL 3 (under sdl2-compat here, 2.32.54 on SDL 3.2) names the instance of an X window's WM_CLASS after the
// executable whatever SDL_VIDEO_X11_WMCLASS says, and only the class after the app id: a renamed or wrapped game
// showed as "renamed-game", "pellimore", which the desktop entry's StartupWMClass and window rules do not match. Both
// set as SDL 2 sets them from the variable, before the window is first mapped. Gated on SDL 3 underneath (SDL 2
// names both itself); shown by e2e.wayland.wm_class; goes when SDL 3 names the instance after the app id.
void NameClassOnX11(SDL_Window* Window) {
  if (RunningSdl() < Sdl3Underneath) return;
  Display* Connection = nullptr;
  ::Window Handle = 0;
  const char* Name = SDL_getenv("SDL_VIDEO_X11_WMCLASS");
  if (!Name || !*Name || !X11Window(Window, Connection, Handle)) return;
  std::string Both = Name;
  XClassHint Hint{Both.data(), Both.data()};
  XSetClassHint(Connection, Handle, &Hint);
  XFlush(Connection);
}

bool ReleasedByWindowManager(SDL_Window* Window) {
  Display* Connection = nullptr;
  ::Window Handle = 0;
  if (!X11Window(Window, Connection, Handle)) return true;
  // The window manager says it is done with a withdrawn window by setting its WM_STATE to Withdrawn or by taking the
  // property away, after it has let go of the window's frame: openbox takes it away once the frame is destroyed,
  // weston marks it at once and keeps the frame, unmapped, for the window's next showing. A window that no window
  // manager ever took has none.
  const Atom State = XInternAtom(Connection, "WM_STATE", True);
  if (State == None) return true;
  Atom Type = None;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Value = nullptr;
  if (XGetWindowProperty(Connection, Handle, State, 0, 1, False, State, &Type, &Format, &Count, &After, &Value) !=
      Success)
    return false;
  const bool Released = Type == None || Count == 0 || Format != 32 || *reinterpret_cast<long*>(Value) == WithdrawnState;
  if (Value) XFree(Value);
  return Released;
}

void ReturnFocusTo(SDL_Window* Window) {
  Display* Connection = nullptr;
  ::Window Handle = 0;
  // Without a window manager SDL gives a window just shown the focus itself, reverting to none: when that window (a
  // dialog) goes, the keyboard goes to no window at all, and nothing gives it back. Every SDL 2; shown by
  // e2e.states.x11_bare_dialog_focus; goes when SDL hands the focus back itself where no window manager does.
  if (!X11Window(Window, Connection, Handle) || WindowManagerRuns(Connection)) return;
  // SDL 3 has no call that gives a window the keyboard: sdl2-compat's SDL_SetWindowInputFocus raises the window, which
  // asks a window manager (there is none) to activate it, and the keyboard stayed on no window. The X server is told
  // directly there. Gated on SDL 3 underneath; shown by X11Focus (unit) and e2e.states.x11_bare_dialog_focus.
  if (!(RunningSdl() < Sdl3Underneath)) {
    XSetInputFocus(Connection, Handle, RevertToNone, CurrentTime);
    XFlush(Connection);
    return;
  }
  if (SDL_SetWindowInputFocus(Window) != 0) SaySDLError("cannot give the keyboard back to the window");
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

// On X11 the server tells; Wayland's renderers are judged by their own answer.
bool RendererMayUseGpu(SDL_Window* Window) { return !DriverIsX11() || DirectRendering(Window); }

int DesktopScale(SDL_Window* Window) {
  if (!DriverIsX11()) return 1;
  if (const char* Gdk = SDL_getenv("GDK_SCALE")) {
    const long Value = std::strtol(Gdk, nullptr, 10);
    if (Value >= 1) return static_cast<int>(std::min<long>(Value, MostScale));
  }
  // SDL's own connection, which has the resources as the server gave them when it connected: a connection of the
  // program's own for them cost the start a millisecond or more.
  Display* Connection = nullptr;
  ::Window Handle = 0;
  if (!X11Window(Window, Connection, Handle)) return 1;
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
  return Scale;
}
