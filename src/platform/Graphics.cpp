// Fonts on SDL_ttf and fontconfig, with the DejaVu Sans the program carries for systems without fonts.
#include "Graphics.h"

#include "FallbackFont.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

namespace {

// SDL_ttf is given back at the end of the run. fontconfig is not: other libraries (libdecor's title bars on
// Wayland) may still hold its objects then, and each lookup frees the configuration it made.
struct TFontLibrary {
  ~TFontLibrary() {
    if (TTF_WasInit()) TTF_Quit();
  }
} FontLibrary;

}  // namespace

TCanvasFont::TCanvasFont(const std::string& Name, int Size) : FName(Name), FSize(Size) {
  if (!TTF_WasInit() && TTF_Init() != 0) throw Exception(std::string("Canvas does not allow drawing: ") + TTF_GetError());
  FFile = FindFile(Name);
  if (!FFile.empty()) {
    FFont = TTF_OpenFontDPI(FFile.c_str(), Size, 96, 96);
    // A file fontconfig lists but SDL_ttf cannot read costs the name its own face, not the text.
    if (!FFont) Say("Cannot open the font " + FFile + ": " + TTF_GetError());
  }
  if (!FFont) {
    FFile.clear();
    SDL_RWops* Bytes = SDL_RWFromConstMem(DejaVuSans_ttf.Data, static_cast<int>(DejaVuSans_ttf.Size));
    if (!Bytes) throw Exception(std::string("Canvas does not allow drawing: ") + SDL_GetError());
    FFont = TTF_OpenFontDPIRW(Bytes, 1, Size, 96, 96);
    if (!FFont) throw Exception("Canvas does not allow drawing: no font for \"" + Name + "\": " + TTF_GetError());
  }
}

TCanvasFont::~TCanvasFont() {
  for (auto& Entry : FRendered) SDL_FreeSurface(Entry.Surface);
  if (FFont) TTF_CloseFont(FFont);
}

int TCanvasFont::LineSkip() const { return TTF_FontLineSkip(FFont); }

void TCanvasFont::Extent(const std::string& Text, int& W, int& H) const {
  W = H = 0;
  if (TTF_SizeUTF8(FFont, Text.c_str(), &W, &H) != 0)
    throw Exception(std::string("Canvas does not allow drawing: ") + TTF_GetError());
}

SDL_Surface* TCanvasFont::Rendered(const std::string& Text, TColor Color) {
  for (auto It = FRendered.begin(); It != FRendered.end(); ++It)
    if (It->Text == Text && It->Color == Color) {
      FRendered.splice(FRendered.begin(), FRendered, It);
      return FRendered.front().Surface;
    }
  const SDL_Color C{static_cast<Uint8>(Color & 0xFF), static_cast<Uint8>((Color >> 8) & 0xFF),
                    static_cast<Uint8>((Color >> 16) & 0xFF), 255};
  SDL_Surface* S = TTF_RenderUTF8_Blended(FFont, Text.c_str(), C);
  if (!S) throw Exception(std::string("Canvas does not allow drawing: ") + TTF_GetError());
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

// A configuration of our own for each lookup, released at once: fontconfig's global one is never freed, and a font
// is looked up only when a canvas's name or size changes.
std::string TCanvasFont::FindFile(const std::string& Family) {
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
