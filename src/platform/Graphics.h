// Colours, and fonts for text on surfaces and dialogs: found by family name through fontconfig, opened with SDL_ttf
// at 96 dots per inch, the program's own DejaVu Sans when the system has none.
#pragma once

#include "Classes.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

// An RGB value: red in bits 0-7, green in 8-15, blue in 16-23.
using TColor = std::uint32_t;
constexpr TColor RGB(std::uint8_t R, std::uint8_t G, std::uint8_t B) { return R | (G << 8) | (B << 16); }

struct SDL_Surface;

class TCanvasFont {
public:
  // Raises the canvas error when not even the program's own font can be opened.
  TCanvasFont(const std::string& Name, int Size);
  ~TCanvasFont();
  TCanvasFont(const TCanvasFont&) = delete;
  TCanvasFont& operator=(const TCanvasFont&) = delete;

  bool Is(const std::string& Name, int Size) const { return Name == FName && Size == FSize; }
  // The file fontconfig found, or empty when the program's own font stands in.
  const std::string& File() const { return FFile; }
  // Distance from one line's top to the next.
  int LineSkip() const;
  // Width and height of Text.
  void Extent(const std::string& Text, int& W, int& H);

  // Text as blended glyphs in that colour, owned by the font. The status line repeats a handful of texts: the last
  // few rendered are kept.
  SDL_Surface* Rendered(const std::string& Text, TColor Color);

  // The font file fontconfig offers for a family name; empty when it has none, or when fontconfig fails.
  static std::string FindFile(const std::string& Family);

private:
  void OpenOwnFont();
  void ForgetRendered();
  // Gives up a system font that cannot draw Text for the program's own; false when that one is in use already.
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
  std::string FFile;
  std::unique_ptr<TFace> FFace;
  std::list<TEntry> FRendered;
};
