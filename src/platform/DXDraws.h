// The drawing control with its surface and text canvas, and the picture list prepared for that surface.
#pragma once

#include "Forms.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct SDL_Surface;
struct SDL_Palette;
class TDIB;
class TCanvasFont;
struct TChannelTables;

enum TDXDrawOption {
  doFullScreen, doNoWindowChange, doAllowReboot, doWaitVBlank, doAllowPalette256, doSystemMemory, doStretch,
  doCenter, doFlip, do3D, doDirectX7Mode, doRetainedMode, doHardware, doSelectDriver, doZBuffer
};
using TDXDrawOptions = std::set<TDXDrawOption>;

enum TBrushStyle { bsSolid, bsClear };

struct TRect {
  int Left, Top, Right, Bottom;
};
constexpr TRect Bounds(int Left, int Top, int Width, int Height) { return {Left, Top, Left + Width, Top + Height}; }

class TDirectDrawSurface;

// Text output on a surface. Its settings last as long as the surface object.
class TDirectDrawSurfaceCanvas {
public:
  explicit TDirectDrawSurfaceCanvas(TDirectDrawSurface& Surface);
  ~TDirectDrawSurfaceCanvas();

  struct TFont {
    std::string Name = "MS Sans Serif";
    int Size = 8;
    TColor Color = 0;
  } Font;
  struct TBrush {
    TBrushStyle Style = bsSolid;
    TColor Color = 0xFFFFFF;
  } Brush;

  // Draws Text with its top-left corner at (X, Y), cut at the surface's edges; raises the canvas error
  // when no font can be had.
  void TextOut(int X, int Y, const std::string& Text);
  // Width and height of Text in the current font.
  void TextExtent(const std::string& Text, int& W, int& H);
  // Gives the canvas back after drawing.
  void Release() {}

private:
  TCanvasFont& CurrentFont();
  TDirectDrawSurface& FSurface;
  std::unique_ptr<TCanvasFont> FFont;
};

// An off-screen picture in system memory, in the pixel format of the display it is shown on.
class TDirectDrawSurface {
public:
  TDirectDrawSurface(int Width, int Height, int BitCount);
  explicit TDirectDrawSurface(SDL_Surface* Adopted);
  ~TDirectDrawSurface();
  TDirectDrawSurface(const TDirectDrawSurface&) = delete;
  TDirectDrawSurface& operator=(const TDirectDrawSurface&) = delete;

  int Width() const;
  int Height() const;
  int BitCount() const;
  bool PaletteIndexed() const;
  SDL_Surface* Handle() const { return FSurface; }

  // Plain fill with a raw pixel value; clipped; only the bits that the format holds count.
  void Fill(std::uint32_t DevColor);
  void FillRect(const TRect& Rect, std::uint32_t DevColor);
  // Lowers red, green and blue of every pixel by those of an RGB value, stopping at 0.
  void FillRectSub(const TRect& Rect, TColor Color);
  // The raw pixel value of the colour nearest to an RGB value that the surface can show.
  std::uint32_t ColorMatch(TColor Color) const;
  // A copy of Picture in this surface's format, every colour the nearest one this surface can show.
  std::unique_ptr<TDirectDrawSurface> Converted(SDL_Surface* Picture) const;
  // Picture made ready to be drawn here: Converted, except a palette picture of more pixels than this surface where
  // this surface shows every colour exactly, which is drawn from its own pixels (shared, not copied): a draw shows
  // at most this surface's worth of it, and a copy would hold four bytes for each of its pixels (the background's
  // 860 x 860 are 2.9 MB at 32 bits against 0.7 MB at 8) to save a palette lookup for the few drawn a frame.
  std::unique_ptr<TDirectDrawSurface> Prepared(SDL_Surface* Picture) const;
  // Copies Source with its top-left pixel at (X, Y), clipped; skips pixels equal to the source's key when Transparent.
  void Draw(int X, int Y, const TDirectDrawSurface& Source, bool Transparent);
  void SetTransparentColor(std::uint32_t DevColor);

  // Reading pixels back, as raw values and as RGB values.
  std::uint32_t Pixel(int X, int Y) const;
  TColor PixelRGB(int X, int Y) const;

  TDirectDrawSurfaceCanvas& Canvas() { return *FCanvas; }

  // Fills and draws never raise: the last one that failed leaves its reason here.
  const std::string& LastError() const { return FLastError; }

private:
  // Whether every RGB value has a pixel value of its own here (no palette, eight bits a channel).
  bool Exact() const;
  void Adopt();
  void Failed(const char* What);
  void CopyOpaque(int X, int Y, SDL_Surface* Source);
  bool CopyPaletted(int X, int Y, SDL_Surface* Source);
  std::string FLastError;
  // The pixel value here of each entry of the palette drawn last (CopyPaletted), and which palette and version of it
  // the values are of.
  std::uint32_t FPaletteMap[256]{};
  const SDL_Palette* FMappedPalette = nullptr;
  std::uint32_t FMappedVersion = 0;
  SDL_Surface* FSurface;
  // Null on palette surfaces.
  std::unique_ptr<TChannelTables> FChannels;
  std::unique_ptr<TDirectDrawSurfaceCanvas> FCanvas;
};

