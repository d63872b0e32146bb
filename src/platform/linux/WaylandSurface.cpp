// Shared-memory buffers of our own on a Wayland window's surface: a few, reused as the compositor lets go of them,
// each brought up to date with what changed while the compositor held it.
#include "WaylandSurface.h"

#include "Classes.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <wayland-client.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

struct TWaylandSurface::TConnection {
  wl_display* Display = nullptr;
  wl_surface* Surface = nullptr;
  // Our own queue: the buffers' events are ours to handle, not SDL's, and a round trip on it runs none of SDL's.
  wl_event_queue* Queue = nullptr;
  wl_registry* Registry = nullptr;
  wl_shm* Shm = nullptr;

  ~TConnection() {
    if (Shm) wl_shm_destroy(Shm);
    if (Registry) wl_registry_destroy(Registry);
    if (Queue) wl_event_queue_destroy(Queue);
  }
};

struct TWaylandSurface::TBuffer {
  wl_buffer* Buffer = nullptr;
  void* Memory = MAP_FAILED;
  std::size_t Size = 0;
  SDL_Surface* Picture = nullptr;
  // The compositor reads it until it says it has let go.
  bool Busy = false;
  // What changed on the screen since this buffer was shown last, and so what it must be given before it is drawn on.
  bool Stale = false;
  SDL_Rect StaleRect{0, 0, 0, 0};

  ~TBuffer() {
    if (Picture) SDL_FreeSurface(Picture);
    if (Buffer) wl_buffer_destroy(Buffer);
    if (Memory != MAP_FAILED) munmap(Memory, Size);
  }
};

namespace {

void Global(void* Data, wl_registry* Registry, std::uint32_t Name, const char* Interface, std::uint32_t) {
  auto* Connection = static_cast<TWaylandSurface::TConnection*>(Data);
  if (!Connection->Shm && std::strcmp(Interface, wl_shm_interface.name) == 0)
    Connection->Shm = static_cast<wl_shm*>(wl_registry_bind(Registry, Name, &wl_shm_interface, 1));
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener RegistryListener{Global, GlobalRemoved};

void Released(void* Data, wl_buffer*) { static_cast<TWaylandSurface::TBuffer*>(Data)->Busy = false; }
const wl_buffer_listener BufferListener{Released};

// Shared memory of Size bytes, its blocks allocated (a buffer that the compositor maps must not fault on a full
// file system); -1 if none can be had. A memfd, else an unlinked file in XDG_RUNTIME_DIR, as libwayland's own
// clients do where the kernel or a sandbox has no memfd.
int SharedMemory(std::size_t Size) {
  int File = memfd_create("pellimore-frame", MFD_CLOEXEC);
  if (File < 0) {
    const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!Runtime || !*Runtime) return -1;
    std::string Name = std::string(Runtime) + "/pellimore-frame-XXXXXX";
    File = mkostemp(Name.data(), O_CLOEXEC);
    if (File < 0) return -1;
    unlink(Name.c_str());
  }
  if (posix_fallocate(File, 0, static_cast<off_t>(Size)) != 0) {
    close(File);
    return -1;
  }
  return File;
}

}  // namespace

std::unique_ptr<TWaylandSurface> TWaylandSurface::Create(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
  std::unique_ptr<TWaylandSurface> Result(new TWaylandSurface);
  Result->FConnection = std::make_unique<TConnection>();
  TConnection& C = *Result->FConnection;
  C.Display = Info.info.wl.display;
  C.Surface = Info.info.wl.surface;
  C.Queue = wl_display_create_queue(C.Display);
  if (!C.Queue) return nullptr;
  auto* Display = static_cast<wl_display*>(wl_proxy_create_wrapper(C.Display));
  if (!Display) return nullptr;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(Display), C.Queue);
  C.Registry = wl_display_get_registry(Display);
  wl_proxy_wrapper_destroy(Display);
  if (!C.Registry || wl_registry_add_listener(C.Registry, &RegistryListener, &C) != 0) return nullptr;
  if (wl_display_roundtrip_queue(C.Display, C.Queue) < 0 || !C.Shm) return nullptr;
  return Result;
}

TWaylandSurface::~TWaylandSurface() { Release(); }

void TWaylandSurface::Release() {
  FBuffers.clear();
  FDrawing = FShown = nullptr;
}

void TWaylandSurface::Dispatch() { wl_display_dispatch_queue_pending(FConnection->Display, FConnection->Queue); }

