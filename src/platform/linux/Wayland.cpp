// The desktop on a Wayland compositor, through libwayland beside SDL: the connection's loss (told by the game before
// GDK can end the program, where libdecor's GTK plugin frames the windows), the size limits of a toplevel that SDL
// 2.26 leaves without them, the floating size it loses after a tile or full screen, libdecor's plugins told of a frame
// going under the pointer, and the compositor looked at before SDL's start-up, which crashes or hangs on one that does
// not answer as it needs; under SDL 3, the sizes in points.
#include "Desktop.h"

#include "Classes.h"
#include "Corner.h"
#include "Sdl226Guards.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <libdecor.h>
#include <wayland-client.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// The Wayland connection SDL's windows live on, once a window has been made; null on other drivers.
wl_display* WaylandDisplay = nullptr;

// xdg_toplevel's requests by number, as xdg-shell.xml numbers them.
constexpr std::uint32_t XdgToplevelSetMaxSize = 7;
constexpr std::uint32_t XdgToplevelSetMinSize = 8;
// Its states, as xdg-shell.xml numbers them: the ones in which the compositor, not the window, decides the size.
constexpr std::uint32_t XdgStateMaximized = 1, XdgStateFullscreen = 2, XdgStateTiledLeft = 5, XdgStateTiledBottom = 8;
// The last version of xdg_toplevel whose events are configure, close, configure_bounds (from 4) and
// wm_capabilities (from 5) alone: 6 adds a state, no event. SDL 2.26 binds 3, SDL 2.32 binds 6.
constexpr std::uint32_t XdgToplevelFourEvents = 6;

// A toplevel of SDL's, its events seen before SDL's own listener gets them.
struct TToplevel {
  wl_proxy* Proxy;
  void (*const* SdlListener)(void);
  // Whether the compositor's last configure let the window float, at a size of its own.
  bool Floating = true;
  // The window, once AskFixedSize has named it (null before); the size it was shown at, in points, and the size it
  // keeps while it floats, that one fitted to the desktop's scale.
  SDL_Window* Window = nullptr;
  int OwnWidth = 0, OwnHeight = 0;
  int Width = 0, Height = 0;
};
std::vector<TToplevel> Toplevels;
// The last window asked for its size limits before it was shown, and its size then.
struct {
  SDL_Window* Window;
  int Width, Height;
} ShownAt{nullptr, 0, 0};
// The size each window of fixed size was shown at, for SDL 3 underneath: its toplevels' listeners have more events
// than the wrapper above passes on, and are left alone; SDL 3 keeps such a window at its own size, tiled or not.
struct TOwnSize {
  SDL_Window* Window;
  int Width, Height;
};
std::vector<TOwnSize> OwnSizes;

TToplevel* ToplevelOf(const wl_proxy* Proxy) {
  for (TToplevel& Toplevel : Toplevels)
    if (Toplevel.Proxy == Proxy) return &Toplevel;
  return nullptr;
}

bool Floating(const wl_array* States) {
  const auto* State = static_cast<const std::uint32_t*>(States->data);
  for (std::size_t I = 0; I < States->size / sizeof *State; ++I)
    if (State[I] == XdgStateMaximized || State[I] == XdgStateFullscreen ||
        (State[I] >= XdgStateTiledLeft && State[I] <= XdgStateTiledBottom))
      return false;
  return true;
}

// SDL 2.26 floats a window of fixed size at its "windowed" size, and takes every size the compositor gives the window
// while it is tiled for that size: back from a tile (or from full screen after one), the window goes on drawing the
// tile's buffers in its floating frame, most of the picture outside it. Held at its own size before SDL reads the
// configure, the window floats at that size, and its buffers follow.
void ToplevelConfigure(void* Data, wl_proxy* Proxy, std::int32_t Width, std::int32_t Height, wl_array* States) {
  TToplevel* Toplevel = ToplevelOf(Proxy);
  if (!Toplevel) return;
  Toplevel->Floating = Floating(States);
  using TConfigure = void (*)(void*, wl_proxy*, std::int32_t, std::int32_t, wl_array*);
  const auto Sdl = reinterpret_cast<TConfigure>(Toplevel->SdlListener[0]);
  if (Toplevel->Window && Toplevel->Floating) SDL_SetWindowSize(Toplevel->Window, Toplevel->Width, Toplevel->Height);
  if (Sdl) Sdl(Data, Proxy, Width, Height, States);
}

