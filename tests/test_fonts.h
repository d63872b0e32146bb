// The fonts the tests see, whatever the machine has installed: for as long as a TTestFonts lives, fontconfig knows
// only the font files it names, and offers the first of them for every family that none of them has.
#pragma once

#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

// The folder of the DejaVu Sans the program carries (fonts-dejavu-core), given by the build.
#ifndef PELLIMORE_TEST_FONTS
#error "PELLIMORE_TEST_FONTS names the folder of DejaVu Sans"
#endif

class TTestFonts {
public:
  // Families asked for by name: "monospace" to Mono, anything else to the first file's family.
  explicit TTestFonts(const std::vector<std::string>& Files, const std::string& Family = "DejaVu Sans",
                      const std::string& Mono = "DejaVu Sans Mono") {
    if (FScratch.Path().empty()) return;
    const std::string& Dir = FScratch.Path();
    const char* Old = std::getenv("FONTCONFIG_FILE");
    FHadOld = Old != nullptr;
    if (Old) FOld = Old;
    std::error_code Failed;
    std::filesystem::create_directory(Dir + "/fonts", Failed);
    for (const std::string& File : Files) {
      if (!std::filesystem::is_regular_file(File)) return;
      std::filesystem::create_symlink(File, Dir + "/fonts/" + std::filesystem::path(File).filename().string(), Failed);
      if (Failed) return;
    }
    const std::string Config = Dir + "/fonts.conf";
    std::ofstream Out(Config);
    Out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "  <dir>" << Dir << "/fonts</dir>\n  <cachedir>" << Dir << "/cache</cachedir>\n"
        << "  <alias><family>monospace</family><prefer><family>" << Mono << "</family></prefer></alias>\n"
        << "  <match target=\"pattern\"><edit name=\"family\" mode=\"append_last\"><string>" << Family
        << "</string></edit></match>\n</fontconfig>\n";
    if (!Out) return;
    setenv("FONTCONFIG_FILE", Config.c_str(), 1);
    FReady = true;
  }
  ~TTestFonts() {
    if (FScratch.Path().empty()) return;
    if (FHadOld)
      setenv("FONTCONFIG_FILE", FOld.c_str(), 1);
    else
      unsetenv("FONTCONFIG_FILE");
  }
  TTestFonts(const TTestFonts&) = delete;
  TTestFonts& operator=(const TTestFonts&) = delete;
  // False when a file is missing or the configuration could not be written: fontconfig is then left as it was.
  bool Ready() const { return FReady; }

private:
  const TScratchDir FScratch{"/tmp/pellimore-test-fonts-"};
  bool FReady = false, FHadOld = false;
  std::string FOld;
};

// DejaVu Sans for every family but monospace, as the game's own font is: the faces the tests' pictures and measures
// are taken in.
inline std::vector<std::string> DejaVuFiles() {
  return {PELLIMORE_TEST_FONTS "/DejaVuSans.ttf", PELLIMORE_TEST_FONTS "/DejaVuSansMono.ttf"};
}

// The faces desktops offer for the game's families where the system has no Verdana or MS Sans Serif: Debian's own
// DejaVu Sans, Liberation Sans (metric twin of Arial), Noto Sans (GNOME's and KDE's default).
struct TSubstitute {
  const char* Name;
  const char* Family;
  const char* Package;
  std::vector<std::string> Files;  // where the package puts it, by release
};

inline const TSubstitute Substitutes[] = {
    {"DejaVuSans", "DejaVu Sans", "fonts-dejavu-core", {PELLIMORE_TEST_FONTS "/DejaVuSans.ttf"}},
    {"LiberationSans", "Liberation Sans", "fonts-liberation2",
     {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"}},
    {"NotoSans", "Noto Sans", "fonts-noto-core", {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"}},
};

inline std::string SubstituteName(const ::testing::TestParamInfo<TSubstitute>& Info) { return Info.param.Name; }
inline void PrintTo(const TSubstitute& S, std::ostream* Out) { *Out << S.Name; }

// The substitute's file on this machine; empty where its package is not installed.
inline std::string InstalledFile(const TSubstitute& S) {
  for (const std::string& File : S.Files)
    if (std::filesystem::is_regular_file(File)) return File;
  return "";
}
