// Loaded with LD_PRELOAD by the gamepad case, which has no pad and no /dev/uinput: once the game has started SDL's
// game-controller layer, a pad is attached through SDL's virtual joystick, and its buttons and sticks are set from
// the lines written to the pipe that PELLIMORE_TEST_GAMEPAD names ("button a 1", "axis leftx -30000"). The game
// itself has no such door; it meets this pad as it meets any other.
#include "virtual_pad.h"

#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// What is read from the pipe in one pass over the game's events, and the longest line that can be a command: a
// pipe or file that never ends (/dev/zero) costs each pass no more than this.
constexpr std::size_t ReadPerPass = 4096, LongestLine = 128;
// The longest the game's loop sleeps while the pad is attached, in milliseconds: commands wait at most this long.
constexpr int LongestWait = 5;
// How long a change may wait for SDL to take it in before the next command of that control goes ahead anyway.
constexpr Uint32 TakeInWithin = 1000;
// Bad lines told on standard error before the pad falls silent about them.
constexpr int BadLinesTold = 3;

// A control set and not yet seen so by SDL: the next command for it waits, since SDL reads a virtual pad's state
// once a pass and would miss a press let go in the same pass.
struct TChange {
  bool IsButton;
  int Index, Value;
  Uint32 At;
};

struct TPad {
  int Pipe = -1;
  SDL_JoystickID Instance = -1;
  // Lines read and not yet carried out, the length of the last one so far, and whether the rest of an overlong
  // line is being passed over.
  std::string Pending;
  std::size_t LineLength = 0;
  bool Skipping = false;
  int BadLines = 0;
  std::map<std::string, TChange> Unseen;
} Pad;

template <class TFunction> TFunction Real(const char* Name) {
  return reinterpret_cast<TFunction>(dlsym(RTLD_NEXT, Name));
}

void Tell(const std::string& What) {
  std::string Shown;
  for (const char C : What) Shown += static_cast<unsigned char>(C) < 0x20 || C == 0x7F ? '?' : C;
  std::fprintf(stderr, "test pad: %s\n", Shown.c_str());
}

void Attach() {
  const char* Path = SDL_getenv("PELLIMORE_TEST_GAMEPAD");
  if (!Path || !*Path || Pad.Pipe >= 0) return;
  Pad.Pipe = open(Path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (Pad.Pipe < 0) return Tell(std::string("cannot read ") + Path + ": " + std::strerror(errno));
  const int Index = AttachVirtualPad("virtual pad");
  Pad.Instance = Index < 0 ? -1 : SDL_JoystickGetDeviceInstanceID(Index);
  if (Pad.Instance < 0) {
    Tell(std::string("cannot attach the pad: ") + SDL_GetError());
    close(Pad.Pipe);
    Pad.Pipe = -1;
  }
}

void ReadPipe() {
  if (Pad.Pipe < 0 || Pad.Pending.size() >= ReadPerPass) return;
  char Buffer[ReadPerPass];
  const ssize_t N = read(Pad.Pipe, Buffer, ReadPerPass - Pad.Pending.size());
  if (N == 0) {
    // Every writer is gone: no command comes any more.
    close(Pad.Pipe);
    Pad.Pipe = -1;
    return;
  }
  for (ssize_t I = 0; I < N; ++I) {
    const char C = Buffer[I];
    if (C == '\n') {
      if (!Pad.Skipping) Pad.Pending += C;
      Pad.Skipping = false;
      Pad.LineLength = 0;
    } else if (!Pad.Skipping) {
      Pad.Pending += C;
      if (++Pad.LineLength <= LongestLine) continue;
      // Too long for a command: the rest of it up to its line's end goes unread.
      Pad.Pending.resize(Pad.Pending.size() - Pad.LineLength);
      Pad.Skipping = true;
      if (Pad.BadLines++ < BadLinesTold) Tell("a line too long for a command, skipped");
    }
  }
}

// Whether the control is free for its next command: SDL has seen its last change, or was given long enough.
bool Free(SDL_Joystick* Stick, const std::string& Name) {
  const auto It = Pad.Unseen.find(Name);
  if (It == Pad.Unseen.end()) return true;
  const TChange& C = It->second;
  const int Now = C.IsButton ? SDL_JoystickGetButton(Stick, C.Index) : SDL_JoystickGetAxis(Stick, C.Index);
  if (Now != C.Value && SDL_GetTicks() - C.At <= TakeInWithin) return false;
  Pad.Unseen.erase(It);
  return true;
}

// Carries out the commands that wait, up to the first whose control SDL has not seen change yet.
void Play() {
  if (Pad.Instance < 0 || !SDL_WasInit(SDL_INIT_JOYSTICK)) return;
  // The game opens the pad once it hears of it; until then the commands wait.
  SDL_Joystick* Stick = SDL_JoystickFromInstanceID(Pad.Instance);
  if (!Stick) return;
  std::size_t End;
  while ((End = Pad.Pending.find('\n')) != std::string::npos) {
    const std::string Line = Pad.Pending.substr(0, End);
    char Kind[16] = "", Name[64] = "";
    int Value = 0;
    if (std::sscanf(Line.c_str(), "%15s %63s %d", Kind, Name, &Value) != 3) {
      if (Pad.BadLines++ < BadLinesTold) Tell("not a command: \"" + Line + "\"");
      Pad.Pending.erase(0, End + 1);
      continue;
    }
    if (!Free(Stick, Name)) return;
    Pad.Pending.erase(0, End + 1);
    const bool IsButton = std::strcmp(Kind, "button") == 0;
    const int Index = IsButton ? static_cast<int>(SDL_GameControllerGetButtonFromString(Name))
                               : static_cast<int>(SDL_GameControllerGetAxisFromString(Name));
    const int Set = IsButton ? (Value ? 1 : 0) : Value;
    const int Result = IsButton ? SDL_JoystickSetVirtualButton(Stick, Index, static_cast<Uint8>(Set))
                                : std::strcmp(Kind, "axis") == 0
                                      ? SDL_JoystickSetVirtualAxis(Stick, Index, static_cast<Sint16>(Set))
                                      : -1;
    if (Result != 0) {
      Tell("cannot do \"" + Line + "\"");
      continue;
    }
    Pad.Unseen[Name] = {IsButton, Index, Set, SDL_GetTicks()};
  }
}

}  // namespace

// The game starts the game-controller layer once, when it makes its gamepads: the pad is plugged in then.
extern "C" int SDL_InitSubSystem(Uint32 Flags) {
  static const auto Next = Real<int (*)(Uint32)>("SDL_InitSubSystem");
  const int Result = Next ? Next(Flags) : -1;
  if (Result == 0 && (Flags & SDL_INIT_GAMECONTROLLER)) Attach();
  return Result;
}

// Each pass over the game's events reads the pipe and carries out what it can.
extern "C" int SDL_PollEvent(SDL_Event* Event) {
  static const auto Next = Real<int (*)(SDL_Event*)>("SDL_PollEvent");
  ReadPipe();
  Play();
  return Next ? Next(Event) : 0;
}

// The game sleeps for events until its next tick; a command written meanwhile waits a few milliseconds at most.
extern "C" int SDL_WaitEventTimeout(SDL_Event* Event, int Timeout) {
  static const auto Next = Real<int (*)(SDL_Event*, int)>("SDL_WaitEventTimeout");
  if (Pad.Pipe >= 0 && (Timeout < 0 || Timeout > LongestWait)) Timeout = LongestWait;
  return Next ? Next(Event, Timeout) : 0;
}
