// X protocol errors reported and survived, and whether a withdrawn dialog window has left its window manager's frame.
#include "XErrors.h"

#include "Classes.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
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

bool X11Window(SDL_Window* Window, Display*& Connection, ::Window& Handle) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return false;
  Connection = Info.info.x11.display;
  Handle = Info.info.x11.window;
  return true;
}

}  // namespace

void CatchXErrors() { XSetErrorHandler(Report); }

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
