// Windows has no Wayland windows: the shared-memory path never suits a window there, and the chooser goes on to the
// next path.
#include "WaylandSurface.h"

struct TWaylandSurface::TBuffer {};
struct TWaylandSurface::TConnection {};

std::unique_ptr<TWaylandSurface> TWaylandSurface::Create(SDL_Window*) { return nullptr; }

TWaylandSurface::~TWaylandSurface() = default;

SDL_Surface* TWaylandSurface::Begin(int, int, bool& Fresh) {
  Fresh = false;
  return nullptr;
}

void TWaylandSurface::Commit(const SDL_Rect&) {}
