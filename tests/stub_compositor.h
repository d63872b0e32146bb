// A Wayland compositor of the tests' own, on libwayland-server in a thread of the test: what SDL 2.26 needs to make a
// window (a compositor, shared memory, one output, a seat with nothing on it, the barest xdg shell: a toplevel floats
// at the size it chooses until the test configures it otherwise). It holds every buffer it is given until the test
// lets go of them, and tells what was done to them. The shell and the seat can be left out; at a fractional scale the
// output says it as sway does: wl_output's scale rounded up, the true one in xdg-output's logical size, and viewports.
#pragma once

#include "scratch_dir.h"

#include <wayland-server.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the tests' compositor offers.
struct TStubOffer {
  // When false, xdg_wm_base is never announced, so a client finds no shell through which to turn a
  // surface into a window.
  bool Shell = true;
  bool Seat = true;
  // The output's scale: 1.5 makes its 1024 x 768 pixels 683 x 512 points.
  double Scale = 1;
};

// Two threads meet here. Once FThread runs, it alone touches the Wayland objects, FSurfaces,
// FHeld, FRecord, FToplevels and FSerial; the public calls hand it a task through InServer and
// wait. So those members need no lock, and a new public method that reads them has to go the same
// way.
class TStubCompositor {
public:
  // A buffer's pixels as the compositor read them.
  struct TPicture {
    // Stride is the bytes from one row to the next. A buffer that is not shared memory gives an
    // empty picture with all three at 0.
    int Width = 0, Height = 0, Stride = 0;
    std::vector<std::uint8_t> Bytes;
    bool operator==(const TPicture&) const = default;
    std::uint32_t Pixel(int X, int Y) const {
      std::uint32_t P;
      // The copy avoids reading a 32-bit value through a byte pointer. With a Stride of 4096,
      // pixel (2, 1) starts at byte 4096 + 8 = 4104. X and Y are not checked and must lie inside
      // the picture.
      std::memcpy(&P, Bytes.data() + static_cast<std::size_t>(Y) * Stride + static_cast<std::size_t>(X) * 4, 4);
      return P;
    }
  };

  // Gathered over the compositor's whole life and never reset: what one step of a test did is the
  // difference between two copies from Record.
  struct TRecord {
    int BuffersMade = 0;
    // Commits that showed a buffer, by the surface's protocol id.
    std::map<std::uint32_t, int> Shown;
    // The last buffer shown on each surface, as it was when it was committed.
    std::map<std::uint32_t, TPicture> LastShown;
    // What the client did to a buffer that the compositor held (attached it again, or wrote into it), and how often.
    std::map<std::string, int> Faults;
  };