void ToplevelClose(void* Data, wl_proxy* Proxy) {
  const TToplevel* Toplevel = ToplevelOf(Proxy);
  using TClose = void (*)(void*, wl_proxy*);
  if (const auto Sdl = Toplevel ? reinterpret_cast<TClose>(Toplevel->SdlListener[1]) : nullptr) Sdl(Data, Proxy);
}

void ToplevelConfigureBounds(void* Data, wl_proxy* Proxy, std::int32_t Width, std::int32_t Height) {
  const TToplevel* Toplevel = ToplevelOf(Proxy);
  using TBounds = void (*)(void*, wl_proxy*, std::int32_t, std::int32_t);
  if (const auto Sdl = Toplevel ? reinterpret_cast<TBounds>(Toplevel->SdlListener[2]) : nullptr)
    Sdl(Data, Proxy, Width, Height);
}

void ToplevelWmCapabilities(void* Data, wl_proxy* Proxy, wl_array* Capabilities) {
  const TToplevel* Toplevel = ToplevelOf(Proxy);
  using TCapabilities = void (*)(void*, wl_proxy*, wl_array*);
  if (const auto Sdl = Toplevel ? reinterpret_cast<TCapabilities>(Toplevel->SdlListener[3]) : nullptr)
    Sdl(Data, Proxy, Capabilities);
}

// The last two come only to a toplevel of version 4 or 5 and on, whose listener in SDL has them.
void (*const ToplevelListener[])(void) = {
    reinterpret_cast<void (*)(void)>(ToplevelConfigure), reinterpret_cast<void (*)(void)>(ToplevelClose),
    reinterpret_cast<void (*)(void)>(ToplevelConfigureBounds), reinterpret_cast<void (*)(void)>(ToplevelWmCapabilities)};

// The last version of wl_pointer whose events are enter, leave, motion, button and axis alone (frame comes with 5).
constexpr std::uint32_t WlPointerFiveEvents = 4;

// Whether the code at ReturnAddress lies in one of libdecor's plugins (libdecor-gtk.so, libdecor-cairo.so), which
// libdecor loads from its plugin folder.
bool CalledByDecorPlugin(const void* ReturnAddress) {
  Dl_info Info{};
  return dladdr(ReturnAddress, &Info) && Info.dli_fname && std::strstr(Info.dli_fname, "/libdecor/plugins");
}

// A libdecor plugin's pointer, its entering and leaving seen before the plugin's own listener gets them: the surface
// the compositor last said the pointer is on, and that surface's user data (a plugin's frame, for the surfaces of
// the title bar and the shadow that it draws), noted while the surface was there.
struct TDecorPointer {
  wl_proxy* Proxy;
  void (*const* PluginListener)(void);
  void* Data;
  wl_proxy* Focus = nullptr;
  void* FocusData = nullptr;
  std::uint32_t Serial = 0;
};
std::vector<TDecorPointer> DecorPointers;

TDecorPointer* DecorPointerOf(const wl_proxy* Proxy) {
  for (TDecorPointer& Pointer : DecorPointers)
    if (Pointer.Proxy == Proxy) return &Pointer;
  return nullptr;
}

template <class TEvent> TEvent PluginEvent(const wl_proxy* Proxy, int Opcode) {
  const TDecorPointer* Pointer = DecorPointerOf(Proxy);
  return Pointer ? reinterpret_cast<TEvent>(Pointer->PluginListener[Opcode]) : nullptr;
}

