// Fonts on SDL_ttf and fontconfig, with the DejaVu Sans the program carries for systems without fonts.
#include "Graphics.h"

#include "FallbackFont.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// SDL_ttf is given back at the end of the run. fontconfig is not: other libraries (libdecor's title bars on
// Wayland) may still hold its objects then, and each lookup frees the configuration it made.
struct TFontLibrary {
  ~TFontLibrary() {
    if (TTF_WasInit()) TTF_Quit();
  }
} FontLibrary;

// Font files that opened but could not draw (damaged outlines): said once each, and not opened again this run.
std::set<std::string> Undrawable;

// Whether the failure of fontconfig itself has been said: every later lookup fails the same way.
bool FontconfigFailureSaid = false;

// How long a lookup may take: fontconfig that finds no cache scans every font file, which on a machine with
// thousands of them takes seconds; what it scanned is kept in its cache for the next lookup.
constexpr int LookupLimitMs = 10000;

// A configuration of our own for each lookup, released at once: fontconfig's global one is never freed, and a font
// is looked up only when a canvas's name or size changes.
std::string LookUp(const std::string& Family) {
  std::string File;
  FcConfig* Config = FcInitLoadConfigAndFonts();
  if (!Config) return File;
  FcPattern* Pattern = FcNameParse(reinterpret_cast<const FcChar8*>(Family.c_str()));
  if (Pattern && FcConfigSubstitute(Config, Pattern, FcMatchPattern)) {
    FcDefaultSubstitute(Pattern);
    FcResult Result;
    FcPattern* Match = FcFontMatch(Config, Pattern, &Result);
    FcChar8* Path = nullptr;
    if (Match && FcPatternGetString(Match, FC_FILE, 0, &Path) == FcResultMatch && Path)
      File = reinterpret_cast<const char*>(Path);
    if (Match) FcPatternDestroy(Match);
  }
  if (Pattern) FcPatternDestroy(Pattern);
  FcConfigDestroy(Config);
  return File;
}

// Runs the lookup in a child process and reads its answer, a line. fontconfig trusts its cache files, and one that
// is damaged sends it through wild pointers (SIGSEGV in FcFontMatch); in the child that costs the text its system
// font, not the game its life. Returns false when the child did not answer.
bool LookUpApart(const std::string& Family, std::string& File, std::string& Why) {
  int Pipe[2];
  if (pipe2(Pipe, O_CLOEXEC) != 0) {
    Why = std::string("no pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t Child = fork();
  if (Child < 0) {
    Why = std::string("no process: ") + std::strerror(errno);
    close(Pipe[0]);
    close(Pipe[1]);
    return false;
  }
  if (Child == 0) {
    close(Pipe[0]);
    // A crash here is what a damaged cache does: no core file, and no handler of a sanitizer's or debugger's to
    // report it as the program's own.
    const rlimit NoCore{0, 0};
    setrlimit(RLIMIT_CORE, &NoCore);
    for (const int Signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(Signal, SIG_DFL);
    const std::string Answer = LookUp(Family) + "\n";
    std::size_t Done = 0;
    while (Done < Answer.size()) {
      const ssize_t N = write(Pipe[1], Answer.data() + Done, Answer.size() - Done);
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) _exit(1);
      Done += static_cast<std::size_t>(N);
    }
    _exit(0);
  }
  close(Pipe[1]);
  std::string Answer;
  bool TimedOut = false;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LookupLimitMs);
  for (;;) {
    const auto Left =
        std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now()).count();
    if (Left <= 0) {
      TimedOut = true;
      break;
    }
    pollfd P{Pipe[0], POLLIN, 0};
    const int Ready = poll(&P, 1, static_cast<int>(Left));
    if (Ready < 0 && errno == EINTR) continue;
    if (Ready <= 0) continue;
    char Buffer[512];
    const ssize_t N = read(Pipe[0], Buffer, sizeof Buffer);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Answer.append(Buffer, static_cast<std::size_t>(N));
  }
  close(Pipe[0]);
  if (TimedOut) kill(Child, SIGKILL);
  int Status = 0;
  pid_t Waited;
  while ((Waited = waitpid(Child, &Status, 0)) < 0 && errno == EINTR) {
  }
  if (TimedOut) {
    Why = "no answer in " + std::to_string(LookupLimitMs / 1000) + " s";
    return false;
  }
  // A whole line is a whole answer, even where the child's status cannot be had.
  const bool Whole = !Answer.empty() && Answer.back() == '\n';
  if (Waited == Child && WIFSIGNALED(Status)) {
    Why = std::string("it crashed: ") + strsignal(WTERMSIG(Status));
    return false;
  }
  if (!Whole || (Waited == Child && (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0))) {
    Why = "it gave no answer";
    return false;
  }
  Answer.pop_back();
  File = Answer;
  return true;
}

}  // namespace