SDL_Surface* TWaylandSurface::Begin(int Width, int Height, bool& Fresh) {
  Fresh = false;
  FDrawing = nullptr;
  if (Width <= 0 || Height <= 0) return nullptr;
  Dispatch();
  if (Width != FWidth || Height != FHeight) {
    Release();
    FWidth = Width;
    FHeight = Height;
  }
  // The buffer shown last, if the compositor has let go of it, needs nothing brought up to date.
  TBuffer* Free = FShown && !FShown->Busy ? FShown : nullptr;
  for (const auto& Buffer : FBuffers)
    if (!Free && !Buffer->Busy) Free = Buffer.get();
  if (!Free) {
    // Three are enough for a compositor that shows one and composes the next; more would only hide a stall.
    if (FBuffers.size() >= 3) return nullptr;
    auto Buffer = std::make_unique<TBuffer>();
    const int Stride = Width * 4;
    Buffer->Size = static_cast<std::size_t>(Stride) * static_cast<std::size_t>(Height);
    const int File = SharedMemory(Buffer->Size);
    if (File < 0) return nullptr;
    Buffer->Memory = mmap(nullptr, Buffer->Size, PROT_READ | PROT_WRITE, MAP_SHARED, File, 0);
    wl_shm_pool* Pool = Buffer->Memory == MAP_FAILED
                            ? nullptr
                            : wl_shm_create_pool(FConnection->Shm, File, static_cast<std::int32_t>(Buffer->Size));
    close(File);
    if (!Pool) return nullptr;
    Buffer->Buffer = wl_shm_pool_create_buffer(Pool, 0, Width, Height, Stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(Pool);
    if (!Buffer->Buffer) return nullptr;
    wl_buffer_add_listener(Buffer->Buffer, &BufferListener, Buffer.get());
    Buffer->Picture =
        SDL_CreateRGBSurfaceWithFormatFrom(Buffer->Memory, Width, Height, 32, Stride, SDL_PIXELFORMAT_RGB888);
    if (!Buffer->Picture) {
      // Once: the next frame asks again, and each would say it anew.
      static bool Told = false;
      if (!Told) SaySDLError("cannot draw into a Wayland buffer");
      Told = true;
      return nullptr;
    }
    // A new buffer beside others of its size starts as a copy of the frame shown; one used before is brought up to date
  // when the frame drawn into it is committed, where the frame did not draw.
    if (FShown) {
      std::memcpy(Buffer->Memory, FShown->Memory, Buffer->Size);
    } else {
      Fresh = true;
    }
    Free = Buffer.get();
    FBuffers.push_back(std::move(Buffer));
  }
  FDrawing = Free;
  return Free->Picture;
}

void TWaylandSurface::Commit(const SDL_Rect& Changed) {
  if (!FDrawing) return;
  const SDL_Rect Whole{0, 0, FWidth, FHeight};
  SDL_Rect Damage;
  if (!SDL_IntersectRect(&Changed, &Whole, &Damage)) Damage = {0, 0, 0, 0};
  // What changed while the compositor held this buffer, where this frame did not draw anew: a frame that moves the
  // same picture draws all of it, and then nothing is copied.
  if (FDrawing->Stale && FShown && FShown != FDrawing) {
    const SDL_Rect& R = FDrawing->StaleRect;
    const auto Copy = [this](const SDL_Rect& Part) {
      for (int Y = Part.y; Y < Part.y + Part.h; ++Y)
        std::memcpy(static_cast<Uint8*>(FDrawing->Memory) + Y * FWidth * 4 + Part.x * 4,
                    static_cast<const Uint8*>(FShown->Memory) + Y * FWidth * 4 + Part.x * 4,
                    static_cast<std::size_t>(Part.w) * 4);
    };
    SDL_Rect D;
    if (!SDL_IntersectRect(&Damage, &R, &D)) {
      Copy(R);
    } else {
      const SDL_Rect Around[4] = {{R.x, R.y, R.w, D.y - R.y},
                                  {R.x, D.y + D.h, R.w, R.y + R.h - D.y - D.h},
                                  {R.x, D.y, D.x - R.x, D.h},
                                  {D.x + D.w, D.y, R.x + R.w - D.x - D.w, D.h}};
      for (const SDL_Rect& Part : Around)
        if (Part.w > 0 && Part.h > 0) Copy(Part);
    }
  }
  FDrawing->Stale = false;
  wl_surface* Surface = FConnection->Surface;
  wl_surface_attach(Surface, FDrawing->Buffer, 0, 0);
  if (Damage.w > 0 && Damage.h > 0) {
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(Surface)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
      wl_surface_damage_buffer(Surface, Damage.x, Damage.y, Damage.w, Damage.h);
    else
      wl_surface_damage(Surface, 0, 0, INT32_MAX, INT32_MAX);
  }
  wl_surface_commit(Surface);
  wl_display_flush(FConnection->Display);
  FDrawing->Busy = true;
  for (const auto& Buffer : FBuffers) {
    if (Buffer.get() == FDrawing || Damage.w <= 0 || Damage.h <= 0) continue;
    if (Buffer->Stale) {
      SDL_Rect Both;
      SDL_UnionRect(&Buffer->StaleRect, &Damage, &Both);
      Buffer->StaleRect = Both;
    } else {
      Buffer->StaleRect = Damage;
      Buffer->Stale = true;
    }
  }
  FShown = FDrawing;
  FDrawing = nullptr;
}
