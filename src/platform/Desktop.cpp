// The display's loss, the fixed size and the desktop's scale on X11 and Wayland, beside SDL 2.26; and two guards
// around libraries SDL calls into.
#include "Desktop.h"

#include "Classes.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <libdecor.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The Wayland connection SDL's windows live on, once a window has been made; null on other drivers.
wl_display* WaylandDisplay = nullptr;

bool DriverIs(const char* Name) {
  const char* Driver = SDL_GetCurrentVideoDriver();
  return Driver && std::strcmp(Driver, Name) == 0;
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

}  // namespace

void WatchDisplay() {
  if (DriverIs("x11")) XSetIOErrorHandler(XConnectionLost);
}

void WatchDisplayOf(SDL_Window* Window) {
  if (WaylandDisplay || !Window) return;
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (SDL_GetWindowWMInfo(Window, &Info) && Info.subsystem == SDL_SYSWM_WAYLAND) WaylandDisplay = Info.info.wl.display;
}

std::string DisplayLoss() {
  if (!WaylandDisplay) return {};
  if (const int Error = wl_display_get_error(WaylandDisplay)) {
    if (Error != EPROTO) return std::string("the connection to the Wayland compositor failed: ") + std::strerror(Error);
    const wl_interface* Interface = nullptr;
    std::uint32_t Id = 0;
    const std::uint32_t Code = wl_display_get_protocol_error(WaylandDisplay, &Interface, &Id);
    char Why[160];
    std::snprintf(Why, sizeof Why, "the Wayland compositor ended the connection for protocol error %u on %s@%u", Code,
                  Interface ? Interface->name : "an object", Id);
    return Why;
  }
  // A closed peer shows as a hang-up on the socket before anything is read from it.
  pollfd Socket{wl_display_get_fd(WaylandDisplay), POLLIN, 0};
  if (poll(&Socket, 1, 0) == 1 && (Socket.revents & (POLLHUP | POLLERR | POLLNVAL)))
    return "the Wayland compositor closed the connection";
  return {};
}

void CheckDisplay() {
  if (!WaylandDisplay) return;
  const std::string Why = DisplayLoss();
  if (!Why.empty()) EndForLostDisplay(Why);
}

void EndForLostDisplay(const std::string& Why) {
  std::fprintf(stderr, "pellimore: the display went away (%s)\n", Why.c_str());
  std::fflush(stderr);
  _exit(1);
}

// ---------------------------------------------------------------------------------------------------------------
// The fixed size

namespace {

// Whether SDL's windows are framed by libdecor, which then asks for the size limits itself, in its own terms.
bool LibdecorFrames = false;

// xdg_toplevel's requests by number, as xdg-shell.xml numbers them.
constexpr std::uint32_t XdgToplevelSetMaxSize = 7;
constexpr std::uint32_t XdgToplevelSetMinSize = 8;

void AskFixedSizeOfToplevel(xdg_toplevel* Toplevel, int Width, int Height) {
  auto* Proxy = reinterpret_cast<wl_proxy*>(Toplevel);
  const std::uint32_t Version = wl_proxy_get_version(Proxy);
  wl_proxy_marshal_flags(Proxy, XdgToplevelSetMaxSize, nullptr, Version, 0, Width, Height);
  wl_proxy_marshal_flags(Proxy, XdgToplevelSetMinSize, nullptr, Version, 0, Width, Height);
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

void AskCloseBoxOnly(Display* Connection, ::Window Handle) {
  const Atom Hints = XInternAtom(Connection, "_MOTIF_WM_HINTS", False);
  TMotifHints Value{MwmHintsFunctions | MwmHintsDecorations, MwmFuncMove | MwmFuncClose,
                    MwmDecorBorder | MwmDecorTitle | MwmDecorMenu, 0, 0};
  XChangeProperty(Connection, Handle, Hints, Hints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&Value), 5);
  XFlush(Connection);
}

}  // namespace

