// Guards in front of xkbcommon and libdecor for the calls SDL 2.26's Wayland driver makes into them, each active only
// for SDL's own calls and only while the running SDL is older than the release that mends what it guards.
#include "Sdl226Guards.h"

#include <SDL.h>

#include <libdecor.h>
#include <xkbcommon/xkbcommon.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>

// How the guards reach SDL's calls: the game's executable defines the libraries' names, and SDL (linked against
// xkbcommon and libdecor, as Debian builds it) binds its calls to the first definition, the executable's. Every other
// caller in the process binds there too, so a guard first asks who called: a call that is not SDL's, or one that an
// SDL mended already makes, goes straight on to the library's own function (the next definition of the name). An SDL
// that loads these libraries with dlopen (SDL's default build) never reaches the guards; the build says which it is.

namespace {

template <class TFunction> TFunction Next(const char* Name) {
  return reinterpret_cast<TFunction>(dlsym(RTLD_NEXT, Name));
}

// Where the loaded SDL begins, as the dynamic linker knows it; null if no SDL is loaded.
void* SdlBase() {
  static void* const Base = [] {
    Dl_info Info{};
    void* Function = dlsym(RTLD_DEFAULT, "SDL_GetVersion");
    return Function && dladdr(Function, &Info) ? Info.dli_fbase : nullptr;
  }();
  return Base;
}

// Where SDL 3 begins under sdl2-compat, which loads it for itself (RTLD_LOCAL): its Wayland driver is the one that
// calls xkbcommon and libdecor there. Null on SDL 2, and until sdl2-compat has loaded it.
void* Sdl3Base() {
  static void* Base = nullptr;
  if (Base || RunningSdl() < Sdl3Underneath) return Base;
  if (void* Library = dlopen("libSDL3.so.0", RTLD_LAZY | RTLD_NOLOAD)) {
    Dl_info Info{};
    void* Function = dlsym(Library, "SDL_GetVersion");
    if (Function && dladdr(Function, &Info)) Base = Info.dli_fbase;
    dlclose(Library);
  }
  return Base;
}

}  // namespace

bool CalledBySdl(const void* ReturnAddress) {
  Dl_info Info{};
  if (!SdlBase() || !dladdr(ReturnAddress, &Info)) return false;
  return Info.dli_fbase == SdlBase() || (Sdl3Base() && Info.dli_fbase == Sdl3Base());
}

namespace {

// Whether a guard acts on this call: SDL's own, on an SDL older than the one that mends it.
bool Guards(const void* ReturnAddress, TSdlVersion Mended) {
  return RunningSdl() < Mended && CalledBySdl(ReturnAddress);
}

bool LibdecorFrames = false;

struct TNeedSearch {
  std::uintptr_t Sdl;
  const char* Library;
  bool Found;
};

int FindNeeded(dl_phdr_info* Object, std::size_t, void* Data) {
  auto* Search = static_cast<TNeedSearch*>(Data);
  const ElfW(Dyn)* Dynamic = nullptr;
  bool HoldsSdl = false;
  for (int I = 0; I < Object->dlpi_phnum; ++I) {
    const ElfW(Phdr)& Segment = Object->dlpi_phdr[I];
    const std::uintptr_t Start = Object->dlpi_addr + Segment.p_vaddr;
    if (Segment.p_type == PT_LOAD && Search->Sdl >= Start && Search->Sdl < Start + Segment.p_memsz) HoldsSdl = true;
    if (Segment.p_type == PT_DYNAMIC) Dynamic = reinterpret_cast<const ElfW(Dyn)*>(Start);
  }
  if (!HoldsSdl) return 0;
  if (!Dynamic) return 1;
  const char* Strings = nullptr;
  for (const ElfW(Dyn)* Entry = Dynamic; Entry->d_tag != DT_NULL; ++Entry)
    if (Entry->d_tag == DT_STRTAB) {
      // The dynamic linker has moved the address to where the object lies on most machines, not on all.
      const std::uintptr_t At = Entry->d_un.d_ptr;
      Strings = reinterpret_cast<const char*>(At < Object->dlpi_addr ? At + Object->dlpi_addr : At);
    }
  if (!Strings) return 1;
  const std::size_t Length = std::strlen(Search->Library);
  for (const ElfW(Dyn)* Entry = Dynamic; Entry->d_tag != DT_NULL; ++Entry)
    if (Entry->d_tag == DT_NEEDED && std::strncmp(Strings + Entry->d_un.d_val, Search->Library, Length) == 0)
      Search->Found = true;
  return 1;
}

}  // namespace

TSdlVersion RunningSdl() {
  static const TSdlVersion Running = [] {
    SDL_version Version;
    SDL_GetVersion(&Version);
    return TSdlVersion{Version.major, Version.minor, Version.patch};
  }();
  return Running;
}

bool SdlNeedsDirectly(const char* Library) {
  TNeedSearch Search{reinterpret_cast<std::uintptr_t>(dlsym(RTLD_DEFAULT, "SDL_GetVersion")), Library, false};
  if (Search.Sdl) dl_iterate_phdr(FindNeeded, &Search);
  return Search.Found;
}

bool LibdecorFramesSdlWindows() { return LibdecorFrames; }

