// The font that text falls back on where fontconfig finds none: DejaVu Sans, built into the program.
#pragma once

#include "Classes.h"

// Made from the system's copy at build time (its licence: src/assets/DejaVuSans.LICENSE).
extern const TEmbeddedFile DejaVuSans_ttf;