void AskFixedSize(SDL_Window* Window) {
  if (!Window || (SDL_GetWindowFlags(Window) & (SDL_WINDOW_RESIZABLE | SDL_WINDOW_FULLSCREEN))) return;
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info)) return;
  if (Info.subsystem == SDL_SYSWM_X11) {
    if (!(SDL_GetWindowFlags(Window) & SDL_WINDOW_BORDERLESS)) AskCloseBoxOnly(Info.info.x11.display, Info.info.x11.window);
  } else if (Info.subsystem == SDL_SYSWM_WAYLAND && !LibdecorFrames && Info.info.wl.xdg_toplevel) {
    int Width = 0, Height = 0;
    SDL_GetWindowSize(Window, &Width, &Height);
    AskFixedSizeOfToplevel(Info.info.wl.xdg_toplevel, Width, Height);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// The desktop's scale

int ParseScale(const std::string& Text) {
  int Value = 0;
  const char* End = Text.data() + Text.size();
  const auto [At, Error] = std::from_chars(Text.data(), End, Value);
  return Error == std::errc() && At == End && Value >= 1 && Value <= 8 ? Value : 0;
}

int DesktopScale() {
  if (!DriverIs("x11")) return 1;
  if (const char* Gdk = SDL_getenv("GDK_SCALE")) {
    const int Value = std::atoi(Gdk);
    if (Value >= 1) return std::min(Value, 8);
  }
  Display* Connection = XOpenDisplay(nullptr);
  if (!Connection) return 1;
  int Scale = 1;
  if (const char* Dpi = XGetDefault(Connection, "Xft", "dpi")) {
    const double Value = std::atof(Dpi);
    if (Value >= 96 * 2) Scale = std::min(8, static_cast<int>(Value / 96));
  }
  XCloseDisplay(Connection);
  return Scale;
}

// ---------------------------------------------------------------------------------------------------------------
// Guards in front of libraries SDL 2.26 calls. The game's executable defines these names, so SDL's calls reach them
// first; each hands on to the library's own function (the next definition of the name) and adds what SDL lacks.

namespace {

template <class TFunction> TFunction Next(const char* Name) {
  return reinterpret_cast<TFunction>(dlsym(RTLD_NEXT, Name));
}

}  // namespace

extern "C" {

// SDL 2.26's Wayland keyboard updates its xkbcommon state on every modifiers event, made or not: the state comes with
// the first keymap, and a compositor may send a keyboard's modifiers before any keymap, as sway does for a keyboard
// plugged in while the game runs (a virtual or on-screen keyboard, a remote-input tool). SDL then handed a null state
// to xkbcommon, which crashed. Without a state there is nothing to update; SDL 2.28 checks the same itself.
enum xkb_state_component xkb_state_update_mask(struct xkb_state* State, xkb_mod_mask_t DepressedMods,
                                               xkb_mod_mask_t LatchedMods, xkb_mod_mask_t LockedMods,
                                               xkb_layout_index_t DepressedLayout, xkb_layout_index_t LatchedLayout,
                                               xkb_layout_index_t LockedLayout) {
  using TUpdate = enum xkb_state_component (*)(struct xkb_state*, xkb_mod_mask_t, xkb_mod_mask_t, xkb_mod_mask_t,
                                               xkb_layout_index_t, xkb_layout_index_t, xkb_layout_index_t);
  static const TUpdate Update = Next<TUpdate>("xkb_state_update_mask");
  if (!State || !Update) return static_cast<enum xkb_state_component>(0);
  return Update(State, DepressedMods, LatchedMods, LockedMods, DepressedLayout, LatchedLayout, LockedLayout);
}

// The same event, when it names another layout, walks the keymap that has not come either.
void xkb_keymap_key_for_each(struct xkb_keymap* Keymap, xkb_keymap_key_iter_t Iter, void* Data) {
  using TForEach = void (*)(struct xkb_keymap*, xkb_keymap_key_iter_t, void*);
  static const TForEach ForEach = Next<TForEach>("xkb_keymap_key_for_each");
  if (Keymap && ForEach) ForEach(Keymap, Iter, Data);
}

// And a keyboard's enter event, which names the keys already held down, has SDL look each of them up: in the keymap
// that has not come, or under the layout SDL numbers ~0 until the first modifiers event names one. xkbcommon 1.5
// wraps that layout, as -1, to the number of layouts itself on a keymap of one layout (-1 % 1 is 0), and reads past
// the key's layouts: a keyboard plugged in with a key held (as virtual keyboards type) crashed the game there.
int xkb_keymap_key_get_syms_by_level(struct xkb_keymap* Keymap, xkb_keycode_t Key, xkb_layout_index_t Layout,
                                     xkb_level_index_t Level, const xkb_keysym_t** Syms) {
  using TGetSyms = int (*)(struct xkb_keymap*, xkb_keycode_t, xkb_layout_index_t, xkb_level_index_t,
                           const xkb_keysym_t**);
  static const TGetSyms GetSyms = Next<TGetSyms>("xkb_keymap_key_get_syms_by_level");
  if (!Keymap || !GetSyms) {
    if (Syms) *Syms = nullptr;
    return 0;
  }
  const xkb_layout_index_t Layouts = xkb_keymap_num_layouts_for_key(Keymap, Key);
  if (Layouts > 0 && Layout >= Layouts) Layout = Layout > INT32_MAX ? 0 : Layout % Layouts;
  return GetSyms(Keymap, Key, Layout, Level, Syms);
}

// SDL 2.26 frames its windows through libdecor without saying that they cannot be minimised, so libdecor's title bars
// carry a minimise button beside the close box. The game's windows have the close box only; libdecor leaves out the
// maximise button itself for a window that cannot be resized.
struct libdecor_frame* libdecor_decorate(struct libdecor* Context, struct wl_surface* Surface,
                                         struct libdecor_frame_interface* Interface, void* UserData) {
  using TDecorate = struct libdecor_frame* (*)(struct libdecor*, struct wl_surface*, struct libdecor_frame_interface*,
                                               void*);
  static const TDecorate Decorate = Next<TDecorate>("libdecor_decorate");
  if (!Decorate) return nullptr;
  struct libdecor_frame* Frame = Decorate(Context, Surface, Interface, UserData);
  if (Frame) {
    LibdecorFrames = true;
    libdecor_frame_unset_capabilities(Frame, LIBDECOR_ACTION_MINIMIZE);
  }
  return Frame;
}

}  // extern "C"
