// Makes the game's pictures, icon and waves in their storage forms, the same bytes on every run.
//
//   make_assets <outdir>             writes the files that src/assets/ embeds
//   make_assets --preview <outdir>   writes PNGs of the pictures and the icon for a person to look at
//
// Everything but the title lettering is computed with integer hashes and plain double arithmetic
// (no library sine or exponential), so that the output does not depend on the C library's rounding.
// The lettering is rasterised from DejaVu Serif Bold through SDL_ttf.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct RGB {
  std::uint8_t R, G, B;
  bool operator==(const RGB&) const = default;
};

void PutLE16(Bytes& Out, std::uint32_t V) {
  Out.push_back(std::uint8_t(V));
  Out.push_back(std::uint8_t(V >> 8));
}

void PutLE32(Bytes& Out, std::uint32_t V) {
  PutLE16(Out, V & 0xFFFF);
  PutLE16(Out, V >> 16);
}

void PutBE32(Bytes& Out, std::uint32_t V) {
  for (int Shift = 24; Shift >= 0; Shift -= 8) Out.push_back(std::uint8_t(V >> Shift));
}

void PutText(Bytes& Out, const char* Text) {
  while (*Text) Out.push_back(std::uint8_t(*Text++));
}

void WriteFile(const std::string& Path, const Bytes& Data) {
  std::ofstream F(Path, std::ios::binary);
  F.write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
  if (!F) throw std::runtime_error("cannot write " + Path);
}

// ---------------------------------------------------------------------------------------------
// Deterministic numbers

std::uint32_t Hash(std::uint32_t A, std::uint32_t B = 0, std::uint32_t C = 0) {
  std::uint32_t H = A * 0x9E3779B1u ^ (B + 0x7F4A7C15u) * 0x85EBCA77u ^ (C + 0x165667B1u) * 0xC2B2AE3Du;
  H ^= H >> 15;
  H *= 0x2C1B3C6Du;
  H ^= H >> 12;
  H *= 0x297A2D39u;
  H ^= H >> 15;
  return H;
}

double Hash01(std::uint32_t A, std::uint32_t B = 0, std::uint32_t C = 0) {
  return double(Hash(A, B, C) >> 8) / double(1u << 24);
}

// xorshift32 with a fixed seed: the noise in the waves.
class TNoise {
public:
  explicit TNoise(std::uint32_t Seed) : FState(Seed) {}
  double Next() {
    FState ^= FState << 13;
    FState ^= FState >> 17;
    FState ^= FState << 5;
    return double(FState) / 2147483648.0 - 1.0;
  }

private:
  std::uint32_t FState;
};

constexpr double Pi = 3.14159265358979323846;

// sin(2 pi Cycles) by quarter-wave reduction and a Taylor polynomial (error below 1e-9).
double SineCycles(double Cycles) {
  double F = Cycles - double(static_cast<long long>(Cycles));
  if (F < 0) F += 1.0;
  double Sign = 1.0;
  if (F >= 0.5) {
    F -= 0.5;
    Sign = -1.0;
  }
  if (F > 0.25) F = 0.5 - F;
  const double X = 2.0 * Pi * F, X2 = X * X;
  const double S =
      X * (1 - X2 / 6 * (1 - X2 / 20 * (1 - X2 / 42 * (1 - X2 / 72 * (1 - X2 / 110 * (1 - X2 / 156))))));
  return Sign * S;
}

double Clamp01(double V) { return V < 0 ? 0 : (V > 1 ? 1 : V); }
double Smooth(double T) { return T * T * (3 - 2 * T); }
long Round(double V) { return V >= 0 ? long(V + 0.5) : -long(-V + 0.5); }

// ---------------------------------------------------------------------------------------------
// Indexed pictures and their packed-DIB storage form

struct TPicture {
  int Width = 0, Height = 0, Bits = 8;
  std::vector<RGB> Table;
  std::vector<std::uint8_t> Index;  // top row first

  TPicture(int W, int H, int B, std::vector<RGB> T, std::uint8_t Fill)
      : Width(W), Height(H), Bits(B), Table(std::move(T)), Index(std::size_t(W) * H, Fill) {}
  std::uint8_t& At(int X, int Y) { return Index[std::size_t(Y) * Width + X]; }
  std::uint8_t At(int X, int Y) const { return Index[std::size_t(Y) * Width + X]; }
  void Row(int Y, int X0, int X1, std::uint8_t C) {
    for (int X = X0; X <= X1; ++X) At(X, Y) = C;
  }
  void Column(int X, int Y0, int Y1, std::uint8_t C) {
    for (int Y = Y0; Y <= Y1; ++Y) At(X, Y) = C;
  }
  void Rect(int X0, int Y0, int X1, int Y1, std::uint8_t C) {
    for (int Y = Y0; Y <= Y1; ++Y) Row(Y, X0, X1, C);
  }
};

