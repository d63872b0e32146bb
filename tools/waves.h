// The game's three sounds as 8-bit unsigned mono samples at Rate a second.
#pragma once

#include "asset_common.h"

namespace assets {

constexpr int Rate = 44100;

Bytes SugarCube();
Bytes RedStone();
Bytes YellowStone();

}  // namespace assets
