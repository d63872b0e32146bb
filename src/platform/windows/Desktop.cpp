// The desktop on Windows, through Win32 beside SDL: per-monitor DPI awareness and the desktop's whole scale, the
// fixed-size window with a close box only, and a key held now. Windows keeps its desktop for the whole session and
// hands the focus on itself: most of the contract has nothing to do here.
#include "Desktop.h"

#include "Classes.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The most the desktop's scale enlarges a window, as --scale= allows.
constexpr int MostScale = 8;

// The dots per inch at which Windows draws at its own size: a scale of 100 %.
constexpr float PlainDpi = 96.0f;

HWND WindowOf(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
  return Info.info.win.window;
}

}  // namespace

void InstallDesktopHandlers(TVideoStart When) {
  // Windows enlarges the windows of a program that does not say it knows the monitor's scale, blurring every pixel
  // of the picture: SDL says so for the program when its video starts (per monitor, version 2, where Windows has it),
  // and leaves the window's size in pixels, which the game enlarges by a whole factor of its own (DesktopScale). At
  // the lowest priority, so that the user's own setting wins.
  if (When == TVideoStart::BeforeInit) {
    SDL_SetHintWithPriority(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_WINDOWS_DPI_SCALING, "0", SDL_HINT_DEFAULT);
  }
}

std::string CheckDisplayBeforeStart() { return {}; }

// SDL 2 on Windows reads no setting at its video start that would show the game otherwise.
void SetVideoDefaultsBeforeStart() {}

// A Windows window has no class name for the desktop to group it by: the taskbar goes by the executable.
void NameForDesktop(SDL_Window*) {}

void WatchDisplayOf(SDL_Window*) {}

std::string DisplayLoss() { return {}; }

void CheckDisplay() {}

void EndForLostDisplay(const std::string& Why) {
  Say("the display went away (" + Why + ")");
  std::_Exit(1);
}

void AskFixedSize(SDL_Window* Window) {
  if (!Window || (SDL_GetWindowFlags(Window) & (SDL_WINDOW_RESIZABLE | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS)))
    return;
  HWND Handle = WindowOf(Window);
  if (!Handle) return;
  // SDL gives a window of fixed size a minimise button; the game's window has its close box alone, as on Linux.
  const LONG_PTR Style = GetWindowLongPtrW(Handle, GWL_STYLE);
  if (Style == 0) return;
  SetWindowLongPtrW(Handle, GWL_STYLE, Style & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  // The frame is drawn anew for the style; the window keeps its place, size and order.
  SetWindowPos(Handle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void FitToDesktopScale(SDL_Window*, int, int) {}

bool ReleasedByWindowManager(SDL_Window*) { return true; }

void ReturnFocusTo(SDL_Window*) {}

bool KeyDownNow(SDL_Window* Window, std::int32_t Sym) {
  int Key;
  switch (Sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: Key = VK_RETURN; break;
    case SDLK_ESCAPE: Key = VK_ESCAPE; break;
    case SDLK_SPACE: Key = VK_SPACE; break;
    default: return false;
  }
  if (!WindowOf(Window)) return false;
  // The high bit: the key is down at the moment of the call, whichever window has the keyboard.
  return (GetAsyncKeyState(Key) & 0x8000) != 0;
}

// Asked of X servers alone: SDL's renderers on Windows are Direct3D's, which run on what the system gives them.
bool DirectRendering(SDL_Window*) { return false; }

// Windows' Direct3D runs on the GPU, or on Microsoft's own rasteriser where there is none, and its renderer says which.
// Under Wine it draws through the X server's GL, on Mesa's CPU rasteriser where the server has no direct rendering
// (Xvfb: nine tenths of a core for the 320-pixel picture, against a few hundredths through the window surface), which
// the renderer's answer does not tell: the window surface is taken there. Wine is known by its ntdll's own export.
bool RendererMayUseGpu(SDL_Window*) {
  const HMODULE Ntdll = GetModuleHandleW(L"ntdll.dll");
  return !(Ntdll && GetProcAddress(Ntdll, "wine_get_version"));
}

int DesktopScale(SDL_Window*) {
  // The primary monitor's dots per inch, as a program aware of each monitor's scale reads them: 96 at 100 %,
  // 144 at 150 %, 192 at 200 %. Whole factors only, rounded down, as on Linux: a picture of sharp pixels.
  float Dpi = 0;
  if (SDL_GetDisplayDPI(0, nullptr, &Dpi, nullptr) != 0 || !(Dpi >= PlainDpi * 2)) return 1;
  if (Dpi >= PlainDpi * MostScale) return MostScale;
  return std::clamp(static_cast<int>(std::floor(Dpi / PlainDpi)), 1, MostScale);
}