using TPointerEnter = void (*)(void*, wl_proxy*, std::uint32_t, wl_proxy*, wl_fixed_t, wl_fixed_t);
using TPointerLeave = void (*)(void*, wl_proxy*, std::uint32_t, wl_proxy*);
using TPointerMotion = void (*)(void*, wl_proxy*, std::uint32_t, wl_fixed_t, wl_fixed_t);
using TPointerButton = void (*)(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
using TPointerAxis = void (*)(void*, wl_proxy*, std::uint32_t, std::uint32_t, wl_fixed_t);

void PointerEnter(void* Data, wl_proxy* Proxy, std::uint32_t Serial, wl_proxy* Surface, wl_fixed_t X, wl_fixed_t Y) {
  if (TDecorPointer* Pointer = DecorPointerOf(Proxy)) {
    Pointer->Focus = Surface;
    Pointer->FocusData = Surface ? wl_proxy_get_user_data(Surface) : nullptr;
    Pointer->Serial = Serial;
  }
  if (const auto Plugin = PluginEvent<TPointerEnter>(Proxy, 0)) Plugin(Data, Proxy, Serial, Surface, X, Y);
}

void PointerLeave(void* Data, wl_proxy* Proxy, std::uint32_t Serial, wl_proxy* Surface) {
  if (TDecorPointer* Pointer = DecorPointerOf(Proxy)) Pointer->Focus = nullptr, Pointer->FocusData = nullptr;
  if (const auto Plugin = PluginEvent<TPointerLeave>(Proxy, 1)) Plugin(Data, Proxy, Serial, Surface);
}

void PointerMotion(void* Data, wl_proxy* Proxy, std::uint32_t Time, wl_fixed_t X, wl_fixed_t Y) {
  if (const auto Plugin = PluginEvent<TPointerMotion>(Proxy, 2)) Plugin(Data, Proxy, Time, X, Y);
}

void PointerButton(void* Data, wl_proxy* Proxy, std::uint32_t Serial, std::uint32_t Time, std::uint32_t Button,
                   std::uint32_t State) {
  if (const auto Plugin = PluginEvent<TPointerButton>(Proxy, 3)) Plugin(Data, Proxy, Serial, Time, Button, State);
}

void PointerAxis(void* Data, wl_proxy* Proxy, std::uint32_t Time, std::uint32_t Axis, wl_fixed_t Value) {
  if (const auto Plugin = PluginEvent<TPointerAxis>(Proxy, 4)) Plugin(Data, Proxy, Time, Axis, Value);
}

void (*const DecorPointerListener[])(void) = {
    reinterpret_cast<void (*)(void)>(PointerEnter), reinterpret_cast<void (*)(void)>(PointerLeave),
    reinterpret_cast<void (*)(void)>(PointerMotion), reinterpret_cast<void (*)(void)>(PointerButton),
    reinterpret_cast<void (*)(void)>(PointerAxis)};

// Before a frame goes: a plugin's pointer on one of its surfaces leaves it, told to the plugin while the surface is
// still there (the compositor's own leave would come for a surface already destroyed, which the plugin ignores).
void LeaveFrame(const libdecor_frame* Frame) {
  for (TDecorPointer& Pointer : DecorPointers) {
    if (!Pointer.Focus || Pointer.FocusData != Frame) continue;
    wl_proxy* Surface = Pointer.Focus;
    Pointer.Focus = nullptr;
    Pointer.FocusData = nullptr;
    if (const auto Plugin = reinterpret_cast<TPointerLeave>(Pointer.PluginListener[1]))
      Plugin(Pointer.Data, Pointer.Proxy, Pointer.Serial, Surface);
  }
}

}  // namespace

