// A probe of the start, loaded with LD_PRELOAD into the game or its floor: it stamps the steps of the start as SDL,
// SDL_ttf and the C library see them, so that bench/start_steps.sh can say where the time to the first picture goes
// without a change to the program. Writes "microseconds step begin|end" lines to the file named by
// PELLIMORE_TRACE_LOG (wall clock, as harness/frame_probe.cpp stamps frames), until the first picture that is not
// all black; nothing after it.
#include "probe.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool Done = false;

int LogFile() {
  static const int File = Probe::OpenLog("PELLIMORE_TRACE_LOG");
  return File;
}

void Stamp(const char* Step, const char* Edge) {
  if (Done || LogFile() < 0) return;
  char Line[96];
  const int N = std::snprintf(Line, sizeof Line, "%lld %s %s\n", Probe::NowMicroseconds(), Step, Edge);
  if (N > 0 && write(LogFile(), Line, static_cast<size_t>(N)) != N) std::perror("start trace");
}

// Stamps the call's begin and end under a name.
struct TSpan {
  explicit TSpan(const char* Step) : FStep(Step) { Stamp(FStep, "begin"); }
  ~TSpan() { Stamp(FStep, "end"); }
  const char* FStep;
};

template <class F> F Real(const char* Name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, Name)); }

void Presented(SDL_Window* Window) {
  if (Done || !Probe::Drawn(Window)) return;
  Stamp("picture", "end");
  Done = true;
}

const char* SubsystemName(Uint32 Flags) {
  if (Flags & SDL_INIT_AUDIO) return "audio";
  if (Flags & (SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK)) return "pads";
  if (Flags & SDL_INIT_VIDEO) return "video";
  return "subsystem";
}

__attribute__((constructor)) void Loaded() { Stamp("loaded", "end"); }

}  // namespace

extern "C" {

pid_t fork() {
  static const auto F = Real<pid_t (*)()>("fork");
  const pid_t Pid = F();
  if (Pid != 0) Stamp("fork", "end");
  return Pid;
}

int SDL_Init(Uint32 Flags) {
  static const auto F = Real<int (*)(Uint32)>("SDL_Init");
  TSpan S("video");
  return F(Flags);
}

int SDL_InitSubSystem(Uint32 Flags) {
  static const auto F = Real<int (*)(Uint32)>("SDL_InitSubSystem");
  TSpan S(SubsystemName(Flags));
  return F(Flags);
}

SDL_AudioDeviceID SDL_OpenAudioDevice(const char* Device, int Capture, const SDL_AudioSpec* Want,
                                      SDL_AudioSpec* Have, int Changes) {
  static const auto F =
      Real<SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int)>("SDL_OpenAudioDevice");
  TSpan S("audio");
  return F(Device, Capture, Want, Have, Changes);
}

SDL_Surface* SDL_LoadBMP_RW(SDL_RWops* From, int Free) {
  static const auto F = Real<SDL_Surface* (*)(SDL_RWops*, int)>("SDL_LoadBMP_RW");
  TSpan S("pictures");
  return F(From, Free);
}

// The window's own surface, made at its first asking (a shared-memory image on X11).
SDL_Surface* SDL_GetWindowSurface(SDL_Window* Window) {
  static const auto F = Real<SDL_Surface* (*)(SDL_Window*)>("SDL_GetWindowSurface");
  TSpan S("windowsurface");
  return F(Window);
}

SDL_Window* SDL_CreateWindow(const char* Title, int X, int Y, int W, int H, Uint32 Flags) {
  static const auto F = Real<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>("SDL_CreateWindow");
  TSpan S("window");
  return F(Title, X, Y, W, H, Flags);
}

void SDL_ShowWindow(SDL_Window* Window) {
  static const auto F = Real<void (*)(SDL_Window*)>("SDL_ShowWindow");
  TSpan S("window");
  F(Window);
}

int SDL_WaitEventTimeout(SDL_Event* Event, int Timeout) {
  static const auto F = Real<int (*)(SDL_Event*, int)>("SDL_WaitEventTimeout");
  TSpan S("wait");
  return F(Event, Timeout);
}

