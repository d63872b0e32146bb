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

// Starts the font finder: a process of the program's own that looks fonts up through fontconfig for the rest of the
// run, so that a lookup neither holds up the game nor forks a process that runs threads. The entry starts it first
// thing, while the program has one thread; it ends with the program, however that ends. Where it was never started
// (the platform without the entry), each lookup runs in a child of its own and is waited for.
void StartFontFinder();
// Ends the font finder and forgets its answers; lookups then run as where it was never started.
void StopFontFinder();

// How a font takes the finder's answer. Either waits a moment for it from a finder that has read fontconfig's
// configuration, and none from one that has not. A surface's text then draws in the program's own font and in the
// one found from the first text after the answer on; a dialog's text is laid out once, so its font waits longer
// and keeps what it opened with.
enum TFontAnswer { faFollow, faSettle };

class TCanvasFont {
public:
  // Raises the canvas error when not even the program's own font can be opened.
  TCanvasFont(const std::string& Name, int Size, TFontAnswer Answer = faFollow);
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

  // The font file fontconfig offers for a family name, waited for; empty when it has none, or when fontconfig fails.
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