extern "C" {

// Symptom: sway's tile, or full screen after one, left the window of fixed size drawing the tile's 1276 x 771 buffers
// when it floated again at 320 x 320: a black corner in the floating frame, the picture outside it and mostly off the
// output. Serves: SDL 2.26 (the windowed size is taken from the tile's resize event and kept for the floating state;
// SDL 3 rewrote this in PR 10320, the SDL 2 release that first floats at the size it asked for is not pinned down);
// not gated among SDL 2's releases: a window held at the size it already has is left as it is; off under SDL 3. Shown by: e2e.desktops.sway_states,
// sway_fullscreen_states; WaylandBuffers.AFixedSizeWindowsBuffersFollowEveryConfigureAndFloatAtItsOwnSize. Goes: when the oldest SDL supported floats a window of fixed size at its own size. Every
// listener added in the process comes through here; only SDL's on its xdg toplevels is wrapped.
int wl_proxy_add_listener(wl_proxy* Proxy, void (**Implementation)(void), void* Data) {
  using TAdd = int (*)(wl_proxy*, void (**)(void), void*);
  static const TAdd Add = reinterpret_cast<TAdd>(dlsym(RTLD_NEXT, "wl_proxy_add_listener"));
  if (!Add) return -1;
  if (!Proxy) return Add(Proxy, Implementation, Data);
  const void* Caller = __builtin_return_address(0);
  const char* Class = wl_proxy_get_class(Proxy);
  // An address used again is a new toplevel or pointer: what was known of the old one is gone with it.
  // SDL 3's own toplevels (under sdl2-compat, whose calls CalledBySdl owns too) float at their own size already.
  if (std::strcmp(Class, "xdg_toplevel") == 0 && wl_proxy_get_version(Proxy) <= XdgToplevelFourEvents &&
      RunningSdl() < Sdl3Underneath && CalledBySdl(Caller)) {
    if (TToplevel* Old = ToplevelOf(Proxy)) *Old = TToplevel{Proxy, Implementation};
    else Toplevels.push_back(TToplevel{Proxy, Implementation});
    return Add(Proxy, const_cast<void (**)(void)>(ToplevelListener), Data);
  }
  if (std::strcmp(Class, "wl_pointer") == 0 && wl_proxy_get_version(Proxy) <= WlPointerFiveEvents &&
      CalledByDecorPlugin(Caller)) {
    if (TDecorPointer* Old = DecorPointerOf(Proxy)) *Old = TDecorPointer{Proxy, Implementation, Data};
    else DecorPointers.push_back(TDecorPointer{Proxy, Implementation, Data});
    return Add(Proxy, const_cast<void (**)(void)>(DecorPointerListener), Data);
  }
  return Add(Proxy, Implementation, Data);
}

// Symptom: after a dialog was answered with the pointer on its title bar or its shadow, the game died of SIGSEGV in
// libdecor's GTK plugin at the pointer's next event (update_local_cursor, from pointer_motion, in SDL's event pump;
// every run of 16 rounds of e2e.wayland.weston_dialog_rounds on weston). The plugin notes the surface the pointer is on
// and lets go of it only on the compositor's leave; a frame destroyed under the pointer takes its surfaces with it,
// the compositor's leave then names no surface and is ignored, and the plugin goes on reading the destroyed
// surface and its freed frame. Serves: libdecor 0.2.2's GTK plugin (Debian 13) under every SDL 2 that frames
// through libdecor and destroys a window's frame when it hides or destroys the window (SDL 2.32 does); not gated: a
// leave told before the frame goes is what the compositor would have said. Shown by: e2e.wayland.weston_dialog_rounds.
// Goes: when the oldest libdecor supported lets go of a destroyed frame's surfaces itself. It acts on SDL's calls
// only, and only where the pointer's surface is one of the plugin's surfaces of that frame (their user data is the
// frame, as both of libdecor's plugins set it).
void libdecor_frame_unref(struct libdecor_frame* Frame) {
  using TUnref = void (*)(struct libdecor_frame*);
  static const TUnref Unref = reinterpret_cast<TUnref>(dlsym(RTLD_NEXT, "libdecor_frame_unref"));
  if (!Unref) return;
  if (Frame && CalledBySdl(__builtin_return_address(0))) LeaveFrame(Frame);
  Unref(Frame);
}

// libdecor's GTK plugin (Debian 13's libdecor-0-plugin-1-gtk, which SDL 3 and SDL 2.32 frame windows with where it is
// installed) reads GDK's own connection to the compositor from inside SDL's event wait, and GDK ends the program with
// "Gdk-Message: Error reading events from display: Broken pipe" and _exit(1) when the compositor has gone: the
// game's own line never came (weston killed under sdl2-compat, 16 ms after; under SDL 2.32 alike). Every read, flush
// and dispatch of a Wayland connection in the process comes through here, GDK's too; once the game's window is up,
// one that fails because the connection is gone ends the game with its own line first. GDK has one more way out: a
// dispatch that succeeds on what it had already read, its poll having seen the connection hang up ("Lost connection
// to Wayland compositor."), so a dispatch after which the connection shows as hung up ends the game too. Not gated:
// whichever SDL loads the plugin. Shown by e2e.desktops.weston_killed (GDK's read, every run without these) and
// TWaylandLoss (unit: a flush, a read and a dispatch after the hang-up, on a connection of the test's own); goes when
// GDK reports a lost display instead of ending the program.
static int EndIfConnectionLost(int Result) {
  const int Error = errno;
  if (Result < 0 && WaylandDisplay && Error != EAGAIN && Error != EINTR)
    EndForLostDisplay(std::string("the Wayland compositor closed the connection: ") + std::strerror(Error));
  errno = Error;
  return Result;
}

int wl_display_read_events(wl_display* Display) {
  static const auto Read = reinterpret_cast<int (*)(wl_display*)>(dlsym(RTLD_NEXT, "wl_display_read_events"));
  return EndIfConnectionLost(Read(Display));
}

int wl_display_flush(wl_display* Display) {
  static const auto Flush = reinterpret_cast<int (*)(wl_display*)>(dlsym(RTLD_NEXT, "wl_display_flush"));
  return EndIfConnectionLost(Flush(Display));
}

int wl_display_dispatch_pending(wl_display* Display) {
  static const auto Dispatch = reinterpret_cast<int (*)(wl_display*)>(dlsym(RTLD_NEXT, "wl_display_dispatch_pending"));
  const int Result = EndIfConnectionLost(Dispatch(Display));
  if (Result >= 0 && WaylandDisplay) {
    const int Error = errno;
    pollfd Socket{wl_display_get_fd(Display), POLLIN, 0};
    if (poll(&Socket, 1, 0) == 1 && (Socket.revents & (POLLHUP | POLLERR)))
      EndForLostDisplay("the Wayland compositor closed the connection");
    errno = Error;
  }
  return Result;
}

}  // extern "C"