  // Listens on a socket in a runtime directory of its own, which WAYLAND_DISPLAY and XDG_RUNTIME_DIR name meanwhile.
  explicit TStubCompositor(TStubOffer Offer = {}) : FOffer(Offer) {
    if (FDir.empty()) return;
    // Only variables that were set get an entry, so the destructor can tell one to put back from
    // one to unset.
    for (const char* Name : {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY"})
      if (const char* Old = std::getenv(Name)) FOldEnv[Name] = Old;
    // libwayland creates the socket under XDG_RUNTIME_DIR, so this has to come before
    // wl_display_add_socket. WAYLAND_DISPLAY follows only once the socket exists.
    setenv("XDG_RUNTIME_DIR", FDir.c_str(), 1);
    FDisplay = wl_display_create();
    if (!FDisplay || wl_display_add_socket(FDisplay, "wayland-stub") != 0 || wl_display_init_shm(FDisplay) != 0) return;
    setenv("WAYLAND_DISPLAY", "wayland-stub", 1);
    // The last argument but one comes back as Data in the bind function, which is how the static
    // handlers find this object. The number before it caps the version a client may bind, and with
    // it the requests that can arrive.
    wl_global_create(FDisplay, &wl_compositor_interface, 4, this, BindCompositor);
    wl_global_create(FDisplay, &wl_output_interface, 2, this, BindOutput);
    if (Offer.Seat) wl_global_create(FDisplay, &wl_seat_interface, 5, this, BindSeat);
    if (Offer.Shell) wl_global_create(FDisplay, &XdgWmBase, 1, this, BindShell);
    // At scale 1 these two stay out, and wl_output's whole-number scale says all there is to say.
    if (Offer.Scale != 1) {
      wl_global_create(FDisplay, &XdgOutputManager, 1, this, BindXdgOutputManager);
      wl_global_create(FDisplay, &Viewporter, 1, this, BindViewporter);
    }
    FClientCreated.Owner = this;
    FClientCreated.Listener.notify = ClientCreated;
    wl_display_add_client_created_listener(FDisplay, &FClientCreated.Listener);
    // Its counter wakes the event loop when a task is queued. It is nonblocking so that a read can
    // never stall the compositor's thread.
    FTaskFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FTaskFd < 0) return;
    FTaskSource = wl_event_loop_add_fd(wl_display_get_event_loop(FDisplay), FTaskFd, WL_EVENT_READABLE, RunTasks, this);
    if (!FTaskSource) return;
    // Started last, since from here on the display belongs to the thread: globals, listener and
    // task source are all in place before the first dispatch.
    FThread = std::thread([this] {
      wl_event_loop* Loop = wl_display_get_event_loop(FDisplay);
      while (!FStop) {
        // Waits without a timeout; a client's message or a write to FTaskFd ends the wait.
        wl_event_loop_dispatch(Loop, -1);
        // Events are only queued when they are posted. Without this flush before the next wait, a
        // configure or release sent by a task could sit in the buffer while the client waits for
        // it.
        wl_display_flush_clients(FDisplay);
      }
    });
    FUp = true;
  }

  ~TStubCompositor() {
    if (FThread.joinable()) {
      // The thread sleeps in its dispatch, so the stop has to arrive as a task that wakes it.
      // After the join this thread may touch the display itself.
      InServer([this] { FStop = true; });
      FThread.join();
    }
    // The source belongs to the display's event loop and has to go before the display does.
    if (FTaskSource) wl_event_source_remove(FTaskSource);
    if (FDisplay) {
      // Destroying the clients runs SurfaceGone, BufferDestroyed and ToplevelGone, which reach
      // into the maps and lists below. Here in the destructor's body those members are still
      // alive.
      wl_display_destroy_clients(FDisplay);
      wl_display_destroy(FDisplay);
    }
    if (FTaskFd >= 0) close(FTaskFd);
    for (const char* Name : {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY"})
      if (FOldEnv.count(Name))
        setenv(Name, FOldEnv[Name].c_str(), 1);
      else
        unsetenv(Name);
  }
  TStubCompositor(const TStubCompositor&) = delete;
  TStubCompositor& operator=(const TStubCompositor&) = delete;

  // False when the constructor gave up on the way: no directory, display, socket, shared memory,
  // eventfd or event source.
  bool Up() const { return FUp; }

  // What the compositor has seen so far; the buffers it holds are looked at again first.
  TRecord Record() {
    TRecord Copy;
    InServer([&] {
      // Without this look, anything drawn into a held buffer since the last commit would be
      // missing from the copy.
      LookAtHeld();
      Copy = FRecord;
    });
    return Copy;
  }

  // Configures every toplevel anew at Width x Height (0 x 0: the window chooses) in States (xdg_toplevel's states by
  // number: 2 full screen, 5 to 8 tiled), as a compositor that tiles, floats or fills the screen with it does.
  void Configure(int Width, int Height, std::vector<std::uint32_t> States) {
    // The task may refer to the arguments because InServer returns only after it has run.
    // Toplevels made later are not affected: they start with the 0 x 0 configure of GetToplevel.
    InServer([&] {
      for (const TToplevel& Toplevel : FToplevels) SendConfigure(Toplevel, Width, Height, States);
    });
  }

  // Lets go of every buffer held: a release event for each.
  void ReleaseAll() {
    // The release tells the client that it may draw into the buffer again, and emptying FHeld
    // keeps that drawing from counting as a fault. Nothing is compared here, so Record has to come
    // first where writes up to this point should count.
    InServer([this] {
      for (auto& [Buffer, Picture] : FHeld) wl_buffer_send_release(Buffer);
      FHeld.clear();
    });
  }

private:
  // What a surface has been given since its last commit. Attached tells a commit that brings a
  // buffer from one that changes other state only, since Pending keeps its value after a commit.
  // Pending is null after a null attach or once its buffer is destroyed.
  struct TSurface {
    TStubCompositor* Owner;
    wl_resource* Pending = nullptr;
    bool Attached = false;
  };

  // Runs Task in the compositor's thread, which alone may touch its objects, and waits for it.
  void InServer(std::function<void()> Task) {
    // Lives on the caller's stack and is fulfilled by the queued task, so the wait below is what
    // keeps both it and Task alive long enough. Calling this from the compositor's own thread
    // would wait for itself forever.
    std::promise<void> Done;
    {
      // Held for the push alone: RunTasks takes the same lock, and waiting with it held would stop
      // both threads.
      std::lock_guard Lock(FTasksLock);
      FTasks.push_back([&] {
        Task();
        Done.set_value();
      });
    }
    // An eventfd takes its increments as 8-byte numbers.
    const std::uint64_t One = 1;
    if (write(FTaskFd, &One, sizeof One) != sizeof One) return;
    Done.get_future().wait();
  }

  static int RunTasks(int Fd, std::uint32_t, void* Data) {
    auto* Self = static_cast<TStubCompositor*>(Data);
    std::uint64_t Count;
    // One read sets the counter back to zero, however many writes it stands for, which is why the
    // whole queue is run below and not a single task.
    if (read(Fd, &Count, sizeof Count) < 0) return 0;
    std::vector<std::function<void()>> Tasks;
    {
      std::lock_guard Lock(Self->FTasksLock);
      // Taken out in one swap, so the tasks run without the lock and other threads can go on
      // queuing.
      Tasks.swap(Self->FTasks);
    }
    for (auto& Task : Tasks) Task();
    return 0;
  }

  // Copies a buffer's bytes as they are now, so that a later copy can be compared with it.
  static TPicture Contents(wl_resource* Buffer) {
    TPicture P;
    wl_shm_buffer* Shm = wl_shm_buffer_get(Buffer);
    if (!Shm) return P;
    P.Width = wl_shm_buffer_get_width(Shm);
    P.Height = wl_shm_buffer_get_height(Shm);
    P.Stride = wl_shm_buffer_get_stride(Shm);
    // The memory is shared with the client, which could shrink it meanwhile; between begin and end
    // libwayland catches the fault such a read would raise.
    wl_shm_buffer_begin_access(Shm);
    const auto* Bytes = static_cast<const std::uint8_t*>(wl_shm_buffer_get_data(Shm));
    // Whole rows, padding included: a Stride of 2560 and a Height of 480 give 1,228,800 bytes. A
    // write into the padding therefore counts as a change too.
    P.Bytes.assign(Bytes, Bytes + static_cast<std::size_t>(P.Stride) * P.Height);
    wl_shm_buffer_end_access(Shm);
    return P;
  }

  // Every held buffer as it was when it was committed: a change is the client's writing into it meanwhile.
  void LookAtHeld() {
    for (auto& [Buffer, Picture] : FHeld) {
      TPicture Now = Contents(Buffer);
      if (Now == Picture) continue;
      ++FRecord.Faults["buffer " + std::to_string(wl_resource_get_id(Buffer)) +
                       " was drawn into while the compositor held it"];
      // The new contents become the reference, so one change is counted once and not again at
      // every later look.
      Picture = std::move(Now);
    }
  }

  // Takes the surface's new buffer as shown and holds it. A commit without an attach, or with a
  // null buffer, records nothing and lets go of nothing.
  void Commit(wl_resource* Surface, TSurface& S) {
    if (!S.Attached || !S.Pending) {
      S.Attached = false;
      return;
    }
    S.Attached = false;
    wl_resource* Buffer = S.Pending;
    // Has to come before FHeld gets the new picture: if the same buffer is committed again, its
    // old picture is overwritten below, and what was drawn into it meanwhile would go unnoticed.
    LookAtHeld();
    // The fault is counted and the commit still goes through. A buffer committed twice with
    // drawing in between and no release gives Shown 2 and one fault of each kind.
    if (FHeld.count(Buffer))
      ++FRecord.Faults["buffer " + std::to_string(wl_resource_get_id(Buffer)) +
                       " was attached again while the compositor held it"];
    const std::uint32_t Id = wl_resource_get_id(Surface);
    TPicture Picture = Contents(Buffer);
    FRecord.LastShown[Id] = Picture;
    FHeld[Buffer] = std::move(Picture);
    ++FRecord.Shown[Id];
  }

  // A listener of libwayland's and the compositor it works for.
  struct TWatch {
    // Has to stay the first member: OwnerOf turns the listener's address straight into the
    // watch's.
    wl_listener Listener;
    TStubCompositor* Owner;
  };
  static TStubCompositor* OwnerOf(wl_listener* Listener) { return reinterpret_cast<TWatch*>(Listener)->Owner; }

  // A buffer destroyed is held no more.
  static void BufferDestroyed(wl_listener* Listener, void* Data) {
    TStubCompositor* Self = OwnerOf(Listener);
    auto* Buffer = static_cast<wl_resource*>(Data);
    // A later resource may get the same address, and would look held already if the entry stayed.
    Self->FHeld.erase(Buffer);
    // A surface may have attached the buffer without committing it yet. Its next commit then finds
    // null and shows nothing, instead of reading a destroyed resource.
    for (auto& [Id, Surface] : Self->FSurfaces)
      if (Surface->Pending == Buffer) Surface->Pending = nullptr;
    // The list's link lies inside the watch, so it has to be taken out before the watch is freed.
    wl_list_remove(&Listener->link);
    delete reinterpret_cast<TWatch*>(Listener);
  }

  static void ResourceCreated(wl_listener* Listener, void* Data) {
    auto* Resource = static_cast<wl_resource*>(Data);
    // Every resource a client makes passes through here; the class is the name of its interface.
    if (std::strcmp(wl_resource_get_class(Resource), "wl_buffer") != 0) return;
    TStubCompositor* Self = OwnerOf(Listener);
    ++Self->FRecord.BuffersMade;
    // Nobody keeps this pointer: BufferDestroyed frees the watch when the buffer goes, at the
    // latest when its client is destroyed.
    auto* Watch = new TWatch{{}, Self};
    Watch->Listener.notify = BufferDestroyed;
    wl_resource_add_destroy_listener(Resource, &Watch->Listener);
  }

  static void ClientCreated(wl_listener* Listener, void* Data) {
    TStubCompositor* Self = OwnerOf(Listener);
    // Held by pointer because libwayland links the listener into its own list, so its address must
    // not move when the vector grows.
    auto& Created = Self->FClients.emplace_back(std::make_unique<TWatch>(TWatch{{}, Self}));
    Created->Listener.notify = ResourceCreated;
    wl_client_add_resource_created_listener(static_cast<wl_client*>(Data), &Created->Listener);
  }

  // The protocol's requests, those SDL and the game make.
  static TSurface& SurfaceOf(wl_resource* R) { return *static_cast<TSurface*>(wl_resource_get_user_data(R)); }
  // Stands in every table where the protocol has a destructor request. The resource's own destroy
  // handler and listeners do the cleaning up, the same as when a client disconnects.
  static void Destroy(wl_client*, wl_resource* R) { wl_resource_destroy(R); }
  // Buffer may be null, which takes the surface's contents away. Nothing is shown or recorded
  // before the commit.
  static void Attach(wl_client*, wl_resource* R, wl_resource* Buffer, std::int32_t, std::int32_t) {
    SurfaceOf(R).Pending = Buffer;
    SurfaceOf(R).Attached = true;
  }
  static void Rect(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
  // The callback object is made all the same, because the client has already chosen its id and may
  // refer to it.
  static void Frame(wl_client* Client, wl_resource*, std::uint32_t Id) {
    // Never done: the compositor shows nothing.
    wl_resource_create(Client, &wl_callback_interface, 1, Id);
  }
  static void Region(wl_client*, wl_resource*, wl_resource*) {}
  static void CommitRequest(wl_client*, wl_resource* R) { SurfaceOf(R).Owner->Commit(R, SurfaceOf(R)); }
  static void Int(wl_client*, wl_resource*, std::int32_t) {}
  static void Offset(wl_client*, wl_resource*, std::int32_t, std::int32_t) {}
  // libwayland picks the handler by its position, so the order is the protocol's: damage, the two
  // regions, transform and buffer scale are accepted and dropped. Pictures thus stay in buffer
  // pixels.
  static constexpr struct wl_surface_interface SurfaceImpl{Destroy, Attach, Rect, Frame, Region, Region, CommitRequest,
                                                    Int,     Int,    Rect, Offset};
  static constexpr struct wl_region_interface RegionImpl{Destroy, Rect, Rect};

  // Runs for a destroy request as well as for a disconnect, and frees the TSurface that the
  // resource's user data points to.
  static void SurfaceGone(wl_resource* R) { SurfaceOf(R).Owner->FSurfaces.erase(wl_resource_get_id(R)); }
  static void CreateSurface(wl_client* Client, wl_resource* Compositor, std::uint32_t Id) {
    auto* Self = static_cast<TStubCompositor*>(wl_resource_get_user_data(Compositor));
    wl_resource* R = wl_resource_create(Client, &wl_surface_interface, wl_resource_get_version(Compositor), Id);
    // Allocated by itself so that the pointer given to the resource stays good while other
    // surfaces come and go.
    auto& S = Self->FSurfaces[Id] = std::make_unique<TSurface>(TSurface{Self});
    wl_resource_set_implementation(R, &SurfaceImpl, S.get(), SurfaceGone);
  }
  static void CreateRegion(wl_client* Client, wl_resource*, std::uint32_t Id) {
    wl_resource* R = wl_resource_create(Client, &wl_region_interface, 1, Id);
    wl_resource_set_implementation(R, &RegionImpl, nullptr, nullptr);
  }
  static constexpr struct wl_compositor_interface CompositorImpl{CreateSurface, CreateRegion};
  static void BindCompositor(wl_client* Client, void* Data, std::uint32_t Version, std::uint32_t Id) {
    wl_resource* R = wl_resource_create(Client, &wl_compositor_interface, static_cast<int>(Version), Id);
    wl_resource_set_implementation(R, &CompositorImpl, Data, nullptr);
  }

  static constexpr struct wl_output_interface OutputImpl{Destroy};
  // An output has no request for its state, so all of it is sent at the bind. The mode stays 1024
  // x 768 pixels at any scale.
  static void BindOutput(wl_client* Client, void* Data, std::uint32_t Version, std::uint32_t Id) {
    wl_resource* R = wl_resource_create(Client, &wl_output_interface, static_cast<int>(Version), Id);
    wl_resource_set_implementation(R, &OutputImpl, nullptr, nullptr);
    wl_output_send_geometry(R, 0, 0, 340, 270, WL_OUTPUT_SUBPIXEL_UNKNOWN, "pellimore", "stub",
                            WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(R, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, 1024, 768, 60000);
    // Scale and done came with version 2, and an older binding must not get them. A scale of 1.25
    // is sent as 2.
    if (Version >= 2) {
      wl_output_send_scale(R, static_cast<std::int32_t>(std::ceil(static_cast<TStubCompositor*>(Data)->FOffer.Scale)));
      wl_output_send_done(R);
    }
  }

  static void NoDevice(wl_client*, wl_resource*, std::uint32_t) {}
  static constexpr struct wl_seat_interface SeatImpl{NoDevice, NoDevice, NoDevice, Destroy};
  static void BindSeat(wl_client* Client, void*, std::uint32_t Version, std::uint32_t Id) {
    wl_resource* R = wl_resource_create(Client, &wl_seat_interface, static_cast<int>(Version), Id);
    wl_resource_set_implementation(R, &SeatImpl, nullptr, nullptr);
    // No capability bits: no pointer, keyboard or touch. A client that keeps to this never asks
    // for a device, so NoDevice can leave the request without an object.
    wl_seat_send_capabilities(R, 0);
    if (Version >= 2) wl_seat_send_name(R, "seat0");
  }

  // The barest xdg shell, version 1, its interfaces written out as xdg-shell.xml has them.
  static inline const wl_interface* NoTypes[6] = {};
  // Declared here and defined below the class, since the type tables and the interfaces point at
  // each other.
  static const wl_interface XdgWmBase, XdgPositioner, XdgSurface, XdgToplevel, XdgPopup;
  static inline const wl_interface* PositionerType[] = {&XdgPositioner};
  static inline const wl_interface* GetXdgSurfaceTypes[] = {&XdgSurface, &wl_surface_interface};
  static inline const wl_interface* ToplevelType[] = {&XdgToplevel};
  static inline const wl_interface* PopupTypes[] = {&XdgPopup, &XdgSurface, &XdgPositioner};
  // Serves three signatures, ou, ouu and ouii: the seat comes first, and the nulls cover the
  // numbers after it.
  static inline const wl_interface* SeatTypes[] = {&wl_seat_interface, nullptr, nullptr, nullptr};
  static inline const wl_interface* OutputType[] = {&wl_output_interface};
  // A message's position is its number on the wire, so the order must match the protocol and the
  // handler table given to the resource. In the signatures n is a new id, o an object, ? a
  // nullable argument, a an array.
  static inline const wl_message WmBaseRequests[] = {
      {"destroy", "", NoTypes}, {"create_positioner", "n", PositionerType},
      {"get_xdg_surface", "no", GetXdgSurfaceTypes}, {"pong", "u", NoTypes}};
  static inline const wl_message WmBaseEvents[] = {{"ping", "u", NoTypes}};
  static inline const wl_message PositionerRequests[] = {
      {"destroy", "", NoTypes},   {"set_size", "ii", NoTypes},    {"set_anchor_rect", "iiii", NoTypes},
      {"set_anchor", "u", NoTypes}, {"set_gravity", "u", NoTypes}, {"set_constraint_adjustment", "u", NoTypes},
      {"set_offset", "ii", NoTypes}};
  static inline const wl_message SurfaceRequests[] = {
      {"destroy", "", NoTypes},           {"get_toplevel", "n", ToplevelType},     {"get_popup", "n?oo", PopupTypes},
      {"set_window_geometry", "iiii", NoTypes}, {"ack_configure", "u", NoTypes}};
  static inline const wl_message SurfaceEvents[] = {{"configure", "u", NoTypes}};
  static inline const wl_message ToplevelRequests[] = {
      {"destroy", "", NoTypes},          {"set_parent", "?o", ToplevelType},  {"set_title", "s", NoTypes},
      {"set_app_id", "s", NoTypes},      {"show_window_menu", "ouii", SeatTypes}, {"move", "ou", SeatTypes},
      {"resize", "ouu", SeatTypes},      {"set_max_size", "ii", NoTypes},     {"set_min_size", "ii", NoTypes},
      {"set_maximized", "", NoTypes},    {"unset_maximized", "", NoTypes},    {"set_fullscreen", "?o", OutputType},
      {"unset_fullscreen", "", NoTypes}, {"set_minimized", "", NoTypes}};
  static inline const wl_message ToplevelEvents[] = {{"configure", "iia", NoTypes}, {"close", "", NoTypes}};
  static inline const wl_message PopupRequests[] = {{"destroy", "", NoTypes}, {"grab", "ou", SeatTypes}};
  static inline const wl_message PopupEvents[] = {{"configure", "iiii", NoTypes}, {"popup_done", "", NoTypes}};

  // xdg-output, version 1, and the viewporter, as their protocols have them.
  static const wl_interface XdgOutputManager, XdgOutput, Viewporter, Viewport;
  static inline const wl_interface* GetXdgOutputTypes[] = {&XdgOutput, &wl_output_interface};
  static inline const wl_interface* GetViewportTypes[] = {&Viewport, &wl_surface_interface};
  static inline const wl_message XdgOutputManagerRequests[] = {{"destroy", "", NoTypes},
                                                               {"get_xdg_output", "no", GetXdgOutputTypes}};
  static inline const wl_message XdgOutputRequests[] = {{"destroy", "", NoTypes}};
  static inline const wl_message XdgOutputEvents[] = {
      {"logical_position", "ii", NoTypes}, {"logical_size", "ii", NoTypes}, {"done", "", NoTypes}};
  static inline const wl_message ViewporterRequests[] = {{"destroy", "", NoTypes},
                                                         {"get_viewport", "no", GetViewportTypes}};
  static inline const wl_message ViewportRequests[] = {
      {"destroy", "", NoTypes}, {"set_source", "ffff", NoTypes}, {"set_destination", "ii", NoTypes}};

  using TAny = void (*)(void);
  // The handlers differ in their parameters, and a table needs one type. The compiler no longer
  // checks them after this cast: each must take just what its message's signature says.
  template <class TFunction> static TAny Any(TFunction F) { return reinterpret_cast<TAny>(F); }
  static void Ignore(wl_client*, wl_resource*) {}
  static void IgnoreU(wl_client*, wl_resource*, std::uint32_t) {}
  static void IgnoreII(wl_client*, wl_resource*, std::int32_t, std::int32_t) {}
  static void IgnoreIIII(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
  static void IgnoreO(wl_client*, wl_resource*, wl_resource*) {}
  static void IgnoreS(wl_client*, wl_resource*, const char*) {}
  static void IgnoreOUII(wl_client*, wl_resource*, wl_resource*, std::uint32_t, std::int32_t, std::int32_t) {}
  static void IgnoreOU(wl_client*, wl_resource*, wl_resource*, std::uint32_t) {}
  static void IgnoreOUU(wl_client*, wl_resource*, wl_resource*, std::uint32_t, std::uint32_t) {}
  // The popup exists, so its id is valid, but it is never configured.
  static void NoPopup(wl_client* Client, wl_resource* R, std::uint32_t Id, wl_resource*, wl_resource*) {
    wl_resource* Popup = wl_resource_create(Client, &XdgPopup, wl_resource_get_version(R), Id);
    static const TAny Impl[] = {Any(Destroy), Any(IgnoreOU)};
    wl_resource_set_implementation(Popup, Impl, nullptr, nullptr);
  }

  // A toplevel and its xdg surface, which the configures go to.
  struct TToplevel {
    wl_resource* Toplevel;
    wl_resource* Surface;
  };
  // Sends the size and states to the toplevel, then the xdg surface's configure with a serial,
  // which completes the set; the client applies the two together. The serials count up from 1, and
  // the client's acknowledgement is ignored.
  void SendConfigure(const TToplevel& T, int Width, int Height, const std::vector<std::uint32_t>& States) {
    wl_array Array;
    wl_array_init(&Array);
    for (const std::uint32_t State : States)
      *static_cast<std::uint32_t*>(wl_array_add(&Array, sizeof State)) = State;
    wl_resource_post_event(T.Toplevel, 0, Width, Height, &Array);
    // Posting has already written the array into the message, so it can be released at once.
    wl_array_release(&Array);
    wl_resource_post_event(T.Surface, 0, ++FSerial);
  }
  // Either one gone, the pair is: a client that disconnects destroys them in any order.
  static void ToplevelGone(wl_resource* R) {
    auto* Self = static_cast<TStubCompositor*>(wl_resource_get_user_data(R));
    // Serves as destroy handler for both resources. Whichever goes first removes the pair, so
    // Configure never posts to a destroyed one; the second finds nothing to remove.
    std::erase_if(Self->FToplevels, [R](const TToplevel& T) { return T.Toplevel == R || T.Surface == R; });
  }
  static void GetToplevel(wl_client* Client, wl_resource* Surface, std::uint32_t Id) {
    auto* Self = static_cast<TStubCompositor*>(wl_resource_get_user_data(Surface));
    wl_resource* R = wl_resource_create(Client, &XdgToplevel, wl_resource_get_version(Surface), Id);
    static const TAny Impl[] = {Any(Destroy),   Any(IgnoreO),  Any(IgnoreS),   Any(IgnoreS),   Any(IgnoreOUII),
                                Any(IgnoreOU),  Any(IgnoreOUU), Any(IgnoreII),  Any(IgnoreII),  Any(Ignore),
                                Any(Ignore),    Any(IgnoreO),  Any(Ignore),    Any(Ignore)};
    wl_resource_set_implementation(R, Impl, Self, ToplevelGone);
    Self->FToplevels.push_back({R, Surface});
    // Sent at once, without waiting for the surface's first commit. 0 x 0 leaves the size to the
    // client, which needs a first configure before it may attach a buffer.
    Self->SendConfigure(Self->FToplevels.back(), 0, 0, {});
  }
  static void GetXdgSurface(wl_client* Client, wl_resource* Base, std::uint32_t Id, wl_resource*) {
    wl_resource* R = wl_resource_create(Client, &XdgSurface, wl_resource_get_version(Base), Id);
    static const TAny Impl[] = {Any(Destroy), Any(GetToplevel), Any(NoPopup), Any(IgnoreIIII), Any(IgnoreU)};
    // The shell's user data, this compositor, is passed on, because GetToplevel and ToplevelGone
    // read it from the xdg surface.
    wl_resource_set_implementation(R, Impl, wl_resource_get_user_data(Base), ToplevelGone);
  }
  static void CreatePositioner(wl_client* Client, wl_resource* Base, std::uint32_t Id) {
    wl_resource* R = wl_resource_create(Client, &XdgPositioner, wl_resource_get_version(Base), Id);
    static const TAny Impl[] = {Any(Destroy), Any(IgnoreII), Any(IgnoreIIII), Any(IgnoreU),
                                Any(IgnoreU), Any(IgnoreU),  Any(IgnoreII)};
    wl_resource_set_implementation(R, Impl, nullptr, nullptr);
  }
  static void GetXdgOutput(wl_client* Client, wl_resource* Manager, std::uint32_t Id, wl_resource*) {
    const double Scale = static_cast<TStubCompositor*>(wl_resource_get_user_data(Manager))->FOffer.Scale;
    wl_resource* R = wl_resource_create(Client, &XdgOutput, wl_resource_get_version(Manager), Id);
    static const TAny Impl[] = {Any(Destroy)};
    wl_resource_set_implementation(R, Impl, nullptr, nullptr);
    // The events go by number: 0 the position, 1 the size, 2 done. At a scale of 1.25 the size is
    // 819 x 614, from 819.2 and 614.4.
    wl_resource_post_event(R, 0, 0, 0);
    wl_resource_post_event(R, 1, static_cast<std::int32_t>(std::lround(1024 / Scale)),
                           static_cast<std::int32_t>(std::lround(768 / Scale)));
    wl_resource_post_event(R, 2);
  }
  static void BindXdgOutputManager(wl_client* Client, void* Data, std::uint32_t Version, std::uint32_t Id) {
    wl_resource* R = wl_resource_create(Client, &XdgOutputManager, static_cast<int>(Version), Id);
    static const TAny Impl[] = {Any(Destroy), Any(GetXdgOutput)};
    wl_resource_set_implementation(R, Impl, Data, nullptr);
  }
  static void GetViewport(wl_client* Client, wl_resource* Viewporter_, std::uint32_t Id, wl_resource*) {
    wl_resource* R = wl_resource_create(Client, &Viewport, wl_resource_get_version(Viewporter_), Id);
    // set_source sends fixed-point numbers, which are 32-bit integers in C, so IgnoreIIII fits. As
    // the destination size is dropped, LastShown has the buffer's own size.
    static const TAny Impl[] = {Any(Destroy), Any(IgnoreIIII), Any(IgnoreII)};
    wl_resource_set_implementation(R, Impl, nullptr, nullptr);
  }
  static void BindViewporter(wl_client* Client, void* Data, std::uint32_t Version, std::uint32_t Id) {
    wl_resource* R = wl_resource_create(Client, &Viewporter, static_cast<int>(Version), Id);
    static const TAny Impl[] = {Any(Destroy), Any(GetViewport)};
    wl_resource_set_implementation(R, Impl, Data, nullptr);
  }

  static void BindShell(wl_client* Client, void* Data, std::uint32_t Version, std::uint32_t Id) {
    wl_resource* R = wl_resource_create(Client, &XdgWmBase, static_cast<int>(Version), Id);
    static const TAny Impl[] = {Any(Destroy), Any(CreatePositioner), Any(GetXdgSurface), Any(IgnoreU)};
    wl_resource_set_implementation(R, Impl, Data, nullptr);
  }

  TStubOffer FOffer;
  // A folder of its own, and its path.
  const TScratchDir FScratch{"/tmp/pellimore-wayland-"};
  // Refers into FScratch, so it has to be declared after it.
  const std::string& FDir = FScratch.Path();
  std::map<std::string, std::string> FOldEnv;
  wl_display* FDisplay = nullptr;
  int FTaskFd = -1;
  wl_event_source* FTaskSource = nullptr;
  std::thread FThread;
  // A plain bool is enough: the task that sets it runs in the same thread that reads it.
  bool FStop = false;
  bool FUp = false;
  std::mutex FTasksLock;
  std::vector<std::function<void()>> FTasks;
  TWatch FClientCreated{};
  // One for each client: the buffers it makes are counted and watched.
  std::vector<std::unique_ptr<TWatch>> FClients;
  std::map<std::uint32_t, std::unique_ptr<TSurface>> FSurfaces;
  // The buffers the compositor holds, each as it was committed.
  std::map<wl_resource*, TPicture> FHeld;
  TRecord FRecord;
  std::vector<TToplevel> FToplevels;
  std::uint32_t FSerial = 0;
};

// The numbers are the version and the lengths of the two tables, and have to be changed along with
// them.
inline const wl_interface TStubCompositor::XdgWmBase{"xdg_wm_base", 1, 4, WmBaseRequests, 1, WmBaseEvents};
inline const wl_interface TStubCompositor::XdgPositioner{"xdg_positioner", 1, 7, PositionerRequests, 0, nullptr};
inline const wl_interface TStubCompositor::XdgSurface{"xdg_surface", 1, 5, SurfaceRequests, 1, SurfaceEvents};
inline const wl_interface TStubCompositor::XdgToplevel{"xdg_toplevel", 1, 14, ToplevelRequests, 2, ToplevelEvents};
inline const wl_interface TStubCompositor::XdgPopup{"xdg_popup", 1, 2, PopupRequests, 2, PopupEvents};
inline const wl_interface TStubCompositor::XdgOutputManager{"zxdg_output_manager_v1", 1, 2, XdgOutputManagerRequests,
                                                            0, nullptr};
inline const wl_interface TStubCompositor::XdgOutput{"zxdg_output_v1", 1, 1, XdgOutputRequests, 3, XdgOutputEvents};
inline const wl_interface TStubCompositor::Viewporter{"wp_viewporter", 1, 2, ViewporterRequests, 0, nullptr};
inline const wl_interface TStubCompositor::Viewport{"wp_viewport", 1, 3, ViewportRequests, 0, nullptr};
