// The floor of the stack for start-up and memory: the least an SDL2 program does to show the game's board in a window
// of the game's size (SDL's video, the window, the stored background decoded and copied once, the first present),
// then a present every 23 ms until it is told to quit. bench/startup.sh times it beside the game.
//   floor_start [INTERVAL]
// With INTERVAL (milliseconds), the first present waits until INTERVAL after SDL's video has started, as the game's
// first frame comes from its timer's first tick, one Interval after the timer starts while the form loads.
#include "Embedded.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int Fail(const char* What) {
  std::fprintf(stderr, "floor_start: %s: %s\n", What, SDL_GetError());
  return 1;
}

void PutLE32(std::vector<std::uint8_t>& To, std::size_t At, std::uint32_t V) {
  for (int I = 0; I < 4; ++I) To[At + I] = std::uint8_t(V >> (8 * I));
}

std::uint32_t LE32(const unsigned char* From) {
  return From[0] | From[1] << 8 | From[2] << 16 | std::uint32_t(From[3]) << 24;
}

// The stored background: a stream name ("TDIB") before a packed DIB with a 40-byte header. SDL reads it as a BMP
// file once a file header stands in front.
SDL_Surface* Background() {
  const unsigned char* Dib = test_bg_dib.Data + 5;
  const std::size_t Size = test_bg_dib.Size - 5;
  const std::uint32_t Bits = Dib[14] | Dib[15] << 8, Used = LE32(Dib + 32);
  const std::uint32_t Entries = Bits <= 8 ? (Used ? Used : 1u << Bits) : 0;
  std::vector<std::uint8_t> File(14 + Size);
  File[0] = 'B';
  File[1] = 'M';
  PutLE32(File, 2, std::uint32_t(File.size()));
  PutLE32(File, 10, 14 + 40 + 4 * Entries);
  std::memcpy(File.data() + 14, Dib, Size);
  return SDL_LoadBMP_RW(SDL_RWFromConstMem(File.data(), int(File.size())), 1);
}

}  // namespace

int main(int Argc, char** Argv) {
  const Uint32 Interval = Argc > 1 ? Uint32(std::atoi(Argv[1])) : 0;
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", "pellimore", 0);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail("SDL_Init");
  const Uint32 Started = SDL_GetTicks();
  SDL_Window* Window = SDL_CreateWindow("pellimore v0.6a", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 320, 0);
  if (!Window) return Fail("SDL_CreateWindow");
  SDL_Surface* Board = Background();
  if (!Board) return Fail("SDL_LoadBMP_RW");
  SDL_Surface* Target = SDL_GetWindowSurface(Window);
  if (!Target) return Fail("SDL_GetWindowSurface");
  while (SDL_GetTicks() - Started < Interval) SDL_Delay(1);
  if (SDL_BlitSurface(Board, nullptr, Target, nullptr) != 0) return Fail("SDL_BlitSurface");
  if (SDL_UpdateWindowSurface(Window) != 0) return Fail("SDL_UpdateWindowSurface");
  // Then frames at the game's pace, each the same copy, until SIGTERM or the close box.
  for (;;) {
    SDL_Event Event;
    if (SDL_WaitEventTimeout(&Event, 23) && Event.type == SDL_QUIT) break;
    Target = SDL_GetWindowSurface(Window);
    if (!Target || SDL_BlitSurface(Board, nullptr, Target, nullptr) != 0 || SDL_UpdateWindowSurface(Window) != 0)
      return Fail("presenting a frame");
  }
  SDL_FreeSurface(Board);
  SDL_DestroyWindow(Window);
  SDL_Quit();
  return 0;
}