extern "C" {

// Symptom: the game crashed in xkbcommon when a keyboard was plugged in while it ran (a virtual or on-screen keyboard,
// a remote-input tool; sway sends such a keyboard's modifiers before its keymap). SDL updates its xkbcommon state on
// every modifiers event, made or not, and the state comes with the first keymap: SDL handed xkbcommon a null state.
// Serves: SDL 2.26 to 2.30.0; 2.28.5 still crashed there, and SDL checks for the state itself from 2.30.1 on.
// Shown by: e2e.desktops.sway_keyboard_plugged. Goes: once the oldest SDL the game supports is 2.30.1 or newer.
enum xkb_state_component xkb_state_update_mask(struct xkb_state* State, xkb_mod_mask_t DepressedMods,
                                               xkb_mod_mask_t LatchedMods, xkb_mod_mask_t LockedMods,
                                               xkb_layout_index_t DepressedLayout, xkb_layout_index_t LatchedLayout,
                                               xkb_layout_index_t LockedLayout) {
  using TUpdate = enum xkb_state_component (*)(struct xkb_state*, xkb_mod_mask_t, xkb_mod_mask_t, xkb_mod_mask_t,
                                               xkb_layout_index_t, xkb_layout_index_t, xkb_layout_index_t);
  static const TUpdate Update = Next<TUpdate>("xkb_state_update_mask");
  if (!Update || (!State && Guards(__builtin_return_address(0), ModifiersBeforeKeymapMended)))
    return static_cast<enum xkb_state_component>(0);
  return Update(State, DepressedMods, LatchedMods, LockedMods, DepressedLayout, LatchedLayout, LockedLayout);
}

// Symptom: the same keyboard's modifiers event, when it names another layout, has SDL walk the keymap that has not
// come either, a null keymap. Serves: SDL 2.26 to 2.30.0; from 2.30.1 on SDL leaves the event before it walks.
// Shown by: e2e.desktops.sway_keyboard_plugged. Goes: with the guard above.
void xkb_keymap_key_for_each(struct xkb_keymap* Keymap, xkb_keymap_key_iter_t Iter, void* Data) {
  using TForEach = void (*)(struct xkb_keymap*, xkb_keymap_key_iter_t, void*);
  static const TForEach ForEach = Next<TForEach>("xkb_keymap_key_for_each");
  if (!ForEach || (!Keymap && Guards(__builtin_return_address(0), ModifiersBeforeKeymapMended))) return;
  ForEach(Keymap, Iter, Data);
}

// Symptom: a keyboard plugged in with a key held (as virtual keyboards type) crashed the game. Its enter event names
// the keys already down, and SDL looks each of them up: in the keymap that has not come, or under the layout SDL
// numbers ~0 (XKB_GROUP_INVALID) until the first modifiers event names one. xkbcommon 1.5 wraps that layout, as -1,
// to the number of layouts itself on a keymap of one layout (-1 % 1 is 0), and reads past the key's layouts; the
// guard wraps it into the key's layouts first. Serves: every SDL 2 from 2.26 (virtual keyboards' keys are looked up
// by their keysym since 2.26.0; the SDL 2 sources up to the 2.32 line still pass XKB_GROUP_INVALID there), so it is
// active on every SDL 2, and on SDL 3.2 under sdl2-compat (which says 2.32.54), whose driver still crashed there in
// the same case. Shown by: e2e.desktops.sway_keyboard_plugged. Goes: when the oldest SDL supported looks keys up only
// under a layout the keymap has.
int xkb_keymap_key_get_syms_by_level(struct xkb_keymap* Keymap, xkb_keycode_t Key, xkb_layout_index_t Layout,
                                     xkb_level_index_t Level, const xkb_keysym_t** Syms) {
  using TGetSyms = int (*)(struct xkb_keymap*, xkb_keycode_t, xkb_layout_index_t, xkb_level_index_t,
                           const xkb_keysym_t**);
  static const TGetSyms GetSyms = Next<TGetSyms>("xkb_keymap_key_get_syms_by_level");
  const void* Caller = __builtin_return_address(0);
  if (!GetSyms || (!Keymap && Guards(Caller, NoSdl2Mends))) {
    if (Syms) *Syms = nullptr;
    return 0;
  }
  if (Keymap) {
    const xkb_layout_index_t Layouts = xkb_keymap_num_layouts_for_key(Keymap, Key);
    if (Layouts > 0 && Layout >= Layouts && Guards(Caller, NoSdl2Mends))
      Layout = Layout > INT32_MAX ? 0 : Layout % Layouts;
  }
  return GetSyms(Keymap, Key, Layout, Level, Syms);
}

// Symptom: libdecor's title bars carry a minimise button beside the close box, where the game's windows have the
// close box only (libdecor leaves out the maximise button itself for a window that cannot be resized). SDL frames its
// windows through libdecor without a word about minimising, and SDL 2 has no way to be told. Serves: every SDL 2 that
// frames through libdecor (2.0.16 on). Shown by: no case yet; weston_close_box clicks the close box at the title bar's
// right end. Goes: when SDL can be asked for a window without a minimise button. It also notes that libdecor frames
// SDL's windows, for the size limits, which libdecor then asks for in its own terms.
struct libdecor_frame* libdecor_decorate(struct libdecor* Context, struct wl_surface* Surface,
                                         struct libdecor_frame_interface* Interface, void* UserData) {
  using TDecorate = struct libdecor_frame* (*)(struct libdecor*, struct wl_surface*, struct libdecor_frame_interface*,
                                               void*);
  static const TDecorate Decorate = Next<TDecorate>("libdecor_decorate");
  if (!Decorate) return nullptr;
  const void* Caller = __builtin_return_address(0);
  struct libdecor_frame* Frame = Decorate(Context, Surface, Interface, UserData);
  if (Frame && CalledBySdl(Caller)) {
    LibdecorFrames = true;
    if (RunningSdl() < NoSdl2Mends) libdecor_frame_unset_capabilities(Frame, LIBDECOR_ACTION_MINIMIZE);
  }
  return Frame;
}

}  // extern "C"
