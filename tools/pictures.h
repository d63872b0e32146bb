// The game's four pictures, made anew on every run with the same bytes.
#pragma once

#include "storage_forms.h"

#include <string>

namespace assets {

TPicture Hero();
TPicture HeroBig();
// The title panel, its lettering drawn with the font file given (TitleFont()).
TPicture Title(const std::string& FontFile);
TPicture Background();

// The font of the title's lettering; throws when it is not installed.
std::string TitleFont();
// Throw unless the pictures use their colour tables as the game expects.
void CheckTitle(const TPicture& P);
void CheckBackground(const TPicture& P);

}  // namespace assets
