// Ownership and lookup of components, the command line, and the lines the program writes to standard error.
#include "Classes.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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

void Say(std::string_view Text) {
  std::string Line = "pellimore: ";
  for (const char C : Text) {
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte >= 0x20 && Byte != 0x7F) {
      Line += C;
      continue;
    }
    switch (Byte) {
      case '\n': Line += "\\n"; break;
      case '\t': Line += "\\t"; break;
      case '\r': Line += "\\r"; break;
      default: {
        static const char Hex[] = "0123456789abcdef";
        Line += "\\x";
        Line += Hex[Byte >> 4];
        Line += Hex[Byte & 15];
      }
    }
  }
  Line += '\n';
  // One write for the whole line, so that the audio thread's lines and the main thread's never mix.
  std::fwrite(Line.data(), 1, Line.size(), stderr);
  // Without the memory it asked for, the program cannot show its frames or its text, and what it tried next would
  // only fail again, or crash inside a library that trusted an allocation (Xlib's connection, fontconfig): this line
  // is its last, and the exit is at once, since even the libraries' clean-up needs memory.
  if (OutOfMemory(Text)) {
    std::fflush(stderr);
    std::_Exit(1);
  }
}

bool OutOfMemory(std::string_view Text) {
  constexpr std::string_view Reason = "Out of memory";
  return Text.size() >= Reason.size() && Text.substr(Text.size() - Reason.size()) == Reason;
}

void SaySDLError(std::string_view Doing) { Say(std::string(Doing) + ": " + SDL_GetError()); }