// The item's Picture.Data value: class-name length, "TDIB", then the BMP file less its file header.
Bytes PictureData(const TPicture& P) {
  const std::uint32_t RowLength = ((std::uint32_t(P.Width) * P.Bits + 31) / 32) * 4;
  Bytes Out;
  Out.push_back(4);
  PutText(Out, "TDIB");
  PutLE32(Out, 40);
  PutLE32(Out, std::uint32_t(P.Width));
  PutLE32(Out, std::uint32_t(P.Height));
  PutLE16(Out, 1);
  PutLE16(Out, std::uint32_t(P.Bits));
  PutLE32(Out, 0);
  PutLE32(Out, RowLength * std::uint32_t(P.Height));
  PutLE32(Out, 0);
  PutLE32(Out, 0);
  PutLE32(Out, 0);
  PutLE32(Out, 0);
  for (const RGB& C : P.Table) {
    Out.push_back(C.B);
    Out.push_back(C.G);
    Out.push_back(C.R);
    Out.push_back(0);
  }
  for (int Y = P.Height - 1; Y >= 0; --Y) {
    Bytes Row(RowLength, 0);
    for (int X = 0; X < P.Width; ++X) {
      if (P.Bits == 8)
        Row[std::size_t(X)] = P.At(X, Y);
      else
        Row[std::size_t(X / 2)] |= std::uint8_t(X % 2 == 0 ? P.At(X, Y) << 4 : P.At(X, Y));
    }
    Out.insert(Out.end(), Row.begin(), Row.end());
  }
  return Out;
}

// ---------------------------------------------------------------------------------------------
// PNG, with stored deflate blocks: only for viewing and the desktop entry, so size does not matter.

std::uint32_t Crc32(const std::uint8_t* Data, std::size_t Size, std::uint32_t Crc = 0) {
  static const std::array<std::uint32_t, 256> Table = [] {
    std::array<std::uint32_t, 256> T{};
    for (std::uint32_t N = 0; N < 256; ++N) {
      std::uint32_t C = N;
      for (int K = 0; K < 8; ++K) C = (C & 1) ? 0xEDB88320u ^ (C >> 1) : C >> 1;
      T[N] = C;
    }
    return T;
  }();
  Crc = ~Crc;
  for (std::size_t I = 0; I < Size; ++I) Crc = Table[(Crc ^ Data[I]) & 0xFF] ^ (Crc >> 8);
  return ~Crc;
}

std::uint32_t Adler32(const Bytes& Data) {
  std::uint32_t A = 1, B = 0;
  for (std::uint8_t V : Data) {
    A = (A + V) % 65521;
    B = (B + A) % 65521;
  }
  return (B << 16) | A;
}

void PutChunk(Bytes& Out, const char* Type, const Bytes& Body) {
  PutBE32(Out, std::uint32_t(Body.size()));
  Bytes Tagged;
  PutText(Tagged, Type);
  Tagged.insert(Tagged.end(), Body.begin(), Body.end());
  Out.insert(Out.end(), Tagged.begin(), Tagged.end());
  PutBE32(Out, Crc32(Tagged.data(), Tagged.size()));
}

// RGBA pixels, 4 bytes each, top row first.
Bytes EncodePNG(int Width, int Height, const Bytes& RGBA) {
  Bytes Raw;
  for (int Y = 0; Y < Height; ++Y) {
    Raw.push_back(0);
    const auto Begin = RGBA.begin() + std::ptrdiff_t(Y) * Width * 4;
    Raw.insert(Raw.end(), Begin, Begin + std::ptrdiff_t(Width) * 4);
  }
  Bytes Z{0x78, 0x01};
  for (std::size_t Pos = 0; Pos < Raw.size() || Pos == 0;) {
    const std::size_t N = std::min<std::size_t>(65535, Raw.size() - Pos);
    Z.push_back(Pos + N == Raw.size() ? 1 : 0);
    PutLE16(Z, std::uint32_t(N));
    PutLE16(Z, std::uint32_t(~N & 0xFFFF));
    Z.insert(Z.end(), Raw.begin() + std::ptrdiff_t(Pos), Raw.begin() + std::ptrdiff_t(Pos + N));
    Pos += N;
    if (N == 0) break;
  }
  PutBE32(Z, Adler32(Raw));

  Bytes Out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes Header;
  PutBE32(Header, std::uint32_t(Width));
  PutBE32(Header, std::uint32_t(Height));
  Header.insert(Header.end(), {8, 6, 0, 0, 0});
  PutChunk(Out, "IHDR", Header);
  PutChunk(Out, "IDAT", Z);
  PutChunk(Out, "IEND", {});
  return Out;
}

