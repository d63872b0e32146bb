// The guards in front of the libraries SDL 2.26 calls, as the rest of the Linux corner and its tests see them.
#pragma once

// A release of SDL, compared part by part (SDL_VERSIONNUM's single number breaks once a minor passes 9).
struct TSdlVersion {
  int Major, Minor, Patch;
};
constexpr bool operator<(TSdlVersion A, TSdlVersion B) {
  if (A.Major != B.Major) return A.Major < B.Major;
  if (A.Minor != B.Minor) return A.Minor < B.Minor;
  return A.Patch < B.Patch;
}

// The first SDL that does itself what a guard adds; where no SDL 2 release does, the guard serves every SDL 2 (SDL 3's
// own releases start at 3.0.0; sdl2-compat says 2.32.50 and up, and leaves these libraries to SDL 3).
constexpr TSdlVersion NoSdl2Mends{3, 0, 0};
// sdl2-compat's first release: from it on, the SDL 2 that answers is SDL 3 underneath, with SDL 3's ways.
constexpr TSdlVersion Sdl3Underneath{2, 32, 50};
// The keyboard's modifiers before its keymap: SDL checks for the state itself from 2.30.1 on.
constexpr TSdlVersion ModifiersBeforeKeymapMended{2, 30, 1};

// The SDL running in this process (SDL_GetVersion, not the headers the game was built against).
TSdlVersion RunningSdl();

// Whether the code at ReturnAddress (a guard's caller) lies in the loaded SDL library, or in SDL 3 under sdl2-compat.
bool CalledBySdl(const void* ReturnAddress);

// Whether the SDL library loaded in this process names Library (the start of a soname: "libxkbcommon.so") among its
// own direct dependencies. Only then do SDL's calls into that library reach the guards: an SDL that loads it with
// dlopen looks its functions up in the library itself.
bool SdlNeedsDirectly(const char* Library);

// Whether SDL frames its windows through libdecor, which then asks the compositor for the size limits itself.
bool LibdecorFramesSdlWindows();
