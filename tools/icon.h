// The program's icon, 32 x 32 in the standard 16 colours with its AND mask, in its ICO form and as PNGs.
#pragma once

#include "storage_forms.h"

namespace assets {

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

TIcon Icon();
Bytes IcoFile(const TIcon& I);
// The icon scaled by Num/Den (nearest neighbour), for the desktop.
Bytes IconPNG(const TIcon& I, int Num, int Den);

}  // namespace assets
