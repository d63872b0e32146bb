// Fonts on SDL_ttf, found by the system's font finder, with the DejaVu Sans the program carries for systems without
// fonts.
#include "Graphics.h"

#include "FallbackFont.h"
#include "FontFinder.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <set>

namespace {

// SDL_ttf is given back at the end of the run.
struct TFontLibrary {
  ~TFontLibrary() {
    if (TTF_WasInit()) TTF_Quit();
  }
} FontLibrary;

// Font files that opened but could not draw (damaged outlines): said once each, and not opened again this run.
std::set<std::string> Undrawable;

// How long a font waits for its answer from a finder that is ready, where a lookup takes a millisecond or two: a
// surface's text briefly, so that its first picture has the face the system offers rather than the program's own for
// a frame; a dialog's, which keeps what it opens with, longer.
constexpr int FollowLimitMs = 50;
constexpr int SettleLimitMs = 500;

}  // namespace

struct TCanvasFont::TFace {
  explicit TFace(TTF_Font* Opened) : Font(Opened) {}
  ~TFace() { TTF_CloseFont(Font); }
  TFace(const TFace&) = delete;
  TFace& operator=(const TFace&) = delete;
  TTF_Font* const Font;
};

TCanvasFont::TCanvasFont(const std::string& Name, int Size, TFontAnswer Answer) : FName(Name), FSize(Size) {
  if (!TTF_WasInit() && TTF_Init() != 0) throw Exception(std::string("Canvas does not allow drawing: ") + SDLError());
  std::string File;
  const bool Known = LookUpFontFile(Name, Answer == faSettle ? SettleLimitMs : FollowLimitMs, File);
  // A dialog keeps the program's own font where the answer is late; a surface's text changes to the one found.
  FAsking = !Known && Answer == faFollow;
  OpenFile(File);
}

void TCanvasFont::OpenFile(const std::string& File) {
  if (!File.empty() && !Undrawable.count(File)) {
    // A file the system lists but SDL_ttf cannot read costs the name its own face, not the text.
    if (TTF_Font* Opened = TTF_OpenFontDPI(File.c_str(), FSize, 96, 96)) {
      FFace = std::make_unique<TFace>(Opened);
      FFile = File;
    } else {
      Say("Cannot open the font " + File + ": " + SDLError());
    }
  }
  if (!FFace) OpenOwnFont();
}

void TCanvasFont::TakeAnswer() {
  if (!FAsking) return;
  std::string File;
  if (!FontFileAnswered(FName, File)) return;
  FAsking = false;
  if (File.empty() || Undrawable.count(File)) return;
  TTF_Font* Found = TTF_OpenFontDPI(File.c_str(), FSize, 96, 96);
  if (!Found) {
    Say("Cannot open the font " + File + ": " + SDLError());
    return;
  }
  ForgetRendered();
  FFace = std::make_unique<TFace>(Found);
  FFile = File;
}

std::string TCanvasFont::FindFile(const std::string& Family) { return FontFileOf(Family); }

TCanvasFont::~TCanvasFont() {
  ForgetRendered();
}

void TCanvasFont::OpenOwnFont() {
  FFile.clear();
  SDL_RWops* Bytes = SDL_RWFromConstMem(DejaVuSans_ttf.Data, static_cast<int>(DejaVuSans_ttf.Size));
  if (!Bytes) throw Exception(std::string("Canvas does not allow drawing: ") + SDLError());
  TTF_Font* Opened = TTF_OpenFontDPIRW(Bytes, 1, FSize, 96, 96);
  if (!Opened) throw Exception("Canvas does not allow drawing: no font for \"" + FName + "\": " + SDLError());
  FFace = std::make_unique<TFace>(Opened);
}

void TCanvasFont::ForgetRendered() {
  for (auto& Entry : FRendered) SDL_FreeSurface(Entry.Surface);
  FRendered.clear();
}

bool TCanvasFont::GiveUpFile(const std::string& Error) {
  if (FFile.empty() || OutOfMemory(Error)) return false;
  if (Undrawable.insert(FFile).second)
    Say("cannot draw with the font " + FFile + " (" + Error + "); the program's own font stands in");
  ForgetRendered();
  FFace.reset();
  OpenOwnFont();
  return true;
}

int TCanvasFont::LineSkip() const { return TTF_FontLineSkip(FFace->Font); }

void TCanvasFont::Extent(const std::string& Text, int& W, int& H) {
  TakeAnswer();
  W = H = 0;
  while (TTF_SizeUTF8(FFace->Font, Text.c_str(), &W, &H) != 0)
    if (!GiveUpFile(SDLError())) throw Exception(std::string("Canvas does not allow drawing: ") + SDLError());
}

SDL_Surface* TCanvasFont::Rendered(const std::string& Text, TColor Color) {
  TakeAnswer();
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
    if (Text.empty() || !GiveUpFile(SDLError()))
      throw Exception(std::string("Canvas does not allow drawing: ") + SDLError());
  if (SDL_SetSurfaceBlendMode(S, SDL_BLENDMODE_BLEND) != 0) {
    const std::string Error = SDLError();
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