struct TDXDrawDisplay {
  int Width = 640, Height = 480, BitCount = 8;
  bool FixedSize = false, FixedBitCount = true, FixedRatio = true;
};

class TDXDraw;

// Something that prepares itself for a drawing control's surface (the picture lists).
class TDXDrawNotify {
public:
  virtual ~TDXDrawNotify() = default;
  virtual void SurfaceInitialized(TDXDraw& Sender) = 0;
  virtual void SurfaceFinalized(TDXDraw& Sender) = 0;
};

// Holds the openings of the sound devices (TDXSound::Initialize at the start of play) until the main form has shown
// its first frame, and does them in the idle processing just after it: the first picture then waits for no sound
// server, and nothing sounds before play has started. The entry asks for it before it creates the main form.
void OpenSoundAfterFirstFrame();

struct TDXDrawDefinition {
  std::string Name;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool AutoInitialize = false;
  bool AutoSize = true;
  std::string Color;
  TCursor Cursor = crDefault;
  TDXDrawDisplay Display;
  TDXDrawOptions Options;
  int SurfaceHeight = 0, SurfaceWidth = 0;
  int TabOrder = 0;
  std::string OnInitialize;
};

class TDXDraw : public TControl {
public:
  explicit TDXDraw(TComponent* AOwner);
  ~TDXDraw() override;
  void ReadDefinition(const TDXDrawDefinition& D);

  TDXDrawOptions Options;
  TDXDrawDisplay Display;
  bool AutoInitialize = false;
  bool AutoSize = true;
  std::string Color;
  TCursor Cursor = crDefault;
  int TabOrder = 0;
  int SurfaceWidth = 0, SurfaceHeight = 0;
  TNotifyEvent OnInitialize;

  // Creates the surface (and in full screen takes the display); raises OnInitialize, then prepares the pictures.
  void Initialize();
  void Finalize();
  bool Initialized() const { return FInitialized; }
  TDirectDrawSurface* Surface() const { return FSurface.get(); }
  // Shows the surface on the form at the control's present place.
  void Flip();

  void FormShown() override;
  void Repaint() override;

  void RegisterNotify(TDXDrawNotify* N);
  void UnregisterNotify(TDXDrawNotify* N);

protected:
  void Resized() override;

private:
  std::unique_ptr<TDirectDrawSurface> FSurface;
  bool FInitialized = false;
  bool FInitializeTried = false;
  std::vector<TDXDrawNotify*> FNotifies;
};

struct TPictureItemDefinition {
  std::string Name;
  // The picture's stored value: the length of its graphic class name, the name, then the class's data.
  TBytes Picture;
  int PatternHeight = 0, PatternWidth = 0;
  int SkipHeight = 0, SkipWidth = 0;
  bool SystemMemory = false;
  bool Transparent = true;
  TColor TransparentColor = 0;
};

struct TDXImageListDefinition {
  std::string Name;
  std::string DXDraw;
  std::vector<TPictureItemDefinition> Items;
  int Left = 0, Top = 0;
};

class TPictureCollectionItem {
public:
  explicit TPictureCollectionItem(const TPictureItemDefinition& D);
  ~TPictureCollectionItem();

  std::string Name;
  int PatternHeight = 0, PatternWidth = 0, SkipHeight = 0, SkipWidth = 0;
  bool SystemMemory = false;
  bool Transparent = true;
  TColor TransparentColor = 0;
  // The picture as read; null when the stored value held none.
  const TDIB* Picture() const { return FPicture.get(); }

  int Width() const;
  int Height() const;
  int PatternCount() const;
  bool Initialized() const { return FSurface != nullptr; }
  // Makes the drawable surface in the format of the target and keys it with the transparent colour.
  void Restore(const TDirectDrawSurface& Format);
  void Finalize();
  void Draw(TDirectDrawSurface& Dest, int X, int Y, int PatternIndex);

private:
  std::unique_ptr<TDIB> FPicture;
  std::unique_ptr<TDirectDrawSurface> FSurface;
};

class TDXImageList : public TComponent, public TDXDrawNotify {
public:
  explicit TDXImageList(TComponent* AOwner);
  ~TDXImageList() override;
  void ReadDefinition(const TDXImageListDefinition& D);
  void Loaded() override;

  TDXDraw* DXDraw = nullptr;
  int Left = 0, Top = 0;
  struct TPictureCollection {
    std::vector<std::unique_ptr<TPictureCollectionItem>> List;
    TPictureCollectionItem& operator[](int Index) { return *List.at(Index); }
    int Count() const { return static_cast<int>(List.size()); }
  } Items;

  void SurfaceInitialized(TDXDraw& Sender) override;
  void SurfaceFinalized(TDXDraw& Sender) override;

private:
  std::string FDXDrawName;
};