// sdl2-compat (2.32.54 on SDL 3.2) starts SDL 3's Wayland driver with SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY on, in which
// a window's size is in the output's pixels: at weston's scale 2 the 320 x 320 window had 160 x 160 points and as many
// pixels as SDL 2 gives it points, the picture undoubled and every dialog half its size; in sway's tile the same. Off,
// as SDL 2 has it: the window's size is in points and its pixels the output's scale times more. Gated on SDL 3
// underneath; shown by e2e.desktops.weston_scale2 and sway_tiled; goes when sdl2-compat starts SDL 3 without it.
void SetVideoDefaultsBeforeStart() {
  if (RunningSdl() < Sdl3Underneath) return;
  if (SDL_setenv("SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY", "0", 0) != 0)
    Say("cannot set SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY");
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

// The size limits of a fixed size, where libdecor does not ask for them itself.
static void AskSizeLimits(wl_proxy* Toplevel, int Width, int Height) {
  if (LibdecorFramesSdlWindows()) return;
  const std::uint32_t Version = wl_proxy_get_version(Toplevel);
  wl_proxy_marshal_flags(Toplevel, XdgToplevelSetMaxSize, nullptr, Version, 0, Width, Height);
  wl_proxy_marshal_flags(Toplevel, XdgToplevelSetMinSize, nullptr, Version, 0, Width, Height);
}

// SDL 2.26 asks for no size limits where the compositor decorates the window (xdg-decoration): sway then tiles a window
// of fixed size, and KDE offers to maximise it. Where libdecor frames the window, libdecor asks for them itself.
void AskFixedSizeOnWayland(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_WAYLAND) return;
  int Width = 0, Height = 0;
  SDL_GetWindowSize(Window, &Width, &Height);
  // Asked before the window is shown, the size is the window's own; a compositor that tiles the window from its first
  // configure on has changed it by the time the toplevel is there.
  if (!Info.info.wl.xdg_toplevel) {
    ShownAt = {Window, Width, Height};
    const auto Own =
        std::find_if(OwnSizes.begin(), OwnSizes.end(), [&](const TOwnSize& O) { return O.Window == Window; });
    if (Own != OwnSizes.end()) *Own = {Window, Width, Height};
    else OwnSizes.push_back({Window, Width, Height});
    return;
  }
  auto* Proxy = reinterpret_cast<wl_proxy*>(Info.info.wl.xdg_toplevel);
  if (TToplevel* Toplevel = ToplevelOf(Proxy)) {
    const bool Before = ShownAt.Window == Window;
    Toplevel->Window = Window;
    Toplevel->OwnWidth = Toplevel->Width = Before ? ShownAt.Width : Width;
    Toplevel->OwnHeight = Toplevel->Height = Before ? ShownAt.Height : Height;
  }
  AskSizeLimits(Proxy, Width, Height);
}

