// The program's icon and its storage forms.
#include "icon.h"

namespace assets {

// Draws a 32 x 32 picture in palette indices and turns it into a 16-colour ICO file or a scaled
// PNG. Both forms take their colours from this table, and the ICO stores it as its palette, so its
// order fixes what each index means. Both also test a pixel's opacity before using its index.
const RGB Standard16[16] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                            {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                            {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                            {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
constexpr std::uint8_t IcoBlack = 0, IcoOlive = 3, IcoYellow = 11;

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
  // 512 bytes of colour at 4 bits a pixel and 128 of mask at 1 bit, after a 40-byte header and 64
  // bytes of palette, make 744.
  const std::uint32_t XorBytes = 32 * 16, AndBytes = 32 * 4, ImageBytes = 40 + 64 + XorBytes + AndBytes;
  Bytes Out;
  PutLE16(Out, 0);
  PutLE16(Out, 1);
  PutLE16(Out, 1);
  Out.insert(Out.end(), {32, 32, 16, 0});
  PutLE16(Out, 1);
  PutLE16(Out, 4);
  PutLE32(Out, ImageBytes);
  // The image starts right after the 6-byte file header and its single 16-byte entry.
  PutLE32(Out, 22);
  PutLE32(Out, 40);
  PutLE32(Out, 32);
  // An ICO's bitmap header counts the colour rows and the mask rows together, hence twice 32.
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
  // Rows run bottom up, the left pixel in the high half: yellow beside black is 0xB0. Transparent
  // pixels must be 0, since their colour may be XORed onto the background.
  for (int Y = 31; Y >= 0; --Y)
    for (int X = 0; X < 32; X += 2)
      Out.push_back(std::uint8_t((I.Opaque[Y][X] ? I.Index[Y][X] : 0) << 4 |
                                 (I.Opaque[Y][X + 1] ? I.Index[Y][X + 1] : 0)));
  for (int Y = 31; Y >= 0; --Y)
    for (int B = 0; B < 4; ++B) {
      std::uint8_t Mask = 0;
      // A set bit means transparent, with the leftmost pixel in the highest bit.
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

}  // namespace assets