struct TCanvasFont::TFace {
  explicit TFace(TTF_Font* Opened) : Font(Opened) {}
  ~TFace() { TTF_CloseFont(Font); }
  TFace(const TFace&) = delete;
  TFace& operator=(const TFace&) = delete;
  TTF_Font* const Font;
};

TCanvasFont::TCanvasFont(const std::string& Name, int Size) : FName(Name), FSize(Size) {
  if (!TTF_WasInit() && TTF_Init() != 0) throw Exception(std::string("Canvas does not allow drawing: ") + TTF_GetError());
  FFile = FindFile(Name);
  if (!FFile.empty() && !Undrawable.count(FFile)) {
    // A file fontconfig lists but SDL_ttf cannot read costs the name its own face, not the text.
    if (TTF_Font* Opened = TTF_OpenFontDPI(FFile.c_str(), Size, 96, 96))
      FFace = std::make_unique<TFace>(Opened);
    else
      Say("Cannot open the font " + FFile + ": " + TTF_GetError());
  }
  if (!FFace) OpenOwnFont();
}

TCanvasFont::~TCanvasFont() {
  ForgetRendered();
}

void TCanvasFont::OpenOwnFont() {
  FFile.clear();
  SDL_RWops* Bytes = SDL_RWFromConstMem(DejaVuSans_ttf.Data, static_cast<int>(DejaVuSans_ttf.Size));
  if (!Bytes) throw Exception(std::string("Canvas does not allow drawing: ") + SDL_GetError());
  TTF_Font* Opened = TTF_OpenFontDPIRW(Bytes, 1, FSize, 96, 96);
  if (!Opened) throw Exception("Canvas does not allow drawing: no font for \"" + FName + "\": " + TTF_GetError());
  FFace = std::make_unique<TFace>(Opened);
}

void TCanvasFont::ForgetRendered() {
  for (auto& Entry : FRendered) SDL_FreeSurface(Entry.Surface);
  FRendered.clear();
}

bool TCanvasFont::GiveUpFile(const std::string& Error) {
  if (FFile.empty()) return false;
  if (Undrawable.insert(FFile).second)
    Say("cannot draw with the font " + FFile + " (" + Error + "); the program's own font stands in");
  ForgetRendered();
  FFace.reset();
  OpenOwnFont();
  return true;
}

int TCanvasFont::LineSkip() const { return TTF_FontLineSkip(FFace->Font); }

void TCanvasFont::Extent(const std::string& Text, int& W, int& H) {
  W = H = 0;
  while (TTF_SizeUTF8(FFace->Font, Text.c_str(), &W, &H) != 0)
    if (!GiveUpFile(TTF_GetError())) throw Exception(std::string("Canvas does not allow drawing: ") + TTF_GetError());
}

SDL_Surface* TCanvasFont::Rendered(const std::string& Text, TColor Color) {
  for (auto It = FRendered.begin(); It != FRendered.end(); ++It)
    if (It->Text == Text && It->Color == Color) {
      FRendered.splice(FRendered.begin(), FRendered, It);
      return FRendered.front().Surface;
    }
  const SDL_Color C{static_cast<Uint8>(Color & 0xFF), static_cast<Uint8>((Color >> 8) & 0xFF),
                    static_cast<Uint8>((Color >> 16) & 0xFF), 255};
  SDL_Surface* S;
  // No text has no pixels in any font: that is no fault of the font's.
  while (!(S = TTF_RenderUTF8_Blended(FFace->Font, Text.c_str(), C)))
    if (Text.empty() || !GiveUpFile(TTF_GetError())) throw Exception(std::string("Canvas does not allow drawing: ") + TTF_GetError());
  if (SDL_SetSurfaceBlendMode(S, SDL_BLENDMODE_BLEND) != 0) {
    const std::string Error = SDL_GetError();
    SDL_FreeSurface(S);
    throw Exception("Canvas does not allow drawing: " + Error);
  }
  FRendered.push_front({Text, Color, S});
  if (FRendered.size() > 16) {
    SDL_FreeSurface(FRendered.back().Surface);
    FRendered.pop_back();
  }
  return S;
}

std::string TCanvasFont::FindFile(const std::string& Family) {
  std::string File, Why;
  if (LookUpApart(Family, File, Why)) return File;
  if (!FontconfigFailureSaid) {
    FontconfigFailureSaid = true;
    Say("fontconfig cannot look up the font \"" + Family + "\" (" + Why + "); the program's own font stands in");
  }
  return "";
}