// Nearest-neighbour scaling by Num/Den, one colour per pixel from Pixel(x, y) as RGBA.
Bytes ScaledPNG(int W, int H, int Num, int Den, const std::function<std::uint32_t(int, int)>& Pixel) {
  const int SW = W * Num / Den, SH = H * Num / Den;
  Bytes RGBA;
  RGBA.reserve(std::size_t(SW) * SH * 4);
  for (int Y = 0; Y < SH; ++Y)
    for (int X = 0; X < SW; ++X) {
      const std::uint32_t C = Pixel(X * Den / Num, Y * Den / Num);
      for (int Shift = 24; Shift >= 0; Shift -= 8) RGBA.push_back(std::uint8_t(C >> Shift));
    }
  return EncodePNG(SW, SH, RGBA);
}

Bytes PicturePNG(const TPicture& P, int Scale) {
  return ScaledPNG(P.Width, P.Height, Scale, 1, [&](int X, int Y) {
    const RGB C = P.Table[P.At(X, Y)];
    return std::uint32_t(C.R) << 24 | std::uint32_t(C.G) << 16 | std::uint32_t(C.B) << 8 | 0xFF;
  });
}

// ---------------------------------------------------------------------------------------------
// The hero in two sizes

std::vector<RGB> CubeTable() {
  static const int R[8] = {0, 32, 64, 96, 128, 160, 192, 255};
  static const int B[4] = {0, 64, 128, 255};
  std::vector<RGB> T;
  for (int I = 0; I < 256; ++I)
    T.push_back({std::uint8_t(R[I / 32]), std::uint8_t(R[(I / 4) % 8]), std::uint8_t(B[I % 4])});
  return T;
}

constexpr std::uint8_t CubeBlack = 0, CubeBlue = 3, CubeYellow = 252, CubeWhite = 255;

