// The tests' own X requests, through Xlib on the connections SDL opened or on one of their own.
#include "x11_client.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Ids that no client was given.
constexpr ::Window Missing = 0x7FFFFF0;

// The connection stays SDL's, so callers must not close it. A null window, a failed query or
// another video driver gives null and leaves Handle untouched, which is why callers start theirs
// at 0.
Display* ConnectionOf(SDL_Window* Window, ::Window* Handle = nullptr) {
  SDL_SysWMinfo Info;
  // SDL reads this field to learn which layout of the struct the caller was built with, so it must
  // be filled in before the query.
  SDL_VERSION(&Info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return nullptr;
  if (Handle) *Handle = Info.info.x11.window;
  return Info.info.x11.display;
}

}  // namespace

namespace XClient {

bool MapMissingWindows(SDL_Window* Window, int Count) {
  Display* Connection = ConnectionOf(Window);
  if (!Connection) return false;
  for (int I = 0; I < Count; ++I) XMapWindow(Connection, Missing + static_cast<unsigned>(I));
  // Maps have no reply and may sit in Xlib's queue; this round trip sends them and has their
  // errors handled before the return.
  XSync(Connection, False);
  return true;
}

// Each query waits for its own reply, so its error arrives within the call; the outputs are never
// read.
bool AskGeometryOfMissing(SDL_Window* Window, int Count) {
  Display* Connection = ConnectionOf(Window);
  if (!Connection) return false;
  ::Window Root;
  int X, Y;
  unsigned W, H, Border, Depth;
  for (int I = 0; I < Count; ++I)
    XGetGeometry(Connection, Missing + static_cast<unsigned>(I), &Root, &X, &Y, &W, &H, &Border, &Depth);
  XSync(Connection, False);
  return true;
}

// Xlib's error handler belongs to the process, not to a connection, so the handler in force meets
// this error too.
bool DestroyMissingWindowOnOwnConnection() {
  Display* Connection = XOpenDisplay(nullptr);
  if (!Connection) return false;
  XDestroyWindow(Connection, Missing);
  XSync(Connection, False);
  XCloseDisplay(Connection);
  return true;
}

bool SetResources(const std::string& Text) {
  Display* Connection = XOpenDisplay(nullptr);
  if (!Connection) return false;
  // Xlib copies this property as a connection opens, so connections opened earlier keep the old
  // text in their resource string.
  XChangeProperty(Connection, DefaultRootWindow(Connection), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Text.data()), static_cast<int>(Text.size()));
  XSync(Connection, False);
  XCloseDisplay(Connection);
  return true;
}

std::vector<unsigned long> MotifHints(SDL_Window* Window) {
  ::Window Handle = 0;
  Display* Connection = ConnectionOf(Window, &Handle);
  if (!Connection) return {};
  const Atom Hints = XInternAtom(Connection, "_MOTIF_WM_HINTS", False);
  Atom Type = 0;
  int Format = 0;
  unsigned long Items = 0, After = 0;
  unsigned char* Value = nullptr;
  std::vector<unsigned long> Words;
  // The length counts 32-bit units, so 5 takes in the five words of the hints. A property that is
  // not set still returns Success, but with Format 0, and the result stays empty.
  if (XGetWindowProperty(Connection, Handle, Hints, 0, 5, False, AnyPropertyType, &Type, &Format, &Items, &After,
                         &Value) == Success &&
      Value && Format == 32) {
    // Xlib hands out items of format 32 as longs, even where a long has 64 bits.
    const auto* Longs = reinterpret_cast<const unsigned long*>(Value);
    Words.assign(Longs, Longs + Items);
  }
  if (Value) XFree(Value);
  return Words;
}

bool ServerOffersDirectRendering(SDL_Window* Window) {
  Display* Connection = ConnectionOf(Window);
  if (!Connection) return false;
  int Opcode = 0, Event = 0, Error = 0;
  return XQueryExtension(Connection, "DRI3", &Opcode, &Event, &Error) ||
         XQueryExtension(Connection, "DRI2", &Opcode, &Event, &Error);
}

bool TranslateFromMissing(SDL_Window* Window, int Count) {
  Display* Connection = ConnectionOf(Window);
  if (!Connection) return false;
  for (int I = 0; I < Count; ++I) {
    int X = 0, Y = 0;
    ::Window Child = 0;
    XTranslateCoordinates(Connection, Missing + static_cast<unsigned>(I), DefaultRootWindow(Connection), 1, 1, &X, &Y,
                          &Child);
  }
  XSync(Connection, False);
  return true;
}

bool SendToMissing(SDL_Window* Window, int Count) {
  Display* Connection = ConnectionOf(Window);
  if (!Connection) return false;
  for (int I = 0; I < Count; ++I) {
    XEvent Event{};
    Event.xclient.type = ClientMessage;
    Event.xclient.window = Missing + static_cast<unsigned>(I);
    Event.xclient.message_type = XInternAtom(Connection, "_PELLIMORE_WAKE", False);
    Event.xclient.format = 32;
    XSendEvent(Connection, Missing + static_cast<unsigned>(I), False, NoEventMask, &Event);
  }
  XSync(Connection, False);
  return true;
}

bool SetWmState(SDL_Window* Window, long State) {
  ::Window Handle = 0;
  Display* Connection = ConnectionOf(Window, &Handle);
  if (!Connection) return false;
  const Atom WmState = XInternAtom(Connection, "WM_STATE", False);
  if (State < 0) {
    XDeleteProperty(Connection, Handle, WmState);
  } else {
    // Format 32 wants longs here as well. The second word is the icon window, 0 for none.
    const long Value[2] = {State, 0};
    XChangeProperty(Connection, Handle, WmState, WmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Value), 2);
  }
  XSync(Connection, False);
  return true;
}

// A window that is not on X11 gives 0 too, the same answer as no focus at all.
unsigned long FocusedWindow(SDL_Window* Window) {
  Display* Connection = ConnectionOf(Window);
  if (!Connection) return 0;
  ::Window Focus = 0;
  int Revert = 0;
  XSync(Connection, False);
  XGetInputFocus(Connection, &Focus, &Revert);
  return Focus;
}

unsigned long HandleOf(SDL_Window* Window) {
  ::Window Handle = 0;
  return ConnectionOf(Window, &Handle) ? Handle : 0;
}

namespace {
// Stays open between the claim and its end, because the server destroys a connection's windows
// when it closes.
Display* Claimer = nullptr;
}

bool ClaimWindowManager() {
  if (!Claimer) Claimer = XOpenDisplay(nullptr);
  if (!Claimer) return false;
  const ::Window Root = DefaultRootWindow(Claimer);
  const ::Window Own = XCreateSimpleWindow(Claimer, Root, 0, 0, 1, 1, 0, 0, 0);
  const Atom Check = XInternAtom(Claimer, "_NET_SUPPORTING_WM_CHECK", False);
  const unsigned long Value = Own;
  // The window must name itself as the root names it: that is how a reader tells a live claim from
  // one left behind by a manager that has gone.
  for (const ::Window On : {Own, Root})
    XChangeProperty(Claimer, On, Check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&Value),
                    1);
  XSync(Claimer, False);
  return true;
}

void StopClaiming() {
  if (!Claimer) return;
  // The root's property would outlast the connection, so it is deleted by hand; the claiming
  // window goes with the close.
  XDeleteProperty(Claimer, DefaultRootWindow(Claimer), XInternAtom(Claimer, "_NET_SUPPORTING_WM_CHECK", False));
  XSync(Claimer, False);
  XCloseDisplay(Claimer);
  Claimer = nullptr;
}

}  // namespace XClient
