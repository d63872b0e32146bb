// The pictures, waves and icon that are compiled into the program.
#pragma once

#include "Classes.h"

// Each in its storage form: a picture is its graphic-class prefix and packed DIB, a wave is the whole RIFF file.
extern const TEmbeddedFile hero_dib;
extern const TEmbeddedFile titel_dib;
extern const TEmbeddedFile hero_big_dib;
extern const TEmbeddedFile test_bg_dib;
extern const TEmbeddedFile MAINICON_ico;
extern const TEmbeddedFile sugar_cube_wav;
extern const TEmbeddedFile red_stone_wav;
extern const TEmbeddedFile yellow_stone_wav;