// At a fractional scale, the nearest whole factor: 1.25 gives 1, 1.5 and 1.75 give 2. The picture is sharp only at a
// whole number of the output's pixels for each of its own, and the nearest of those keeps the window's size on the
// desktop closest to what the desktop's scale asks of it: at 1.25 a window 256 points wide, a fifth smaller than the
// scale would make it, rather than 512, three fifths larger; at 1.5, halfway, the larger one, as a scale above 1 asks
// for a larger picture. The window's own size is the picture times --scale=, which multiplies the desktop's scale.
//
// A window's size is a whole number of points, and a picture 640 pixels wide at 1.5 would need 426.67 of them: 427
// points are 640.5 pixels, which sway maps onto 640 or 641 of the output's depending on where the window stands, and
// the picture is resampled. The window gets the fewest points that are a whole number of pixels (428 at 1.5, 642
// pixels; 368 at 1.75, 644), so that each pixel of the buffer is one of the output's wherever the window is: the
// picture sharp, with a black column and row of a pixel or two on each side.
void FitToDesktopScale(SDL_Window* Window, int PictureWidth, int PictureHeight) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Window || PictureWidth <= 0 || PictureHeight <= 0 || !SDL_GetWindowWMInfo(Window, &Info) ||
      Info.subsystem != SDL_SYSWM_WAYLAND || !Info.info.wl.xdg_toplevel)
    return;
  auto* Proxy = reinterpret_cast<wl_proxy*>(Info.info.wl.xdg_toplevel);
  TToplevel* Toplevel = ToplevelOf(Proxy);
  int OwnWidth = 0;
  if (Toplevel) {
    if (Toplevel->Window != Window || !Toplevel->Floating) return;
    OwnWidth = Toplevel->OwnWidth;
  } else if (!(RunningSdl() < Sdl3Underneath) && !(SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN)) {
    // SDL 3 (sdl2-compat): the toplevel unwrapped, the window at its own size wherever it is not full screen.
    for (const TOwnSize& Own : OwnSizes)
      if (Own.Window == Window) OwnWidth = Own.Width;
  }
  if (OwnWidth <= 0) return;
  int Width = 0, Height = 0, PixelWidth = 0, PixelHeight = 0;
  SDL_GetWindowSize(Window, &Width, &Height);
  SDL_GetWindowSizeInPixels(Window, &PixelWidth, &PixelHeight);
  if (Width <= 0 || PixelWidth <= 0) return;
  // SDL 2.26 takes the output's scale from xdg-output's logical size against its mode (1280 / 853 where wl_output
  // says 2 and sway 1.5) and gives the window a buffer of its points times that, rounded, through a viewport: the
  // ratio is the scale, to a pixel; compositors scale in 120ths.
  const double Scale = std::round(120.0 * PixelWidth / Width) / 120.0;
  if (Scale <= 0) return;
  const double Asked = static_cast<double>(OwnWidth) / PictureWidth;
  const int Factor = std::max(1, static_cast<int>(std::floor(Asked * Scale + 0.5)));
  // The fewest points that hold the picture that many times over in a whole number of pixels, if a few more points
  // than the least do; else the least. A whole scale gives the own size back.
  const auto Points = [&](int Picture) {
    const int Least = static_cast<int>(std::ceil(Factor * Picture / Scale - 1e-6));
    for (int Try = Least; Try <= Least + 8; ++Try)
      if (std::fabs(Try * Scale - std::round(Try * Scale)) < 1e-6) return Try;
    return Least;
  };
  const int FitWidth = Points(PictureWidth), FitHeight = Points(PictureHeight);
  if (FitWidth == Width && FitHeight == Height) return;
  if (Toplevel) {
    Toplevel->Width = FitWidth;
    Toplevel->Height = FitHeight;
  }
  SDL_SetWindowSize(Window, FitWidth, FitHeight);
  AskSizeLimits(Proxy, FitWidth, FitHeight);
}

namespace {

// How long the compositor has to answer before SDL may start: a start on a busy machine takes a few hundred
// milliseconds, one that has not answered in two seconds is not going to.
constexpr int AnswerLimitMs = 2000;
// The shared memory that the window's buffers, its title bar and the cursor need at least, where there is no memfd:
// three frames of 320 x 320 and libdecor's borders around them.
constexpr off_t LeastSharedMemory = 2 << 20;

// What the compositor's registry offered, and whether the round trip is over.
struct TProbe {
  bool Compositor = false, Shm = false, Shell = false, Seat = false, Output = false, Answered = false;
  std::string Said;
};
TProbe* Probing = nullptr;

void ProbeGlobal(void* Data, wl_registry*, std::uint32_t, const char* Interface, std::uint32_t) {
  auto& P = *static_cast<TProbe*>(Data);
  const std::string Name = Interface;
  P.Compositor |= Name == "wl_compositor";
  P.Shm |= Name == "wl_shm";
  P.Shell |= Name == "xdg_wm_base";
  P.Seat |= Name == "wl_seat";
  P.Output |= Name == "wl_output";
}
void ProbeGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener ProbeRegistry{ProbeGlobal, ProbeGlobalRemoved};

void ProbeAnswered(void* Data, wl_callback*, std::uint32_t) { static_cast<TProbe*>(Data)->Answered = true; }
const wl_callback_listener ProbeCallback{ProbeAnswered};

// libwayland's complaints while the compositor is looked at go into the one line said about it.
void Collect(const char* Format, va_list Arguments) {
  char Line[256];
  std::vsnprintf(Line, sizeof Line, Format, Arguments);
  if (Probing && Probing->Said.empty()) {
    Probing->Said = Line;
    while (!Probing->Said.empty() && (Probing->Said.back() == '\n' || Probing->Said.back() == ' '))
      Probing->Said.pop_back();
  }
}
// libwayland's own handler, which writes them out as they come.
void Print(const char* Format, va_list Arguments) { std::vfprintf(stderr, Format, Arguments); }

using TClock = std::chrono::steady_clock;
int LeftMs(TClock::time_point Deadline) {
  return static_cast<int>(
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count()));
}

