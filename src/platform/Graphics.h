// Colours, and fonts for text on surfaces and dialogs: found by family name through the system's font finder
// (FontFinder.h), opened with SDL_ttf at 96 dots per inch, the program's own DejaVu Sans when the system has none.
#pragma once

#include "Classes.h"
#include "FontFinder.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

// An RGB value: red in bits 0-7, green in 8-15, blue in 16-23.
using TColor = std::uint32_t;
constexpr TColor RGB(std::uint8_t R, std::uint8_t G, std::uint8_t B) { return R | (G << 8) | (B << 16); }

struct SDL_Surface;

// How a font takes the finder's answer. Either waits a moment for it from a finder that is ready to answer (on Linux:
// has read fontconfig's configuration), and none from one that is not. A surface's text then draws in the program's
// own font and in the one found from the first text after the answer on; a dialog's text is laid out once, so its
// font waits longer and keeps what it opened with.
enum TFontAnswer { faFollow, faSettle };

class TCanvasFont {
public:
  // Raises the canvas error when not even the program's own font can be opened.
  TCanvasFont(const std::string& Name, int Size, TFontAnswer Answer = faFollow);
  ~TCanvasFont();
  TCanvasFont(const TCanvasFont&) = delete;
  TCanvasFont& operator=(const TCanvasFont&) = delete;

  bool Is(const std::string& Name, int Size) const { return Name == FName && Size == FSize; }
  // The file the system's finder found, or empty when the program's own font stands in.
  const std::string& File() const { return FFile; }
  // Distance from one line's top to the next.
  int LineSkip() const;
  // Width and height of Text.
  void Extent(const std::string& Text, int& W, int& H);

  // Text as blended glyphs in that colour, owned by the font. The status line repeats a handful of texts: the last
  // few rendered are kept.
  SDL_Surface* Rendered(const std::string& Text, TColor Color);

  // The font file the system offers for a family name, waited for; empty when it has none, or when its lookup fails.
  static std::string FindFile(const std::string& Family);

private:
  // Changes to the file the finder found once its answer is in.
  void TakeAnswer();
  void OpenFile(const std::string& File);
  void OpenOwnFont();
  void ForgetRendered();
  // Gives up a system font that cannot draw Text for the program's own; false when that one is in use already, or
  // when the memory has run out (Error is SDL's "Out of memory"), which is no fault of the file's.
  bool GiveUpFile(const std::string& Error);

  // The open SDL_ttf font, whose type stays inside Graphics.cpp: SDL_ttf releases declare it differently.
  struct TFace;
  struct TEntry {
    std::string Text;
    TColor Color;
    SDL_Surface* Surface;
  };
  std::string FName;
  int FSize;
  // The finder's answer is still to come.
  bool FAsking = false;
  std::string FFile;
  std::unique_ptr<TFace> FFace;
  std::list<TEntry> FRendered;
};