// A hero's face: yellow in a one-pixel black frame, with a rivet two pixels in from each corner.
TPicture HeroFace(int Size) {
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

std::vector<RGB> TitleTable() {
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

void DrawCredit(TPicture& P, int X, int Y, const std::string& Text) {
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

TCoverage RenderWord(const std::string& FontFile, const std::string& Word) {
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
double SourceY(const TCoverage& C, double Y) {
  const double T[4] = {13, 23, 38, 46};
  const double S[4] = {C.AscTop, C.XTop, C.Baseline, C.DescBottom};
  int I = Y < T[1] ? 0 : (Y < T[2] ? 1 : 2);
  return S[I] + (Y - T[I]) * (S[I + 1] - S[I]) / (T[I + 1] - T[I]);
}

// The lettering's metal: brightness 0..1 at a pixel, a chrome sky-and-ground gradient worn by noise.
double Metal(int X, int Y) {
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
double TileNoise(double X, double Y, int Cells, std::uint32_t Seed) {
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

double TileFbm(double X, double Y, std::uint32_t Seed) {
  return 0.5 * TileNoise(X, Y, 4, Seed) + 0.27 * TileNoise(X, Y, 8, Seed + 1) +
         0.15 * TileNoise(X, Y, 20, Seed + 2) + 0.08 * TileNoise(X, Y, 40, Seed + 3);
}

// A soft elliptic hill, 1 at its centre and 0 from its rim on, measured across the tile's wrap.
double Hill(double X, double Y, double CX, double CY, double RX, double RY) {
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

std::vector<std::uint8_t> BackgroundTile() {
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

// ---------------------------------------------------------------------------------------------
// The icon: 32 x 32, 4 bits, the standard 16 colours, with its AND mask

const RGB Standard16[16] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                            {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                            {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                            {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
constexpr std::uint8_t IcoBlack = 0, IcoOlive = 3, IcoYellow = 11;

struct TIcon {
  std::uint8_t Index[32][32] = {};
  bool Opaque[32][32] = {};
  void Set(int X0, int X1, int Y0, int Y1, std::uint8_t C) {
    for (int Y = Y0; Y <= Y1; ++Y)
      for (int X = X0; X <= X1; ++X) {
        Index[Y][X] = C;
        Opaque[Y][X] = true;
      }
  }
};

TIcon Icon() {
  TIcon I;
  I.Set(0, 15, 8, 23, IcoBlack);
  I.Set(2, 13, 10, 21, IcoYellow);
  I.Set(4, 5, 12, 13, IcoBlack);
  I.Set(10, 11, 12, 13, IcoBlack);
  I.Set(6, 6, 13, 13, IcoOlive);
  I.Set(9, 9, 13, 13, IcoOlive);
  I.Set(4, 4, 16, 16, IcoBlack);
  I.Set(11, 11, 16, 16, IcoBlack);
  I.Set(4, 5, 17, 17, IcoBlack);
  I.Set(10, 11, 17, 17, IcoBlack);
  I.Set(5, 10, 18, 18, IcoBlack);
  I.Set(4, 4, 18, 18, IcoOlive);
  I.Set(11, 11, 18, 18, IcoOlive);
  I.Set(6, 9, 19, 19, IcoBlack);
  I.Set(5, 5, 19, 19, IcoOlive);
  I.Set(10, 10, 19, 19, IcoOlive);
  for (int Y : {8, 22}) {
    I.Set(18, 23, Y, Y + 1, IcoBlack);
    I.Set(26, 27, Y, Y + 1, IcoBlack);
    I.Set(30, 31, Y, Y + 1, IcoBlack);
  }
  for (int Y : {12, 18}) {
    I.Set(18, 21, Y, Y + 1, IcoBlack);
    I.Set(24, 25, Y, Y + 1, IcoBlack);
    I.Set(28, 29, Y, Y + 1, IcoBlack);
  }
  return I;
}

Bytes IcoFile(const TIcon& I) {
  const std::uint32_t XorBytes = 32 * 16, AndBytes = 32 * 4, ImageBytes = 40 + 64 + XorBytes + AndBytes;
  Bytes Out;
  PutLE16(Out, 0);
  PutLE16(Out, 1);
  PutLE16(Out, 1);
  Out.insert(Out.end(), {32, 32, 16, 0});
  PutLE16(Out, 1);
  PutLE16(Out, 4);
  PutLE32(Out, ImageBytes);
  PutLE32(Out, 22);
  PutLE32(Out, 40);
  PutLE32(Out, 32);
  PutLE32(Out, 64);
  PutLE16(Out, 1);
  PutLE16(Out, 4);
  PutLE32(Out, 0);
  PutLE32(Out, XorBytes + AndBytes);
  PutLE32(Out, 0);
  PutLE32(Out, 0);
  PutLE32(Out, 0);
  PutLE32(Out, 0);
  for (const RGB& C : Standard16) Out.insert(Out.end(), {C.B, C.G, C.R, 0});
  for (int Y = 31; Y >= 0; --Y)
    for (int X = 0; X < 32; X += 2)
      Out.push_back(std::uint8_t((I.Opaque[Y][X] ? I.Index[Y][X] : 0) << 4 |
                                 (I.Opaque[Y][X + 1] ? I.Index[Y][X + 1] : 0)));
  for (int Y = 31; Y >= 0; --Y)
    for (int B = 0; B < 4; ++B) {
      std::uint8_t Mask = 0;
      for (int K = 0; K < 8; ++K)
        if (!I.Opaque[Y][B * 8 + K]) Mask |= std::uint8_t(0x80 >> K);
      Out.push_back(Mask);
    }
  return Out;
}

Bytes IconPNG(const TIcon& I, int Num, int Den) {
  return ScaledPNG(32, 32, Num, Den, [&](int X, int Y) -> std::uint32_t {
    if (!I.Opaque[Y][X]) return 0;
    const RGB C = Standard16[I.Index[Y][X]];
    return std::uint32_t(C.R) << 24 | std::uint32_t(C.G) << 16 | std::uint32_t(C.B) << 8 | 0xFF;
  });
}

// ---------------------------------------------------------------------------------------------
// The waves: 8-bit unsigned mono PCM at 44100 Hz

constexpr int Rate = 44100;

// A level as a share of full scale to an unsigned sample; -1 reaches 0 and +1 reaches 255.
std::uint8_t Sample(double Level) { return std::uint8_t(std::clamp<long>(128 + Round(Level * 128), 0, 255)); }

Bytes WaveFile(const Bytes& Samples) {
  Bytes Out;
  PutText(Out, "RIFF");
  // The data chunk ends the file; an odd one gets no pad byte, and the length says so.
  PutLE32(Out, std::uint32_t(4 + 8 + 16 + 8 + Samples.size()));
  PutText(Out, "WAVE");
  PutText(Out, "fmt ");
  PutLE32(Out, 16);
  PutLE16(Out, 1);
  PutLE16(Out, 1);
  PutLE32(Out, Rate);
  PutLE32(Out, Rate);
  PutLE16(Out, 1);
  PutLE16(Out, 8);
  PutText(Out, "data");
  PutLE32(Out, std::uint32_t(Samples.size()));
  Out.insert(Out.end(), Samples.begin(), Samples.end());
  return Out;
}

// Holds 1 until From seconds, then falls linearly to Last at the wave's end (or to 0 at Gone).
double Fade(double T, double From, double To, double LevelAtTo) {
  if (T <= From) return 1;
  if (T >= To) return LevelAtTo;
  return 1 + (LevelAtTo - 1) * (T - From) / (To - From);
}

// A first-inversion major triad tuned 57 cents flat: E5, G5 and C6 at 638, 758.7 and 1012.6 Hz.
Bytes SugarCube() {
  const int N = 21168;
  const double Each = 0.0735;
  Bytes S(N);
  for (int I = 0; I < N; ++I) {
    const double T = double(I) / Rate;
    const double Low = SineCycles(638.0 * T) * Fade(T, 0.200, 0.480, 0.5);
    const double Mid = SineCycles(758.7 * T) * Fade(T, 0.170, 0.480, 0.25);
    const double High = SineCycles(1012.6 * T) * (T < 0.430 ? Fade(T, 0.140, 0.430, 0.0) : 0.0);
    S[std::size_t(I)] = Sample(Each * (Low + Mid + High));
  }
  return S;
}

// Cosine interpolation through (time, level) points: smooth swings with flat turning points.
double Through(const std::vector<std::pair<double, double>>& Points, double T) {
  if (T <= Points.front().first) return Points.front().second;
  for (std::size_t I = 1; I < Points.size(); ++I)
    if (T <= Points[I].first) {
      const auto [T0, V0] = Points[I - 1];
      const auto [T1, V1] = Points[I];
      const double U = (T - T0) / (T1 - T0);
      const double C = (1 - SineCycles(0.25 + U / 2)) / 2;
      return V0 + (V1 - V0) * C;
    }
  return Points.back().second;
}

Bytes RedStone() {
  const int N = 8510;
  // The thump: a small dip, up to a third near 12 ms, down past the negative limit at 20 ms, up to
  // half scale at 25 ms, then settling while the rattle takes over.
  const std::vector<std::pair<double, double>> Thump = {
      {0.0007, -1.0 / 128}, {0.0035, -0.07}, {0.012, 0.34}, {0.020, -1.06}, {0.025, 0.50}, {0.031, 0.0}};
  const double Onset = 0.0007;
  TNoise Noise(0x2545F491u);
  double Rough = 0;
  Bytes S(N);
  for (int I = 0; I < N; ++I) {
    const double T = double(I) / Rate;
    // Low-passed noise: the crackle of the rattle.
    Rough += 0.35 * (Noise.Next() - Rough);
    if (T < Onset) {
      S[std::size_t(I)] = 127;
      continue;
    }
    double V = Through(Thump, T);
    // 2, 4 and 6 kHz partials: the buzz, faint on the thump and loud in the rattle.
    const double Buzz =
        0.5 * SineCycles(2000 * T) + 0.3 * SineCycles(4000 * T + 0.1) + 0.2 * SineCycles(6000 * T + 0.3);
    if (T < 0.031) V += 0.025 * Buzz * Clamp01((T - Onset) / 0.002);

    // The rattle: 215..300 Hz tones that also gate the buzz, and the crackle, at a third of the
    // thump until 90 ms, then a seventh, dying away.
    double Level;
    if (T < 0.022)
      Level = 0;
    else if (T < 0.028)
      Level = 0.33 * (T - 0.022) / 0.006;
    else if (T < 0.088)
      Level = 0.33;
    else if (T < 0.091)
      Level = 0.33 + (0.14 - 0.33) * (T - 0.088) / 0.003;
    else {
      const double U = (T - 0.091) / (0.193 - 0.091);
      Level = 0.14 * (1 - U) * (1 - U) + 0.015;
    }
    const double Low = (SineCycles(215 * T) + SineCycles(258 * T + 0.2) + SineCycles(300 * T + 0.45)) / 3;
    const double Gate = Low > 0 ? Low : 0;
    V += Level * (0.5 * Low + 0.9 * Gate * Buzz + 0.45 * Rough);

    // The tail's low rumble, gliding from 50 to 40 Hz under the dying rattle.
    if (T >= 0.080) {
      const double Since = T - 0.080, U = Since / (0.193 - 0.080);
      V += 0.09 * Clamp01(Since / 0.012) * (1 - 0.7 * U) * SineCycles(50 * Since - 5 * Since * U);
    }
    S[std::size_t(I)] = Sample(V);
  }
  return S;
}

// Two tones mirrored about 4040 Hz, gliding apart at 5.7 kHz/s from 3.4 and 4.68 kHz, in a pulse
// of 160 ms whose swells weaken: full, then a fifth, an eighth and a tenth.
Bytes YellowStone() {
  const int N = 24735;
  const double Centre = 4040, Start = 640, Glide = 5700;
  const std::vector<std::pair<double, double>> Loudness = {
      {0.000, 1.0},   {0.070, 0.012}, {0.150, 0.20}, {0.230, 0.010}, {0.310, 0.125},
      {0.390, 0.008}, {0.470, 0.10},  {0.550, 0.006}, {0.561, 0.006}};
  Bytes S(N);
  for (int I = 0; I < N; ++I) {
    const double T = double(I) / Rate;
    // Phases are the integrals of the frequencies Centre -/+ (Start + Glide t).
    const double Spread = Start * T + Glide * T * T / 2;
    const double Lower = SineCycles(Centre * T - Spread), Upper = SineCycles(Centre * T + Spread);
    S[std::size_t(I)] = Sample(0.47 * Through(Loudness, T) * (Lower + Upper));
  }
  return S;
}

// ---------------------------------------------------------------------------------------------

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

int Run(int Argc, char** Argv) {
  const bool Preview = Argc == 3 && std::string(Argv[1]) == "--preview";
  if (!(Argc == 2 && Argv[1][0] != '-') && !Preview) {
    std::cerr << "usage: make_assets <outdir> | make_assets --preview <outdir>\n";
    return 2;
  }
  const std::string Dir = std::string(Argv[Argc - 1]) + "/";
  if (TTF_Init() != 0) throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
  const TPicture HeroP = Hero(), HeroBigP = HeroBig(), TitleP = Title(TitleFont()), BackgroundP = Background();
  TTF_Quit();
  CheckTitle(TitleP);
  CheckBackground(BackgroundP);
  const TIcon IconP = Icon();
  if (Preview) {
    WriteFile(Dir + "hero.png", PicturePNG(HeroP, 8));
    WriteFile(Dir + "hero_big.png", PicturePNG(HeroBigP, 8));
    WriteFile(Dir + "titel.png", PicturePNG(TitleP, 1));
    WriteFile(Dir + "test_bg.png", PicturePNG(BackgroundP, 1));
    WriteFile(Dir + "MAINICON.png", IconPNG(IconP, 8, 1));
    return 0;
  }
  WriteFile(Dir + "hero.dib", PictureData(HeroP));
  WriteFile(Dir + "hero_big.dib", PictureData(HeroBigP));
  WriteFile(Dir + "titel.dib", PictureData(TitleP));
  WriteFile(Dir + "test_bg.dib", PictureData(BackgroundP));
  WriteFile(Dir + "MAINICON.ico", IcoFile(IconP));
  WriteFile(Dir + "pellimore-32.png", IconPNG(IconP, 1, 1));
  WriteFile(Dir + "pellimore-48.png", IconPNG(IconP, 3, 2));
  WriteFile(Dir + "sugar_cube.wav", WaveFile(SugarCube()));
  WriteFile(Dir + "red_stone.wav", WaveFile(RedStone()));
  WriteFile(Dir + "yellow_stone.wav", WaveFile(YellowStone()));
  return 0;
}

}  // namespace

int main(int Argc, char** Argv) {
  try {
    return Run(Argc, Argv);
  } catch (const std::exception& E) {
    std::cerr << "make_assets: " << E.what() << "\n";
    return 1;
  }
}