// The socket SDL would connect to, as libwayland finds it; empty with Why set where there is none.
std::string SocketPath(std::string& Why) {
  const char* Name = std::getenv("WAYLAND_DISPLAY");
  if (!Name || !*Name) Name = "wayland-0";
  if (*Name == '/') return Name;
  const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!Runtime || !*Runtime) {
    Why = "XDG_RUNTIME_DIR is not set, and the Wayland socket " + std::string(Name) + " lies in it";
    return {};
  }
  return std::string(Runtime) + "/" + Name;
}

// A connection to Path within the deadline, -1 with Why set if none: a compositor that never takes connections
// leaves its listening queue full, and a blocking connect waits for ever.
int Connect(const std::string& Path, TClock::time_point Deadline, std::string& Why) {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  if (Path.size() >= sizeof Address.sun_path) {
    Why = "the Wayland socket's name is too long: " + Path;
    return -1;
  }
  std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
  const int Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (Socket < 0) {
    Why = std::string("no socket for Wayland: ") + std::strerror(errno);
    return -1;
  }
  while (connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN && LeftMs(Deadline) > 0) {
      usleep(10000);
      continue;
    }
    Why = "the Wayland socket " + Path + " cannot be reached: " +
          (errno == EAGAIN ? "the compositor takes no connections" : std::strerror(errno));
    close(Socket);
    return -1;
  }
  return Socket;
}

// Whether a file of shared memory as libdecor and libwayland-cursor make one can be had: a memfd, else a file in
// XDG_RUNTIME_DIR with its blocks allocated. Empty if so, else why not.
std::string SharedMemoryProblem() {
  const int Memfd = memfd_create("pellimore-probe", MFD_CLOEXEC);
  if (Memfd >= 0) {
    close(Memfd);
    return {};
  }
  const std::string NoMemfd = std::string("memfd_create: ") + std::strerror(errno);
  const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!Runtime || !*Runtime) return NoMemfd + ", and XDG_RUNTIME_DIR is not set";
  std::string Name = std::string(Runtime) + "/pellimore-probe-XXXXXX";
  const int File = mkostemp(Name.data(), O_CLOEXEC);
  if (File < 0) return NoMemfd + ", and no file in " + Runtime + ": " + std::strerror(errno);
  unlink(Name.c_str());
  const int Error = posix_fallocate(File, 0, LeastSharedMemory);
  close(File);
  if (Error != 0) return NoMemfd + ", and no room in " + std::string(Runtime) + ": " + std::strerror(Error);
  return {};
}