int clock_nanosleep(clockid_t Clock, int Flags, const timespec* Until, timespec* Left) {
  static const auto F = Real<int (*)(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
  TSpan S("wait");
  return F(Clock, Flags, Until, Left);
}

void SDL_Delay(Uint32 Ms) {
  static const auto F = Real<void (*)(Uint32)>("SDL_Delay");
  TSpan S("wait");
  F(Ms);
}

int TTF_Init() {
  static const auto F = Real<int (*)()>("TTF_Init");
  TSpan S("fontlib");
  return F();
}

// The font's answer waited for lies between the library's start and the face's opening.
void* TTF_OpenFontDPI(const char* File, int Size, unsigned H, unsigned V) {
  static const auto F = Real<void* (*)(const char*, int, unsigned, unsigned)>("TTF_OpenFontDPI");
  TSpan S("fontopen");
  return F(File, Size, H, V);
}

void* TTF_OpenFontDPIRW(SDL_RWops* From, int Free, int Size, unsigned H, unsigned V) {
  static const auto F = Real<void* (*)(SDL_RWops*, int, int, unsigned, unsigned)>("TTF_OpenFontDPIRW");
  TSpan S("fontopen");
  return F(From, Free, Size, H, V);
}

SDL_Surface* SDL_ConvertSurface(SDL_Surface* From, const SDL_PixelFormat* Format, Uint32 Flags) {
  static const auto F = Real<SDL_Surface* (*)(SDL_Surface*, const SDL_PixelFormat*, Uint32)>("SDL_ConvertSurface");
  TSpan S("convert");
  return F(From, Format, Flags);
}

SDL_Surface* SDL_ConvertSurfaceFormat(SDL_Surface* From, Uint32 Format, Uint32 Flags) {
  static const auto F = Real<SDL_Surface* (*)(SDL_Surface*, Uint32, Uint32)>("SDL_ConvertSurfaceFormat");
  TSpan S("convert");
  return F(From, Format, Flags);
}

SDL_Surface* TTF_RenderUTF8_Blended(void* Font, const char* Text, SDL_Color Color) {
  static const auto F = Real<SDL_Surface* (*)(void*, const char*, SDL_Color)>("TTF_RenderUTF8_Blended");
  TSpan S("text");
  return F(Font, Text, Color);
}

// A connection of the program's own besides SDL's (the desktop's scale is read on one).
Display* XOpenDisplay(const char* Name) {
  static const auto F = Real<Display* (*)(const char*)>("XOpenDisplay");
  TSpan S("xconnect");
  return F(Name);
}

int XCloseDisplay(Display* Connection) {
  static const auto F = Real<int (*)(Display*)>("XCloseDisplay");
  TSpan S("xconnect");
  return F(Connection);
}

// Every round trip to the X server through Xlib waits here.
int _XReply(Display* Connection, void* Reply, int Extra, int Discard) {
  static const auto F = Real<int (*)(Display*, void*, int, int)>("_XReply");
  TSpan S("xreply");
  return F(Connection, Reply, Extra, Discard);
}

void SDL_SetWindowIcon(SDL_Window* Window, SDL_Surface* Icon) {
  static const auto F = Real<void (*)(SDL_Window*, SDL_Surface*)>("SDL_SetWindowIcon");
  TSpan S("icon");
  F(Window, Icon);
}

SDL_bool SDL_GetWindowWMInfo(SDL_Window* Window, SDL_SysWMinfo* Info) {
  static const auto F = Real<SDL_bool (*)(SDL_Window*, SDL_SysWMinfo*)>("SDL_GetWindowWMInfo");
  TSpan S("wminfo");
  return F(Window, Info);
}

int SDL_UpdateWindowSurface(SDL_Window* Window) {
  static const auto F = Real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  Stamp("present", "begin");
  const int Result = F(Window);
  Presented(Window);
  return Result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* Window, const SDL_Rect* Rects, int Count) {
  static const auto F = Real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  Stamp("present", "begin");
  const int Result = F(Window, Rects, Count);
  Presented(Window);
  return Result;
}
}
