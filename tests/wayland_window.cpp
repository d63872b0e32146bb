// What the tests ask of a window's own Wayland connection: its surface's id, and a round trip to its compositor.
#include "wayland_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <wayland-client.h>

namespace {

bool WaylandInfo(SDL_Window* Window, SDL_SysWMinfo& Info) {
  SDL_VERSION(&Info.version);
  return Window && SDL_GetWindowWMInfo(Window, &Info) && Info.subsystem == SDL_SYSWM_WAYLAND;
}

}  // namespace

bool OnWayland(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  return WaylandInfo(Window, Info);
}

std::uint32_t WaylandSurfaceId(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  if (!WaylandInfo(Window, Info)) return 0;
  return wl_proxy_get_id(reinterpret_cast<wl_proxy*>(Info.info.wl.surface));
}

// On a queue of its own: no event of SDL's or of the game's is handled here, only read for them to handle.
bool WaitForCompositor(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  if (!WaylandInfo(Window, Info)) return false;
  wl_event_queue* Queue = wl_display_create_queue(Info.info.wl.display);
  if (!Queue) return false;
  const bool Done = wl_display_roundtrip_queue(Info.info.wl.display, Queue) >= 0;
  wl_event_queue_destroy(Queue);
  return Done;
}