// Why the compositor SDL would start on cannot be used, empty if it can: connected, one round trip answered within
// the limit, and the globals offered that SDL 2.26 needs without crashing (a seat: weston's headless back end has none)
// or that the game needs to be seen (the shell).
std::string WaylandProblem() {
  // A connection handed over by the parent (WAYLAND_SOCKET) is SDL's to take, once: it cannot be looked at first.
  if (const char* Handed = std::getenv("WAYLAND_SOCKET"); Handed && *Handed) return {};
  const TClock::time_point Deadline = TClock::now() + std::chrono::milliseconds(AnswerLimitMs);
  std::string Why;
  const std::string Path = SocketPath(Why);
  if (Path.empty()) return Why;
  const int Socket = Connect(Path, Deadline, Why);
  if (Socket < 0) return Why;
  wl_display* Display = wl_display_connect_to_fd(Socket);
  if (!Display) {
    close(Socket);
    return "no Wayland connection on " + Path;
  }
  TProbe Probe;
  Probing = &Probe;
  wl_log_set_handler_client(Collect);
  wl_registry* Registry = wl_display_get_registry(Display);
  wl_callback* Callback = wl_display_sync(Display);
  if (Registry) wl_registry_add_listener(Registry, &ProbeRegistry, &Probe);
  if (Callback) wl_callback_add_listener(Callback, &ProbeCallback, &Probe);
  const int Fd = wl_display_get_fd(Display);
  bool Late = false;
  while (Registry && Callback && !Probe.Answered && wl_display_get_error(Display) == 0) {
    if (wl_display_prepare_read(Display) != 0) {
      if (wl_display_dispatch_pending(Display) < 0) break;
      continue;
    }
    if (wl_display_flush(Display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(Display);
      break;
    }
    pollfd Wait{Fd, POLLIN, 0};
    const int Ready = poll(&Wait, 1, LeftMs(Deadline));
    if (Ready <= 0) {
      wl_display_cancel_read(Display);
      if (Ready < 0 && errno == EINTR) continue;
      Late = true;
      break;
    }
    if (wl_display_read_events(Display) < 0 || wl_display_dispatch_pending(Display) < 0) break;
  }
  const int Error = wl_display_get_error(Display);
  if (Callback) wl_callback_destroy(Callback);
  if (Registry) wl_registry_destroy(Registry);
  wl_display_disconnect(Display);
  wl_log_set_handler_client(Print);
  Probing = nullptr;
  const std::string At = "the Wayland compositor at " + Path;
  if (Late) return At + " did not answer within " + std::to_string(AnswerLimitMs / 1000) + " s";
  if (!Probe.Answered) {
    if (Error == EPROTO || !Probe.Said.empty())
      return At + " broke the protocol" + (Probe.Said.empty() ? "" : " (" + Probe.Said + ")");
    // Reset or at its end, as the timing has it: the same for the player.
    if (Error == 0 || Error == ECONNRESET || Error == EPIPE) return At + " closed the connection";
    return At + " failed: " + std::strerror(Error);
  }
  std::string Missing;
  const std::pair<bool, const char*> Needed[] = {{Probe.Compositor, "wl_compositor"}, {Probe.Shm, "wl_shm"},
                                                 {Probe.Shell, "xdg_wm_base"},       {Probe.Seat, "wl_seat"},
                                                 {Probe.Output, "wl_output"}};
  for (const auto& [Offered, Name] : Needed)
    if (!Offered) Missing += std::string(Missing.empty() ? "" : ", ") + Name;
  if (!Missing.empty()) return At + " offers no " + Missing;
  if (const std::string NoMemory = SharedMemoryProblem(); !NoMemory.empty())
    return "no shared memory for the window's buffers (" + NoMemory + ")";
  return {};
}

// Whether SDL_Init would take a Wayland compositor: SDL 2.26 tries X11 first, where DISPLAY is set, unless
// SDL_VIDEODRIVER names Wayland first.
bool SdlStartsOnWayland() {
  const char* Asked = std::getenv("SDL_VIDEODRIVER");
  if (Asked && *Asked) return strncasecmp(Asked, "wayland", 7) == 0 && (Asked[7] == '\0' || Asked[7] == ',');
  const char* X = std::getenv("DISPLAY");
  return !X || !*X;
}

}  // namespace

// Symptom: starts that crashed or hung inside SDL 2.26's Wayland start-up without a word: a socket that accepts and
// closes (SIGSEGV), one that never answers or sends garbage (wl_display_roundtrip for ever, SIGTERM ignored), a
// compositor without a seat (weston's headless back end: SIGSEGV in SDL_Init), no memfd and a full XDG_RUNTIME_DIR
// (SIGSEGV in libdecor's commit). Serves: every SDL 2 (SDL waits on its round trips without a limit). Shown by:
// e2e.wayland.start.*, WaylandStartCheck. Goes: never while SDL's start-up waits without a limit.
std::string CheckDisplayBeforeStart() {
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  if (!SdlStartsOnWayland()) return {};
  const std::string Why = WaylandProblem();
  if (Why.empty()) return {};
  const char* X = std::getenv("DISPLAY");
  if (!X || !*X) return Why;
  Say("the Wayland display cannot be used (" + Why + "); taking the X display " + X);
  if (SDL_setenv("SDL_VIDEODRIVER", "x11", 1) != 0) return Why;
  return {};
}
