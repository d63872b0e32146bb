// The floor the game is measured against: the least a program on SDL2 does to show a board drawn anew each tick on
// the game's schedule, in the same window, enlarged by the same whole factor, and nothing else.
// Usage: floor [-big] [-fullscreen] [--scale=N] (other words are ignored, as the game ignores them)
//   In a window the board is the client area, 320 x 320 (400 x 400 with -big), the window N times that; in full
//   screen the logical screen is 512 x 384 and the board 321 x 321 at (104, 32) of it. Each tick (23 ms on SDL's
//   millisecond clock, with the game's sleep between: Clock.h) the stored board is copied into the frame
//   (SDL_BlitSurface), one pixel of it changed, and the board's part of the frame enlarged into the window's surface
//   with a plain loop and shown; the bars are black, drawn when the window's size changes. Esc, the close box or
//   SIGTERM end it.
#include "Clock.h"
#include "floor_frame.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr Uint32 Interval = 23;

struct TLayout {
  int LogicalWidth = 320, LogicalHeight = 320;
  SDL_Rect Board{0, 0, 320, 320};
  bool FullScreen = false;
  int Scale = 1;
};

TLayout ReadLayout(int argc, char** argv) {
  TLayout L;
  bool Big = false;
  for (int I = 1; I < argc; ++I) {
    const std::string Word = argv[I];
    if (Word == "-big") Big = true;
    if (Word == "-fullscreen") L.FullScreen = true;
    if (Word.rfind("--scale=", 0) == 0) L.Scale = std::max(1, std::atoi(Word.c_str() + 8));
  }
  if (L.FullScreen) {
    L.LogicalWidth = 512;
    L.LogicalHeight = 384;
    L.Board = {104, 32, 321, 321};
  } else if (Big) {
    L.LogicalWidth = L.LogicalHeight = 400;
    L.Board = {0, 0, 400, 400};
  }
  return L;
}

}  // namespace

int main(int argc, char** argv) {
  const TLayout L = ReadLayout(argc, argv);
  // The window's own surface, as the game asks for it on X11.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "floor: SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* Window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        L.LogicalWidth * L.Scale, L.LogicalHeight * L.Scale,
                                        L.FullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!Window) {
    std::fprintf(stderr, "floor: SDL_CreateWindow: %s\n", SDL_GetError());
    return 1;
  }
  SDL_ShowCursor(SDL_DISABLE);
  SDL_Surface *Board = nullptr, *Frame = nullptr;
  bool Repaint = true, Running = true;
  int Factor = 1, Left = 0, Top = 0;
  // The first picture at once, as the game shows its first as soon as its window is there.
  Uint32 Last = SDL_GetTicks() - Interval;
  int Ticks = 0;
  const auto Handle = [&](const SDL_Event& E) {
    if (E.type == SDL_QUIT || (E.type == SDL_KEYDOWN && E.key.keysym.sym == SDLK_ESCAPE)) Running = false;
    if (E.type == SDL_WINDOWEVENT &&
        (E.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || E.window.event == SDL_WINDOWEVENT_EXPOSED))
      Repaint = true;
  };
  while (Running) {
    SDL_Event E;
    while (SDL_PollEvent(&E)) Handle(E);
    if (SDL_GetTicks() - Last >= Interval) {
      Last = SDL_GetTicks();
      SDL_Surface* Target = SDL_GetWindowSurface(Window);
      if (!Target || Target->format->BytesPerPixel != 4) {
        std::fprintf(stderr, "floor: no 32-bit window surface: %s\n", SDL_GetError());
        return 1;
      }
      if (!Frame) {
        Board = SDL_CreateRGBSurfaceWithFormat(0, L.Board.w, L.Board.h, 32, Target->format->format);
        Frame = SDL_CreateRGBSurfaceWithFormat(0, L.LogicalWidth, L.LogicalHeight, 32, Target->format->format);
        if (!Board || !Frame) return 1;
        SDL_FillRect(Board, nullptr, SDL_MapRGB(Board->format, 40, 120, 40));
        SDL_FillRect(Frame, nullptr, SDL_MapRGB(Frame->format, 0, 0, 0));
      }
      if (Repaint) {
        Factor = std::max(1, std::min(Target->w / L.LogicalWidth, Target->h / L.LogicalHeight));
        Left = (Target->w - L.LogicalWidth * Factor) / 2 + L.Board.x * Factor;
        Top = (Target->h - L.LogicalHeight * Factor) / 2 + L.Board.y * Factor;
        SDL_FillRect(Target, nullptr, SDL_MapRGB(Target->format, 0, 0, 0));
      }
      // The board drawn anew, something on it moved, as on the game's, and enlarged into the window.
      if (!FloorFrame(Board, Frame, L.Board, Target, Left, Top, Factor, Ticks++)) return 1;
      SDL_Rect Shown{Left, Top, L.Board.w * Factor, L.Board.h * Factor};
      if ((Repaint ? SDL_UpdateWindowSurface(Window) : SDL_UpdateWindowSurfaceRects(Window, &Shown, 1)) != 0)
        std::fprintf(stderr, "floor: cannot update the window: %s\n", SDL_GetError());
      Repaint = false;
    }
    const Uint32 Elapsed = SDL_GetTicks() - Last;
    const Uint32 Due = Elapsed >= Interval ? 0 : Interval - Elapsed;
    if (Due > 1) {
      if (SDL_WaitEventTimeout(&E, static_cast<int>(Due - 1))) Handle(E);
    } else if (Due == 1) {
      SleepToNextMillisecond();
    }
  }
  SDL_FreeSurface(Board);
  SDL_FreeSurface(Frame);
  SDL_DestroyWindow(Window);
  SDL_Quit();
  return 0;
}
