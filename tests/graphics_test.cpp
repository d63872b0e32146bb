// Fonts looked up through fontconfig: a lookup that never answers costs the text its system font once its time is
// up, said in one line, and not the game its life.
#include "Graphics.h"
#include "captured.h"
#include "font_trouble.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The lookup's limit, as the player waits it: the real one.
constexpr auto Limit = 10s;
// A lookup that outlasts the limit by this much has none: the configuration is then given an end, so that the test
// ends and says how long it waited instead of holding the run.
constexpr auto NoLimit = 30s;

// fontconfig's configuration file a FIFO that nobody writes: opening it waits for ever.
class TSilentConfig {
public:
  TSilentConfig() {
    char Dir[] = "/tmp/pellimore-fifo-XXXXXX";
    if (!mkdtemp(Dir)) return;
    FDir = Dir;
    FFifo = FDir + "/fonts.conf";
    if (mkfifo(FFifo.c_str(), 0600) != 0) return;
    setenv("FONTCONFIG_FILE", FFifo.c_str(), 1);
    FReady = true;
  }
  ~TSilentConfig() {
    unsetenv("FONTCONFIG_FILE");
    // A reader still waiting in open() is let through to an empty file, so that no process stays behind.
    GiveAnEnd();
    std::error_code Ignored;
    std::filesystem::remove_all(FDir, Ignored);
  }
  TSilentConfig(const TSilentConfig&) = delete;
  TSilentConfig& operator=(const TSilentConfig&) = delete;
  bool Ready() const { return FReady; }

  // Opens the FIFO for writing and closes it: whoever waits to read it reads an empty file. Nothing happens where
  // nobody waits.
  void GiveAnEnd() const {
    if (FFifo.empty()) return;
    const int Fd = open(FFifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (Fd >= 0) close(Fd);
  }

private:
  std::string FDir, FFifo;
  bool FReady = false;
};

// Looks up the status line's font with fontconfig stalled, in a process of the test binary's own: the failure is
// said once in a process, and another test before this one may have said it already. Exits 0 when all was as it
// should be, else 1 after saying what was not.
[[noreturn]] void LookUpWithASilentConfig() {
  std::string Wrong;
  const auto Check = [&Wrong](bool Ok, const std::string& What) {
    if (!Ok) Wrong += What + "\n";
  };
  {
    TSilentConfig Config;
    Check(Config.Ready(), "no FIFO for the configuration");
    std::atomic<bool> Answered{false};
    std::thread Watchdog([&] {
      const auto Start = std::chrono::steady_clock::now();
      while (!Answered) {
        std::this_thread::sleep_for(100ms);
        if (std::chrono::steady_clock::now() - Start > NoLimit) Config.GiveAnEnd();
      }
    });
    std::string Said;
    std::chrono::steady_clock::duration Waited{};
    std::string File = "(none)";
    int W = 0, H = 0, Ink = 0;
    {
      TCapturedStderr Captured;
      const auto Start = std::chrono::steady_clock::now();
      try {
        TCanvasFont Font("verdana", 8);
        Waited = std::chrono::steady_clock::now() - Start;
        Answered = true;
        File = Font.File();
        const std::string Text = "best score:0 | hit space to go! F1 for help";
        Font.Extent(Text, W, H);
        SDL_Surface* Glyphs = Font.Rendered(Text, 0xFFFFFF);
        for (int Y = 0; Y < Glyphs->h; ++Y)
          for (int X = 0; X < Glyphs->w; ++X) {
            Uint8 R, G, B, A;
            SDL_GetRGBA(static_cast<const Uint32*>(Glyphs->pixels)[Y * Glyphs->pitch / 4 + X], Glyphs->format, &R,
                        &G, &B, &A);
            Ink += A == 255;
          }
      } catch (const std::exception& E) {
        Answered = true;
        Check(false, std::string("the font raised: ") + E.what());
      }
      Said = Captured.Take();
    }
    Watchdog.join();
    const auto Seconds = std::chrono::duration_cast<std::chrono::milliseconds>(Waited).count() / 1000.0;
    Check(Waited >= Limit, "gave up after " + std::to_string(Seconds) + " s, before its limit");
    Check(Waited < Limit + 10s, "waited " + std::to_string(Seconds) + " s for a lookup that never answers");
    Check(File.empty(), "the font is \"" + File + "\", not the program's own");
    Check(W == 235 && H == 13, "the text measures " + std::to_string(W) + "x" + std::to_string(H) + ", not 235x13");
    Check(Ink > 100, "the text has " + std::to_string(Ink) + " pixels of ink");
    Check(StandInLines(Said) == 1, "said " + std::to_string(StandInLines(Said)) + " times: " + Said);
    Check(Said.find("pellimore: fontconfig cannot look up the font \"verdana\" (no answer in 10 s)") !=
              std::string::npos,
          "said: " + Said);
  }
  std::fputs(Wrong.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(Wrong.empty() ? 0 : 1);
}

TEST(FontLookup, ALookupThatNeverAnswersIsGivenUpAfterItsLimitForTheProgramsOwnFont) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LookUpWithASilentConfig(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
