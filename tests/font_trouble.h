// Machines whose fonts fail the game, for as long as a TFontTrouble lives: no font at all, the only font damaged so
// that it opens but draws nothing, or a damaged fontconfig cache that crashes whoever trusts it.
#pragma once

#include "FallbackFont.h"
#include "scratch_dir.h"

#include <fontconfig/fontconfig.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

enum TFontTroubleKind { ftNoFont, ftUndrawableFont, ftDamagedCache };

// How often the program said in Said that its own font stands in for the system's.
inline int StandInLines(const std::string& Said) {
  int N = 0;
  for (std::size_t At = Said.find("the program's own font stands in"); At != std::string::npos;
       At = Said.find("the program's own font stands in", At + 1))
    ++N;
  return N;
}

class TFontTrouble {
public:
  explicit TFontTrouble(TFontTroubleKind Kind) {
    if (FDir.empty()) return;
    const char* Old = std::getenv("FONTCONFIG_FILE");
    FHadOld = Old != nullptr;
    if (Old) FOld = Old;
    const std::string Config = FDir + "/fonts.conf";
    setenv("FONTCONFIG_FILE", Config.c_str(), 1);
    std::string Body;
    if (Kind != ftNoFont) {
      std::filesystem::create_directory(FDir + "/fonts");
      std::vector<std::uint8_t> Font(DejaVuSans_ttf.Data, DejaVuSans_ttf.Data + DejaVuSans_ttf.Size);
      if (Kind == ftUndrawableFont && !SpoilOutlines(Font)) return;
      if (!Write(FDir + "/fonts/DejaVuSans.ttf", Font)) return;
      Body = "<dir>" + FDir + "/fonts</dir><cachedir>" + FDir + "/cache</cachedir>";
    }
    const std::string Text = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>" +
                             Body + "</fontconfig>\n";
    if (!Write(Config, std::vector<std::uint8_t>(Text.begin(), Text.end()))) return;
    FReady = Kind != ftDamagedCache || SpoilCache();
  }
  ~TFontTrouble() {
    if (FDir.empty()) return;
    if (FHadOld)
      setenv("FONTCONFIG_FILE", FOld.c_str(), 1);
    else
      unsetenv("FONTCONFIG_FILE");
  }
  TFontTrouble(const TFontTrouble&) = delete;
  TFontTrouble& operator=(const TFontTrouble&) = delete;
  bool Ready() const { return FReady; }

  // What fontconfig itself, trusted in a process of its own, does with a lookup: 'f' finds a file, 'n' finds none,
  // 'c' crashes.
  static char Lookup() {
    const pid_t Child = fork();
    if (Child == 0) {
      const rlimit NoCore{0, 0};
      setrlimit(RLIMIT_CORE, &NoCore);
      for (const int Signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(Signal, SIG_DFL);
      FcConfig* Config = FcInitLoadConfigAndFonts();
      FcPattern* Pattern = FcNameParse(reinterpret_cast<const FcChar8*>("verdana"));
      FcConfigSubstitute(Config, Pattern, FcMatchPattern);
      FcDefaultSubstitute(Pattern);
      FcResult Result;
      FcPattern* Match = FcFontMatch(Config, Pattern, &Result);
      FcChar8* File = nullptr;
      _exit(Match && FcPatternGetString(Match, FC_FILE, 0, &File) == FcResultMatch && File ? 0 : 1);
    }
    int Status = 0;
    if (Child < 0 || waitpid(Child, &Status, 0) != Child) return '?';
    if (WIFSIGNALED(Status)) return 'c';
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? 'f' : 'n';
  }

private:
  static bool Write(const std::string& Path, const std::vector<std::uint8_t>& Bytes) {
    std::ofstream Out(Path, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    return static_cast<bool>(Out);
  }

  static std::uint32_t Big(const std::vector<std::uint8_t>& B, std::size_t At) {
    return static_cast<std::uint32_t>(B[At]) << 24 | B[At + 1] << 16 | B[At + 2] << 8 | B[At + 3];
  }

  // Every outline unreadable: each glyph then claims 0x7F7F contours, which FreeType refuses. The table directory,
  // the names and the character map stay, so that fontconfig lists the font and SDL_ttf opens it.
  static bool SpoilOutlines(std::vector<std::uint8_t>& Font) {
    if (Font.size() < 12) return false;
    const unsigned Tables = Font[4] << 8 | Font[5];
    for (unsigned I = 0; I < Tables && 12 + 16 * I + 16 <= Font.size(); ++I) {
      const std::size_t Entry = 12 + 16 * I;
      if (std::memcmp(&Font[Entry], "glyf", 4) != 0) continue;
      const std::uint32_t Offset = Big(Font, Entry + 8), Length = Big(Font, Entry + 12);
      if (Offset + static_cast<std::size_t>(Length) > Font.size()) return false;
      std::memset(&Font[Offset], 0x7F, Length);
      return true;
    }
    return false;
  }

  // fontconfig writes the folder's cache on its first lookup; then four bytes of it after another are overwritten
  // until fontconfig crashes on the cache, which it still takes for valid.
  bool SpoilCache() {
    if (Lookup() != 'f') return false;
    std::filesystem::path Cache;
    for (const auto& Entry : std::filesystem::directory_iterator(FDir + "/cache"))
      if (Entry.path().string().find(".cache-") != std::string::npos) Cache = Entry.path();
    if (Cache.empty()) return false;
    std::ifstream In(Cache, std::ios::binary);
    const std::vector<std::uint8_t> Good((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // Past the header, whose damage fontconfig notices.
    for (std::size_t At = 64; At + 4 <= Good.size(); At += 4) {
      std::vector<std::uint8_t> Bad = Good;
      std::memset(&Bad[At], 'A', 4);
      if (Write(Cache.string(), Bad) && Lookup() == 'c') return true;
    }
    return false;
  }

  // A folder of its own, and its path.
  const TScratchDir FScratch{"/tmp/pellimore-fonts-"};
  const std::string& FDir = FScratch.Path();
  bool FReady = false, FHadOld = false;
  std::string FOld;
};
