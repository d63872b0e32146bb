// The desktop on a Wayland compositor, through libwayland beside SDL: the connection's loss, and the size limits of a
// toplevel that SDL 2.26 leaves without them.
#include "Desktop.h"

#include "Corner.h"
#include "Sdl226Guards.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <wayland-client.h>

#include <poll.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The Wayland connection SDL's windows live on, once a window has been made; null on other drivers.
wl_display* WaylandDisplay = nullptr;

// xdg_toplevel's requests by number, as xdg-shell.xml numbers them.
constexpr std::uint32_t XdgToplevelSetMaxSize = 7;
constexpr std::uint32_t XdgToplevelSetMinSize = 8;

}  // namespace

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

// SDL 2.26 asks for no size limits where the compositor decorates the window (xdg-decoration): sway then tiles a window
// of fixed size, and KDE offers to maximise it. Where libdecor frames the window, libdecor asks for them itself.
void AskFixedSizeOnWayland(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (LibdecorFramesSdlWindows() || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_WAYLAND ||
      !Info.info.wl.xdg_toplevel)
    return;
  int Width = 0, Height = 0;
  SDL_GetWindowSize(Window, &Width, &Height);
  auto* Proxy = reinterpret_cast<wl_proxy*>(Info.info.wl.xdg_toplevel);
  const std::uint32_t Version = wl_proxy_get_version(Proxy);
  wl_proxy_marshal_flags(Proxy, XdgToplevelSetMaxSize, nullptr, Version, 0, Width, Height);
  wl_proxy_marshal_flags(Proxy, XdgToplevelSetMinSize, nullptr, Version, 0, Width, Height);
}
