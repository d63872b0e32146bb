// Ownership and lookup of components, the command line, and the lines the program writes to standard error.
#include "Classes.h"

#include "System.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string_view>

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  while (!FComponents.empty()) {
    TComponent* Last = FComponents.back();
    Last->FOwner = nullptr;
    FComponents.pop_back();
    delete Last;
  }
  if (FOwner) {
    auto& Siblings = FOwner->FComponents;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
  }
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  for (TComponent* C : FComponents)
    if (C->Name == AName) return C;
  return nullptr;
}

void TComponent::NotifyActiveChanged(bool Active) {
  ActiveChanged(Active);
  for (TComponent* C : FComponents) C->NotifyActiveChanged(Active);
}

// ---------------------------------------------------------------------------------------------------------------
// The command line

static std::vector<std::string> CommandLine;

void SetCommandLine(int Argc, const char* const* Argv) { CommandLine.assign(Argv, Argv + Argc); }
int ParamCount() { return CommandLine.empty() ? 0 : static_cast<int>(CommandLine.size()) - 1; }
std::string ParamStr(int Index) {
  return Index >= 0 && Index < static_cast<int>(CommandLine.size()) ? CommandLine[Index] : std::string();
}

// ---------------------------------------------------------------------------------------------------------------
// Standard error

namespace {

// One line on its way to standard error: its bytes escaped into a buffer on the stack, written out whenever it is
// full and at the end, with standard error held by this thread throughout, so that the audio thread's lines and the
// main thread's never mix. It allocates nothing: the line that says the memory has run out must not need any.
class TLine {
public:
  TLine() {
    LockStandardError();
    for (const char C : std::string_view("pellimore: ")) Put(C);
  }
  ~TLine() {
    Put('\n');
    Flush();
    UnlockStandardError();
  }
  TLine(const TLine&) = delete;
  TLine& operator=(const TLine&) = delete;

  void Add(std::string_view Text) {
    for (const char C : Text) {
      const auto Byte = static_cast<unsigned char>(C);
      if (Byte >= 0x20 && Byte != 0x7F) {
        Put(C);
        continue;
      }
      Put('\\');
      switch (Byte) {
        case '\n': Put('n'); break;
        case '\t': Put('t'); break;
        case '\r': Put('r'); break;
        default: {
          static const char Hex[] = "0123456789abcdef";
          Put('x');
          Put(Hex[Byte >> 4]);
          Put(Hex[Byte & 15]);
        }
      }
    }
  }

private:
  void Put(char C) {
    if (FUsed == sizeof FBuffer) Flush();
    FBuffer[FUsed++] = C;
  }
  void Flush() {
    std::fwrite(FBuffer, 1, FUsed, stderr);
    FUsed = 0;
  }

  // Most lines fit, and go out in one write.
  char FBuffer[512];
  std::size_t FUsed = 0;
};

// SDL's reason, without a copy.
const char* SDLReason() {
  const char* Reason = SDL_GetError();
  return Reason ? Reason : "Out of memory";
}

void SayLine(std::initializer_list<std::string_view> Parts) {
  {
    TLine Line;
    for (const std::string_view Part : Parts) Line.Add(Part);
  }
  // Without the memory it asked for, the program cannot show its frames or its text, and what it tried next would
  // only fail again, or crash inside a library that trusted an allocation (Xlib's connection, fontconfig): this line
  // is its last, and the exit is at once, since even the libraries' clean-up needs memory.
  if (OutOfMemory(*(Parts.end() - 1))) {
    std::fflush(stderr);
    std::_Exit(1);
  }
}

}  // namespace

void Say(std::string_view Text) { SayLine({Text}); }

bool OutOfMemory(std::string_view Text) {
  constexpr std::string_view Reason = "Out of memory";
  return Text.size() >= Reason.size() && Text.substr(Text.size() - Reason.size()) == Reason;
}

const char* ReasonOf(const std::exception& E) {
  return dynamic_cast<const std::bad_alloc*>(&E) ? "Out of memory" : E.what();
}

bool RunningSdlFrom(int Major, int Minor, int Patch) {
  SDL_version V;
  SDL_GetVersion(&V);
  if (V.major != Major) return V.major > Major;
  if (V.minor != Minor) return V.minor > Minor;
  return V.patch >= Patch;
}

std::string SDLError() { return SDLReason(); }

void SaySDLError(std::string_view Doing) { SayLine({Doing, ": ", SDLReason()}); }

void KeepRoomForSDLReasons() {
  char Room[256];
  std::memset(Room, ' ', sizeof Room - 1);
  Room[sizeof Room - 1] = 0;
  SDL_SetError("%s", Room);
  // The record and its buffer stay; only the mark that an error was set goes.
  SDL_ClearError();
}
