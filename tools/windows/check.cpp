// The Windows build's check program: a window, text drawn with SDL_ttf in the font the game carries, and a tone played
// on an opened sound device, so that the libraries built for Windows are seen working before the game runs there.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>

#include "FallbackFont.h"

namespace {

// The window's size and colours; the Wine check looks for them on the screen.
constexpr int WindowWidth = 400;
constexpr int WindowHeight = 120;
constexpr SDL_Color Background = {40, 90, 160, 255};
constexpr SDL_Color TextColour = {255, 255, 255, 255};
// The tone: 440 Hz at a quarter of full scale, on both channels.
constexpr int ToneHz = 440;
constexpr double ToneLevel = 8192;
// The game's status line, whose width in pixels shows that text is measured as on Linux (235 there).
constexpr const char* StatusLine = "best score:0 | hit space to go! F1 for help";

[[noreturn]] void Fail(const std::string& What, const char* Why) {
  std::fprintf(stderr, "sdl_check: %s: %s\n", What.c_str(), Why);
  std::exit(1);
}

void Tell(const std::string& Line) {
  std::printf("%s\n", Line.c_str());
  std::fflush(stdout);
}

std::string Version(const SDL_version& V) {
  return std::to_string(V.major) + "." + std::to_string(V.minor) + "." + std::to_string(V.patch);
}

// The sound device's state: where the tone's phase stands, read and written on SDL's audio thread only.
struct TTone {
  int Rate = 0;
  int Channels = 0;
  long long Frame = 0;
};

void SDLCALL FillTone(void* User, Uint8* Stream, int Length) {
  auto* Tone = static_cast<TTone*>(User);
  auto* Out = reinterpret_cast<Sint16*>(Stream);
  const int Frames = Length / (2 * Tone->Channels);
  for (int F = 0; F < Frames; ++F, ++Tone->Frame) {
    const double Phase = 2.0 * std::numbers::pi * ToneHz * static_cast<double>(Tone->Frame) / Tone->Rate;
    const auto Sample = static_cast<Sint16>(std::lround(ToneLevel * std::sin(Phase)));
    for (int C = 0; C < Tone->Channels; ++C) *Out++ = Sample;
  }
}

// Draws one line of text at (X, Y) of the window's surface.
void DrawLine(SDL_Surface* Target, TTF_Font* Font, const std::string& Text, int X, int Y) {
  SDL_Surface* Line = TTF_RenderUTF8_Blended(Font, Text.c_str(), TextColour);
  if (!Line) Fail("drawing \"" + Text + "\"", TTF_GetError());
  SDL_Rect At = {X, Y, Line->w, Line->h};
  if (SDL_BlitSurface(Line, nullptr, Target, &At) != 0) Fail("copying a line of text to the window", SDL_GetError());
  SDL_FreeSurface(Line);
}

void Draw(SDL_Window* Window, TTF_Font* Font, const std::string (&Lines)[3]) {
  SDL_Surface* Surface = SDL_GetWindowSurface(Window);
  if (!Surface) Fail("getting the window's surface", SDL_GetError());
  if (SDL_FillRect(Surface, nullptr, SDL_MapRGB(Surface->format, Background.r, Background.g, Background.b)) != 0)
    Fail("filling the window", SDL_GetError());
  int Y = 8;
  for (const std::string& Line : Lines) {
    DrawLine(Surface, Font, Line, 8, Y);
    Y += TTF_FontLineSkip(Font) + 4;
  }
  if (SDL_UpdateWindowSurface(Window) != 0) Fail("showing the window's surface", SDL_GetError());
}

}  // namespace

// --seconds=N ends the program after N seconds; without it, the close box or Esc does.
int main(int argc, char* argv[]) {
  Uint32 Seconds = 0;
  for (int I = 1; I < argc; ++I)
    if (std::strncmp(argv[I], "--seconds=", 10) == 0) Seconds = static_cast<Uint32>(std::atoi(argv[I] + 10));

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) Fail("starting SDL", SDL_GetError());
  if (TTF_Init() != 0) Fail("starting SDL_ttf", TTF_GetError());
  SDL_version Linked;
  SDL_GetVersion(&Linked);
  int FtMajor = 0, FtMinor = 0, FtPatch = 0;
  TTF_GetFreeTypeVersion(&FtMajor, &FtMinor, &FtPatch);
  const std::string Libraries = "SDL " + Version(Linked) + ", SDL_ttf " + Version(*TTF_Linked_Version()) +
                                ", FreeType " + std::to_string(FtMajor) + "." + std::to_string(FtMinor) + "." +
                                std::to_string(FtPatch);
  Tell("libraries: " + Libraries + " (" + SDL_GetRevision() + ")");
  Tell(std::string("video driver: ") + SDL_GetCurrentVideoDriver());

  // The font at the size and resolution the game asks for.
  SDL_RWops* Bytes = SDL_RWFromConstMem(DejaVuSans_ttf.Data, static_cast<int>(DejaVuSans_ttf.Size));
  if (!Bytes) Fail("reading the built-in font", SDL_GetError());
  TTF_Font* Font = TTF_OpenFontDPIRW(Bytes, 1, 8, 96, 96);
  if (!Font) Fail("opening the built-in font", TTF_GetError());
  int Width = 0, Height = 0;
  if (TTF_SizeUTF8(Font, StatusLine, &Width, &Height) != 0) Fail("measuring the status line", TTF_GetError());
  Tell("status line: " + std::to_string(Width) + " x " + std::to_string(Height) + " px");

  TTone Tone;
  SDL_AudioSpec Want{}, Have{};
  Want.freq = 44100;
  Want.format = AUDIO_S16SYS;
  Want.channels = 2;
  Want.samples = 512;
  Want.callback = FillTone;
  Want.userdata = &Tone;
  const SDL_AudioDeviceID Device = SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, 0);
  if (Device == 0) Fail("opening the sound device", SDL_GetError());
  Tone.Rate = Have.freq;
  Tone.Channels = Have.channels;
  const std::string Sound = std::string("sound: ") + SDL_GetCurrentAudioDriver() + ", " + std::to_string(Have.freq) +
                            " Hz, " + std::to_string(Have.channels) + " channels, " + std::to_string(Have.samples) +
                            " frames a buffer";
  Tell(Sound);

  SDL_Window* Window = SDL_CreateWindow("pellimore check", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WindowWidth,
                                        WindowHeight, 0);
  if (!Window) Fail("creating the window", SDL_GetError());
  const std::string Lines[3] = {StatusLine, Libraries, Sound};
  Draw(Window, Font, Lines);
  SDL_PauseAudioDevice(Device, 0);
  Tell("ready");

  const Uint32 Start = SDL_GetTicks();
  for (bool Running = true; Running;) {
    SDL_Event Event;
    if (SDL_WaitEventTimeout(&Event, 50)) {
      if (Event.type == SDL_QUIT) Running = false;
      if (Event.type == SDL_KEYDOWN && Event.key.keysym.sym == SDLK_ESCAPE) Running = false;
      if (Event.type == SDL_WINDOWEVENT && Event.window.event == SDL_WINDOWEVENT_EXPOSED) Draw(Window, Font, Lines);
    }
    if (Seconds > 0 && SDL_GetTicks() - Start >= Seconds * 1000) Running = false;
  }

  SDL_CloseAudioDevice(Device);
  SDL_DestroyWindow(Window);
  TTF_CloseFont(Font);
  TTF_Quit();
  SDL_Quit();
  Tell("done");
  return 0;
}
