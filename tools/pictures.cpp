// The game's four pictures: the hero in two sizes, the title panel and the background, as indexed pictures.
// The title's lettering is rasterised from DejaVu Serif Bold through SDL_ttf; everything else is computed.
#include "pictures.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>

namespace assets {

// ---------------------------------------------------------------------------------------------
// The hero in two sizes

static std::vector<RGB> CubeTable() {
  static const int R[8] = {0, 32, 64, 96, 128, 160, 192, 255};
  static const int B[4] = {0, 64, 128, 255};
  std::vector<RGB> T;
  for (int I = 0; I < 256; ++I)
    T.push_back({std::uint8_t(R[I / 32]), std::uint8_t(R[(I / 4) % 8]), std::uint8_t(B[I % 4])});
  return T;
}

constexpr std::uint8_t CubeBlack = 0, CubeBlue = 3, CubeYellow = 252, CubeWhite = 255;

// A hero's face: yellow in a one-pixel black frame, with a rivet two pixels in from each corner.
static TPicture HeroFace(int Size) {
  TPicture P(Size, Size, 8, CubeTable(), CubeYellow);
  const int Last = Size - 1;
  P.Row(0, 0, Last, CubeBlack);
  P.Row(Last, 0, Last, CubeBlack);
  P.Column(0, 0, Last, CubeBlack);
  P.Column(Last, 0, Last, CubeBlack);
  for (int X : {2, Last - 2})
    for (int Y : {2, Last - 2}) P.At(X, Y) = CubeBlack;
  return P;
}

TPicture Hero() {
  TPicture P = HeroFace(20);
  const std::uint8_t K = CubeBlack, W = CubeWhite, U = CubeBlue;
  // The right eye is the left one mirrored about the centre line.
  for (bool Mirror : {false, true}) {
    auto Set = [&](int X, int Y, std::uint8_t C) { P.At(Mirror ? 19 - X : X, Y) = C; };
    for (int X : {6, 7}) {
      Set(X, 4, K);
      Set(X, 10, K);
      Set(X, 5, W);
      Set(X, 6, W);
      Set(X, 8, U);
      Set(X, 9, U);
    }
    for (int Y = 5; Y <= 9; ++Y) {
      Set(5, Y, K);
      Set(8, Y, K);
    }
    Set(6, 7, W);
    Set(7, 7, U);
  }
  P.Row(12, 5, 14, K);
  P.Row(13, 6, 13, K);
  P.Row(13, 7, 12, W);
  P.Row(14, 7, 12, K);
  P.Row(14, 8, 11, W);
  P.Row(15, 8, 11, K);
  return P;
}

TPicture HeroBig() {
  TPicture P = HeroFace(25);
  const std::uint8_t K = CubeBlack, W = CubeWhite, U = CubeBlue;
  // Left eye at columns 7..11, right eye at 14..18; the white side faces outwards, the pupil the nose.
  struct TEye {
    int Left, WhiteColumn, PupilFrom;
  };
  for (TEye E : {TEye{7, 8, 9}, TEye{14, 17, 15}}) {
    P.Row(5, E.Left + 1, E.Left + 3, K);
    P.Row(11, E.Left + 1, E.Left + 3, K);
    P.Column(E.Left, 6, 10, K);
    P.Column(E.Left + 4, 6, 10, K);
    P.Rect(E.Left + 1, 6, E.Left + 3, 7, W);
    P.Column(E.WhiteColumn, 8, 10, W);
    P.Rect(E.PupilFrom, 8, E.PupilFrom + 1, 10, U);
  }
  P.Row(12, 12, 13, K);
  P.Row(13, 11, 14, K);
  P.Row(15, 7, 18, K);
  P.Row(16, 9, 16, K);
  P.Row(16, 10, 15, W);
  P.Row(17, 10, 15, K);
  P.Row(17, 11, 14, W);
  P.Row(18, 11, 14, K);
  P.Row(20, 12, 13, K);
  return P;
}

// ---------------------------------------------------------------------------------------------
// The title panel

// Title table layout: the fixed entries, the greys and the warm speckle colours of the lettering.
constexpr int TitleOutline = 0, TitleGreen = 1, TitleKey = 2, TitleGreyFirst = 3, TitleGreys = 160,
              TitleWarmFirst = TitleGreyFirst + TitleGreys, TitleWarms = 91, TitleSpare = 254, TitleBlack = 255;

struct TWarmGroup {
  int Count;
  RGB Dark, Light;
};
// Orange, red, brown and yellow, each a ramp from dark to light.
const TWarmGroup WarmGroups[] = {
    {30, {150, 70, 10}, {250, 170, 70}},
    {24, {120, 20, 14}, {230, 80, 60}},
    {25, {70, 40, 22}, {170, 115, 70}},
    {12, {170, 150, 20}, {250, 235, 110}},
};

static_assert(TitleWarmFirst + TitleWarms == TitleSpare, "the lettering colours fill the table up to the spare entry");

static std::vector<RGB> TitleTable() {
  std::vector<RGB> T(256, RGB{0, 0, 0});
  T[TitleOutline] = {1, 0, 0};
  T[TitleGreen] = {0, 192, 0};
  T[TitleKey] = {60, 44, 42};
  for (int I = 0; I < TitleGreys; ++I) {
    const int V = 64 + I * 178 / (TitleGreys - 1);
    // A faint blue cast in the highlights, as chrome reflects the sky.
    T[std::size_t(TitleGreyFirst + I)] = {std::uint8_t(V - I / 40), std::uint8_t(V), std::uint8_t(V + I / 32)};
  }
  int E = TitleWarmFirst;
  int Warms = 0;
  for (const TWarmGroup& G : WarmGroups) Warms += G.Count;
  if (Warms != TitleWarms) throw std::runtime_error("title: warm groups do not fill their entries");
  for (const TWarmGroup& G : WarmGroups)
    for (int I = 0; I < G.Count; ++I, ++E) {
      auto Mix = [&](int A, int B) { return std::uint8_t(A + (B - A) * I / (G.Count - 1)); };
      T[std::size_t(E)] = {Mix(G.Dark.R, G.Light.R), Mix(G.Dark.G, G.Light.G), Mix(G.Dark.B, G.Light.B)};
    }
  T[TitleSpare] = {255, 255, 255};
  T[TitleBlack] = {0, 0, 0};
  return T;
}

// A 3 x 5 block-capital font for the credit line.
struct TGlyph5 {
  char Ch;
  const char* Rows[5];
};
const TGlyph5 Font5[] = {
    {'D', {"XX.", "X.X", "X.X", "X.X", "XX."}}, {'E', {"XXX", "X..", "XX.", "X..", "XXX"}},
    {'I', {"XXX", ".X.", ".X.", ".X.", "XXX"}}, {'L', {"X..", "X..", "X..", "X..", "XXX"}},
    {'N', {"X.X", "XXX", "XXX", "X.X", "X.X"}}, {'O', {"XXX", "X.X", "X.X", "X.X", "XXX"}},
    {'S', {"XXX", "X..", "XXX", "..X", "XXX"}}, {'T', {"XXX", ".X.", ".X.", ".X.", ".X."}},
    {' ', {"...", "...", "...", "...", "..."}},
};

static void DrawCredit(TPicture& P, int X, int Y, const std::string& Text) {
  for (char Ch : Text) {
    const TGlyph5* G = nullptr;
    for (const TGlyph5& F : Font5)
      if (F.Ch == Ch) G = &F;
    if (!G) throw std::runtime_error(std::string("no credit glyph for '") + Ch + "'");
    for (int R = 0; R < 5; ++R)
      for (int C = 0; C < 3; ++C)
        if (G->Rows[R][C] == 'X') P.At(X + C, Y + R) = TitleBlack;
    X += 4;
  }
}

// Glyph coverage (0..1) of the word at a large size, with the vertical landmarks of the face.
struct TCoverage {
  int Width = 0, Height = 0;
  std::vector<float> A;
  double InkLeft = 0, InkRight = 0, AscTop = 0, XTop = 0, Baseline = 0, DescBottom = 0;
  float At(int X, int Y) const {
    if (X < 0 || Y < 0 || X >= Width || Y >= Height) return 0;
    return A[std::size_t(Y) * Width + X];
  }
};

static TCoverage RenderWord(const std::string& FontFile, const std::string& Word) {
  const int Size = 160;
  TTF_Font* Font = TTF_OpenFont(FontFile.c_str(), Size);
  if (!Font) throw std::runtime_error("cannot open font " + FontFile + ": " + TTF_GetError());
  TTF_SetFontHinting(Font, TTF_HINTING_NONE);
  const int Ascent = TTF_FontAscent(Font), Height = TTF_FontHeight(Font);

  struct TPlaced {
    SDL_Surface* S;
    int InkFrom, InkTo, X;
  };
  std::vector<TPlaced> Glyphs;
  int Pen = 8;
  const SDL_Color White{255, 255, 255, 255};
  for (char Ch : Word) {
    SDL_Surface* Raw = TTF_RenderGlyph32_Blended(Font, Uint32(Ch), White);
    if (!Raw) throw std::runtime_error(std::string("cannot render glyph: ") + TTF_GetError());
    SDL_Surface* S = SDL_ConvertSurfaceFormat(Raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(Raw);
    if (!S) throw std::runtime_error(std::string("cannot convert glyph: ") + SDL_GetError());
    int From = S->w, To = -1;
    for (int Y = 0; Y < S->h; ++Y)
      for (int X = 0; X < S->w; ++X) {
        const auto* Row = static_cast<const std::uint32_t*>(S->pixels) + std::ptrdiff_t(Y) * (S->pitch / 4);
        if ((Row[X] >> 24) >= 128) {
          From = std::min(From, X);
          To = std::max(To, X);
        }
      }
    if (To < 0) throw std::runtime_error("empty glyph");
    // Set so tightly that neighbouring letters touch: each starts where the last one's ink ends.
    const int X = Glyphs.empty() ? Pen - From : Pen - From - Size / 40;
    Glyphs.push_back({S, From, To, X});
    Pen = X + To + 1;
  }
  TCoverage C;
  C.Width = Pen + 8;
  C.Height = Height;
  C.A.assign(std::size_t(C.Width) * C.Height, 0.f);
  for (const TPlaced& G : Glyphs) {
    for (int Y = 0; Y < std::min(G.S->h, C.Height); ++Y)
      for (int X = 0; X < G.S->w; ++X) {
        const auto* Row = static_cast<const std::uint32_t*>(G.S->pixels) + std::ptrdiff_t(Y) * (G.S->pitch / 4);
        const int DX = G.X + X;
        if (DX < 0 || DX >= C.Width) continue;
        float& D = C.A[std::size_t(Y) * C.Width + DX];
        D = std::max(D, float(Row[X] >> 24) / 255.f);
      }
    SDL_FreeSurface(G.S);
  }
  C.InkLeft = Glyphs.front().X + Glyphs.front().InkFrom;
  C.InkRight = Glyphs.back().X + Glyphs.back().InkTo + 1;
  int MinX, MaxX, MinY, MaxY, Advance;
  auto Metrics = [&](char Ch) {
    if (TTF_GlyphMetrics32(Font, Uint32(Ch), &MinX, &MaxX, &MinY, &MaxY, &Advance) != 0)
      throw std::runtime_error(std::string("no metrics: ") + TTF_GetError());
  };
  Metrics('l');
  C.AscTop = Ascent - MaxY;
  Metrics('x');
  C.XTop = Ascent - MaxY;
  Metrics('p');
  C.DescBottom = Ascent - MinY;
  C.Baseline = Ascent;
  TTF_CloseFont(Font);
  return C;
}

// Maps a target row position to the large rendering, piecewise linear between the landmarks,
// so that ascenders, the x-height band and descenders land on the rows the panel needs.
static double SourceY(const TCoverage& C, double Y) {
  const double T[4] = {13, 23, 38, 46};
  const double S[4] = {C.AscTop, C.XTop, C.Baseline, C.DescBottom};
  int I = Y < T[1] ? 0 : (Y < T[2] ? 1 : 2);
  return S[I] + (Y - T[I]) * (S[I + 1] - S[I]) / (T[I + 1] - T[I]);
}

// The lettering's metal: brightness 0..1 at a pixel, a chrome sky-and-ground gradient worn by noise.
static double Metal(int X, int Y) {
  const double V = (Y - 12) / 34.0;
  double G;
  if (V < 0.5)
    G = 0.95 - 0.55 * V;                                   // bright sky fading to the horizon
  else if (V < 0.56)
    G = 0.22 + (V - 0.5) * 2.0;                            // the dark horizon line
  else
    G = 0.34 + 0.66 * Smooth(Clamp01((V - 0.56) / 0.44));  // the ground reflection brightening downwards
  const double Wear = 0.16 * (Hash01(std::uint32_t(X / 3), std::uint32_t(Y / 2), 7) - 0.5);
  const double Grain = 0.14 * (Hash01(std::uint32_t(X), std::uint32_t(Y), 8) - 0.5);
  return Clamp01(G + Wear + Grain);
}

TPicture Title(const std::string& FontFile) {
  TPicture P(265, 64, 8, TitleTable(), TitleKey);
  P.Rect(7, 1, 253, 54, TitleOutline);
  P.Rect(8, 2, 252, 53, TitleGreen);

  const TCoverage C = RenderWord(FontFile, "pellimore");
  // Fill covers x 11..249 and y 13..45; its one-pixel outline then reaches x 10..250, y 12..46.
  const double X0 = 11, X1 = 250;
  const int Sub = 8;
  std::vector<std::uint8_t> Fill(std::size_t(P.Width) * P.Height, 0);
  for (int Y = 12; Y <= 46; ++Y)
    for (int X = 10; X <= 250; ++X) {
      double Sum = 0;
      for (int SY = 0; SY < Sub; ++SY)
        for (int SX = 0; SX < Sub; ++SX) {
          const double TX = X + (SX + 0.5) / Sub, TY = Y + (SY + 0.5) / Sub;
          const double FX = C.InkLeft + (TX - X0) * (C.InkRight - C.InkLeft) / (X1 - X0);
          Sum += C.At(int(FX), int(SourceY(C, TY)));
        }
      Fill[std::size_t(Y) * P.Width + X] = Sum / (Sub * Sub) >= 0.5;
    }
  auto Filled = [&](int X, int Y) { return Fill[std::size_t(Y) * P.Width + X] != 0; };

  std::vector<std::pair<int, int>> MetalPixels;
  for (int Y = 11; Y <= 47; ++Y)
    for (int X = 9; X <= 251; ++X) {
      if (Filled(X, Y)) {
        MetalPixels.push_back({X, Y});
        continue;
      }
      bool Edge = false;
      for (int DY = -1; DY <= 1; ++DY)
        for (int DX = -1; DX <= 1; ++DX) Edge = Edge || Filled(X + DX, Y + DY);
      if (Edge) P.At(X, Y) = TitleOutline;
    }

  std::vector<int> Used(256, 0);
  for (auto [X, Y] : MetalPixels) {
    const double G = Metal(X, Y);
    int E;
    const double Speckle = Hash01(std::uint32_t(X), std::uint32_t(Y), 21);
    if (Speckle < 0.15) {
      // Rust and brass spots, more of them where the chrome is darker.
      const double Pick = Hash01(std::uint32_t(X), std::uint32_t(Y), 22);
      const int Group = Pick < 0.36 ? 0 : (Pick < 0.62 ? 1 : (Pick < 0.9 ? 2 : 3));
      int First = TitleWarmFirst;
      for (int I = 0; I < Group; ++I) First += WarmGroups[I].Count;
      const int N = WarmGroups[Group].Count;
      const double L = Clamp01(0.25 + 0.6 * G + 0.5 * (Hash01(std::uint32_t(X), std::uint32_t(Y), 23) - 0.5));
      E = First + std::min(N - 1, int(L * N));
    } else {
      E = TitleGreyFirst + std::min(TitleGreys - 1, int(G * TitleGreys));
    }
    P.At(X, Y) = std::uint8_t(E);
    ++Used[std::size_t(E)];
  }
  // Every lettering colour of the table appears: an unused one replaces a neighbour's pixel that
  // its neighbour can spare, so the table holds no dead entries whatever the font's outlines.
  for (int E = TitleGreyFirst; E < TitleSpare; ++E) {
    if (Used[std::size_t(E)]) continue;
    bool Done = false;
    for (int D = 1; !Done && D < 40; ++D)
      for (int N : {E - D, E + D}) {
        if (Done || N < TitleGreyFirst || N >= TitleSpare || Used[std::size_t(N)] < 2) continue;
        const std::size_t Start = Hash(std::uint32_t(E)) % MetalPixels.size();
        for (std::size_t K = 0; K < MetalPixels.size(); ++K) {
          auto [X, Y] = MetalPixels[(Start + K) % MetalPixels.size()];
          if (P.At(X, Y) == N) {
            P.At(X, Y) = std::uint8_t(E);
            --Used[std::size_t(N)];
            ++Used[std::size_t(E)];
            Done = true;
            break;
          }
        }
      }
    if (!Done) throw std::runtime_error("title: a lettering colour cannot be placed");
  }
  P.At(123, 15) = TitleKey;
  P.At(157, 15) = TitleKey;

  P.Row(41, 189, 235, TitleBlack);
  DrawCredit(P, 191, 43, "SDL EDITION");
  return P;
}

// ---------------------------------------------------------------------------------------------
// The background

constexpr int Tile = 200;

// Value noise on a lattice of Cells x Cells over one tile, wrapping so the tile is seamless.
static double TileNoise(double X, double Y, int Cells, std::uint32_t Seed) {
  const double FX = X * Cells / Tile, FY = Y * Cells / Tile;
  const int IX = int(FX), IY = int(FY);
  const double TX = Smooth(FX - IX), TY = Smooth(FY - IY);
  auto V = [&](int A, int B) {
    return Hash01(std::uint32_t(((A % Cells) + Cells) % Cells), std::uint32_t(((B % Cells) + Cells) % Cells), Seed);
  };
  const double Top = V(IX, IY) + (V(IX + 1, IY) - V(IX, IY)) * TX;
  const double Bottom = V(IX, IY + 1) + (V(IX + 1, IY + 1) - V(IX, IY + 1)) * TX;
  return Top + (Bottom - Top) * TY;
}

static double TileFbm(double X, double Y, std::uint32_t Seed) {
  return 0.5 * TileNoise(X, Y, 4, Seed) + 0.27 * TileNoise(X, Y, 8, Seed + 1) +
         0.15 * TileNoise(X, Y, 20, Seed + 2) + 0.08 * TileNoise(X, Y, 40, Seed + 3);
}

// A soft elliptic hill, 1 at its centre and 0 from its rim on, measured across the tile's wrap.
static double Hill(double X, double Y, double CX, double CY, double RX, double RY) {
  auto Wrap = [](double D) {
    while (D > Tile / 2.0) D -= Tile;
    while (D < -Tile / 2.0) D += Tile;
    return D;
  };
  const double DX = Wrap(X - CX) / RX, DY = Wrap(Y - CY) / RY;
  const double D2 = DX * DX + DY * DY;
  if (D2 >= 1) return 0;
  const double U = 1 - D2;
  return U * U * (3 - 2 * U);
}

static std::vector<std::uint8_t> BackgroundTile() {
  std::vector<std::uint8_t> T(Tile * Tile);
  for (int Y = 0; Y < Tile; ++Y)
    for (int X = 0; X < Tile; ++X) {
      // Warp the coordinates a little so that the patches have ragged, cloudy rims.
      const double WX = X + 14 * (TileFbm(X, Y, 50) - 0.5), WY = Y + 14 * (TileFbm(X, Y, 60) - 0.5);
      const double Cloud = TileFbm(WX, WY, 10);
      const double Grain = TileFbm(X, Y, 40) - 0.5;
      const double Band = SineCycles(4.0 * (X + Y) / Tile + 0.8 * TileFbm(X, Y, 30));
      double F = 0.34 + 0.72 * (Cloud - 0.5) + 0.085 * Band;
      // The gold patches, mottled inside by their own noise so that they read as clouds, not discs.
      F += (0.66 + 0.5 * Grain) * Hill(WX, WY, 36, 62, 46, 48);
      F += (0.48 + 0.5 * Grain) * Hill(WX, WY, 186, 110, 46, 34);
      F -= 0.30 * Hill(WX, WY, 108, 28, 50, 32);
      F -= 0.28 * Hill(WX, WY, 100, 196, 140, 24);
      int E = int(F * 16);
      E = std::clamp(E, 0, 15);
      // Fine cracks: thin level lines of a second noise, over the darker ground only, speckled.
      const double CrackField = TileFbm(X, Y, 70) * 5.0;
      const double Near = CrackField - double(int(CrackField));
      const bool OnCrack = Near < 0.045 || Near > 0.955;
      if (OnCrack && F < 0.38 && Hash01(std::uint32_t(X), std::uint32_t(Y), 80) < 0.7)
        E = 9 + int(Hash01(std::uint32_t(X), std::uint32_t(Y), 81) * 4);
      T[std::size_t(Y) * Tile + X] = std::uint8_t(E);
    }
  return T;
}

TPicture Background() {
  const std::vector<RGB> Table = {{0, 93, 40},   {0, 100, 47},  {2, 103, 45},   {24, 105, 35},
                                  {3, 111, 48},  {2, 119, 50},  {16, 117, 48},  {33, 120, 35},
                                  {55, 119, 28}, {53, 131, 31}, {82, 126, 23},  {85, 138, 23},
                                  {120, 141, 13}, {152, 148, 11}, {199, 160, 5}, {255, 176, 0}};
  TPicture P(860, 860, 4, Table, 3);
  const std::vector<std::uint8_t> T = BackgroundTile();
  for (int Y = 20; Y < 840; ++Y)
    for (int X = 20; X < 840; ++X) P.At(X, Y) = T[std::size_t((Y - 20) % Tile) * Tile + (X - 20) % Tile];
  return P;
}

std::string TitleFont() {
  for (const char* F : {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"}) {
    if (std::ifstream(F)) return F;
  }
  throw std::runtime_error("DejaVu Serif is not installed (fonts-dejavu-core)");
}

void CheckTitle(const TPicture& P) {
  std::vector<int> Count(256, 0);
  for (std::uint8_t E : P.Index) ++Count[E];
  int Used = 0;
  for (int C : Count) Used += C > 0;
  if (Used != 255 || Count[TitleSpare] != 0) throw std::runtime_error("title: not 255 colours used");
}

void CheckBackground(const TPicture& P) {
  std::vector<int> Count(16, 0);
  for (std::uint8_t E : P.Index) ++Count[E];
  for (int C : Count)
    if (C == 0) throw std::runtime_error("background: not all 16 colours used");
}

}  // namespace assets
