// Makes the game's pictures, icon and waves in their storage forms, the same bytes on every run.
//
//   make_assets <outdir>             writes the files that src/assets/ embeds
//   make_assets --preview <outdir>   writes PNGs of the pictures and the icon for a person to look at
//
// Everything but the title lettering is computed with integer hashes and plain double arithmetic
// (no library sine or exponential), so that the output does not depend on the C library's rounding.
// The lettering is rasterised from DejaVu Serif Bold through SDL_ttf.
#define SDL_MAIN_HANDLED
#include "icon.h"
#include "pictures.h"
#include "storage_forms.h"
#include "waves.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

using namespace assets;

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
  WriteFile(Dir + "sugar_cube.wav", WaveFile(SugarCube(), Rate));
  WriteFile(Dir + "red_stone.wav", WaveFile(RedStone(), Rate));
  WriteFile(Dir + "yellow_stone.wav", WaveFile(YellowStone(), Rate));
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