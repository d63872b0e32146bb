// The desktop on a Wayland compositor, through libwayland beside SDL: the connection's loss, the size limits of a
// toplevel that SDL 2.26 leaves without them, and the floating size it loses after a tile or full screen.
#include "Desktop.h"

#include "Corner.h"
#include "Sdl226Guards.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <wayland-client.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The Wayland connection SDL's windows live on, once a window has been made; null on other drivers.
wl_display* WaylandDisplay = nullptr;

// xdg_toplevel's requests by number, as xdg-shell.xml numbers them.
constexpr std::uint32_t XdgToplevelSetMaxSize = 7;
constexpr std::uint32_t XdgToplevelSetMinSize = 8;
// Its states, as xdg-shell.xml numbers them: the ones in which the compositor, not the window, decides the size.
constexpr std::uint32_t XdgStateMaximized = 1, XdgStateFullscreen = 2, XdgStateTiledLeft = 5, XdgStateTiledBottom = 8;
// The last version of xdg_toplevel whose events are configure and close alone (configure_bounds comes with 4).
constexpr std::uint32_t XdgToplevelTwoEvents = 3;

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

void (*const ToplevelListener[])(void) = {reinterpret_cast<void (*)(void)>(ToplevelConfigure),
                                          reinterpret_cast<void (*)(void)>(ToplevelClose)};

}  // namespace

extern "C" {

// Symptom: sway's tile, or full screen after one, left the window of fixed size drawing the tile's 1276 x 771 buffers
// when it floated again at 320 x 320: a black corner in the floating frame, the picture outside it and mostly off the
// output. Serves: SDL 2.26 (the windowed size is taken from the tile's resize event and kept for the floating state;
// SDL 3 rewrote this in PR 10320, the SDL 2 release that first floats at the size it asked for is not pinned down);
// not gated: a window held at the size it already has is left as it is. Shown by: e2e.desktops.sway_states,
// sway_fullscreen_states. Goes: when the oldest SDL supported floats a window of fixed size at its own size. Every
// listener added in the process comes through here; only SDL's on its xdg toplevels is wrapped.
int wl_proxy_add_listener(wl_proxy* Proxy, void (**Implementation)(void), void* Data) {
  using TAdd = int (*)(wl_proxy*, void (**)(void), void*);
  static const TAdd Add = reinterpret_cast<TAdd>(dlsym(RTLD_NEXT, "wl_proxy_add_listener"));
  if (!Add) return -1;
  if (!Proxy || std::strcmp(wl_proxy_get_class(Proxy), "xdg_toplevel") != 0 ||
      wl_proxy_get_version(Proxy) > XdgToplevelTwoEvents || !CalledBySdl(__builtin_return_address(0)))
    return Add(Proxy, Implementation, Data);
  // An address used again is a new toplevel: what was known of the old one is gone with it.
  if (TToplevel* Old = ToplevelOf(Proxy)) *Old = TToplevel{Proxy, Implementation};
  else Toplevels.push_back(TToplevel{Proxy, Implementation});
  return Add(Proxy, const_cast<void (**)(void)>(ToplevelListener), Data);
}

}  // extern "C"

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
  TToplevel* Toplevel = ToplevelOf(reinterpret_cast<wl_proxy*>(Info.info.wl.xdg_toplevel));
  if (!Toplevel || Toplevel->Window != Window || !Toplevel->Floating || Toplevel->OwnWidth <= 0) return;
  int Width = 0, Height = 0, PixelWidth = 0, PixelHeight = 0;
  SDL_GetWindowSize(Window, &Width, &Height);
  SDL_GetWindowSizeInPixels(Window, &PixelWidth, &PixelHeight);
  if (Width <= 0 || PixelWidth <= 0) return;
  // SDL 2.26 takes the output's scale from xdg-output's logical size against its mode (1280 / 853 where wl_output
  // says 2 and sway 1.5) and gives the window a buffer of its points times that, rounded, through a viewport: the
  // ratio is the scale, to a pixel; compositors scale in 120ths.
  const double Scale = std::round(120.0 * PixelWidth / Width) / 120.0;
  if (Scale <= 0) return;
  const double Asked = static_cast<double>(Toplevel->OwnWidth) / PictureWidth;
  const int Factor = std::max(1, static_cast<int>(std::floor(Asked * Scale + 0.5)));
  // The fewest points that hold the picture that many times over in a whole number of pixels, if a few more points
  // than the least do; else the least. A whole scale gives the own size back.
  const auto Points = [&](int Picture) {
    const int Least = static_cast<int>(std::ceil(Factor * Picture / Scale - 1e-6));
    for (int Points = Least; Points <= Least + 8; ++Points)
      if (std::fabs(Points * Scale - std::round(Points * Scale)) < 1e-6) return Points;
    return Least;
  };
  const int FitWidth = Points(PictureWidth), FitHeight = Points(PictureHeight);
  if (FitWidth == Width && FitHeight == Height) return;
  Toplevel->Width = FitWidth;
  Toplevel->Height = FitHeight;
  SDL_SetWindowSize(Window, FitWidth, FitHeight);
  AskSizeLimits(Toplevel->Proxy, FitWidth, FitHeight);
}
