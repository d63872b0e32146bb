// Fonts looked up through fontconfig: a lookup that never answers costs the text its system font once its time is
// up, said in one line, and not the game its life; through the font finder the text draws at once, takes the found
// font once the answer is in, and the finder ends with the program however it ends.
#include "Graphics.h"
#include "captured.h"
#include "font_trouble.h"
#include "scratch_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    if (FDir.empty()) return;
    FFifo = FDir + "/fonts.conf";
    if (mkfifo(FFifo.c_str(), 0600) != 0) return;
    if (const char* Old = std::getenv("FONTCONFIG_FILE")) FOld = Old;
    setenv("FONTCONFIG_FILE", FFifo.c_str(), 1);
    FReady = true;
  }
  ~TSilentConfig() {
    // The configuration the tests' own fonts set, where there is one.
    if (FOld.empty())
      unsetenv("FONTCONFIG_FILE");
    else
      setenv("FONTCONFIG_FILE", FOld.c_str(), 1);
    // A reader still waiting in open() is let through to an empty file, so that no process stays behind.
    GiveAnEnd();
  }
  TSilentConfig(const TSilentConfig&) = delete;
  TSilentConfig& operator=(const TSilentConfig&) = delete;
  bool Ready() const { return FReady; }

  // Opens the FIFO for writing and closes it: whoever waits to read it reads an empty file. Nothing happens where
  // nobody waits.
  void GiveAnEnd() const { Give(""); }

  // Gives whoever waits to read the configuration Text as the file's whole content; false where nobody waits.
  bool Give(const std::string& Text) const {
    if (FFifo.empty()) return false;
    const int Fd = open(FFifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (Fd < 0) return false;
    const bool Whole = write(Fd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
    close(Fd);
    return Whole;
  }
  const std::string& Dir() const { return FDir; }

private:
  // A folder of its own, and its path.
  const TScratchDir FScratch{"/tmp/pellimore-fifo-"};
  const std::string& FDir = FScratch.Path();
  std::string FFifo, FOld;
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

// ---------------------------------------------------------------------------------------------------------------
// The font finder, started as the program's entry starts it.

const char* const StatusText = "best score:0 | hit space to go! F1 for help";

// The finder this process started, by the name it gives itself: 0 while there is none (a finder that has ended and
// been waited for is none).
pid_t FinderOf(pid_t Parent) {
  for (const auto& Entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream Stat(Entry.path() / "stat");
    std::string Line;
    if (!std::getline(Stat, Line)) continue;
    const auto Open = Line.find('('), Close = Line.rfind(')');
    if (Open == std::string::npos || Close == std::string::npos) continue;
    std::istringstream Rest(Line.substr(Close + 2));
    char State = 0;
    pid_t Ppid = 0;
    Rest >> State >> Ppid;
    if (Line.substr(Open + 1, Close - Open - 1) == "pellimore-fonts" && Ppid == Parent)
      return static_cast<pid_t>(std::stoi(Entry.path().filename().string()));
  }
  return 0;
}

// The finder just started: it takes its name a moment after the fork.
pid_t AwaitFinderOf(pid_t Parent) {
  const auto Start = std::chrono::steady_clock::now();
  pid_t Finder;
  while (!(Finder = FinderOf(Parent)) && std::chrono::steady_clock::now() - Start < 5s)
    std::this_thread::sleep_for(1ms);
  return Finder;
}

// Whether a process is gone: ended, a zombie that nobody has waited for yet being as good as gone.
bool Gone(pid_t Pid) {
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Line;
  if (!std::getline(Stat, Line)) return true;
  const auto Close = Line.rfind(')');
  return Close != std::string::npos && Close + 2 < Line.size() && Line[Close + 2] == 'Z';
}

bool GoneWithin(pid_t Pid, std::chrono::milliseconds Limit) {
  const auto Start = std::chrono::steady_clock::now();
  while (!Gone(Pid)) {
    if (std::chrono::steady_clock::now() - Start > Limit) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// DejaVu Sans with its outlines drawn twice as large (half the units to the em): a system font whose text is told
// apart from the program's own by its width alone.
std::vector<std::uint8_t> LargeDejaVu() {
  std::vector<std::uint8_t> Font(DejaVuSans_ttf.Data, DejaVuSans_ttf.Data + DejaVuSans_ttf.Size);
  const unsigned Tables = Font[4] << 8 | Font[5];
  for (unsigned I = 0; I < Tables; ++I) {
    const std::size_t Entry = 12 + 16 * I;
    if (std::memcmp(&Font[Entry], "head", 4) != 0) continue;
    const std::size_t At = (std::size_t{Font[Entry + 8]} << 24 | Font[Entry + 9] << 16 | Font[Entry + 10] << 8 |
                            Font[Entry + 11]) + 18;
    const unsigned Units = (Font[At] << 8 | Font[At + 1]) / 2;
    Font[At] = static_cast<std::uint8_t>(Units >> 8);
    Font[At + 1] = static_cast<std::uint8_t>(Units);
  }
  return Font;
}

// The finder of the test's own for as long as it lives, with fontconfig's configuration a FIFO that the test hands
// over when it likes: until then the finder waits in fontconfig, as on a machine whose configuration never reads.
class TFinderOnHold {
public:
  TFinderOnHold() {
    if (!FConfig.Ready()) return;
    FFont = FConfig.Dir() + "/fonts/DejaVuSans-Large.ttf";
    std::filesystem::create_directory(FConfig.Dir() + "/fonts");
    const std::vector<std::uint8_t> Bytes = LargeDejaVu();
    std::ofstream(FFont, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()),
                                                  static_cast<std::streamsize>(Bytes.size()));
    StartFontFinder();
    FPid = AwaitFinderOf(getpid());
  }
  ~TFinderOnHold() {
    if (FPid > 0) kill(FPid, SIGCONT);
    StopFontFinder();
  }
  TFinderOnHold(const TFinderOnHold&) = delete;
  TFinderOnHold& operator=(const TFinderOnHold&) = delete;

  bool Ready() const { return FPid > 0 && std::filesystem::exists(FFont); }
  pid_t Pid() const { return FPid; }
  const std::string& Font() const { return FFont; }

  // Hands the configuration over, with the large font as the only one; false when the finder was not waiting.
  bool Release() const {
    const auto Start = std::chrono::steady_clock::now();
    const std::string Text = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>" +
                             FConfig.Dir() + "/fonts</dir><cachedir>" + FConfig.Dir() +
                             "/cache</cachedir></fontconfig>\n";
    // The finder may still be on its way to the file.
    while (!FConfig.Give(Text)) {
      if (std::chrono::steady_clock::now() - Start > 10s) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

private:
  TSilentConfig FConfig;
  std::string FFont;
  pid_t FPid = 0;
};

int WidthOf(TCanvasFont& Font, const std::string& Text) {
  int W = 0, H = 0;
  Font.Extent(Text, W, H);
  return W;
}

// The status line's font draws at once in the program's own while the finder waits in fontconfig, and in the found
// one from the first text after the answer on; that answer is kept for the run. Once the finder has read its
// configuration a font waits a moment for its answer: a dialog's, which keeps what it opened with, longer.
TEST(FontFinder, TextDrawsAtOnceAndInTheFoundFontFromTheFirstTextAfterTheAnswer) {
  TFinderOnHold Finder;
  ASSERT_TRUE(Finder.Ready());
  TCapturedStderr Said;
  const auto Start = std::chrono::steady_clock::now();
  TCanvasFont Status("verdana", 8);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, 1s) << "the font waited for the finder";
  EXPECT_EQ(Status.File(), "");
  EXPECT_EQ(WidthOf(Status, StatusText), 235);
  // A dialog does not wait for a finder that has not answered yet.
  const auto DialogStart = std::chrono::steady_clock::now();
  TCanvasFont Early("MS Sans Serif", 9, faSettle);
  EXPECT_LT(std::chrono::steady_clock::now() - DialogStart, 200ms);
  EXPECT_EQ(Early.File(), "");
  for (int I = 0; I < 10; ++I) {
    EXPECT_EQ(Status.Rendered(StatusText, 0xFFFFFF)->w, 235);
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(Finder.Release());
  int Texts = 0, Width = 0;
  const auto Released = std::chrono::steady_clock::now();
  while (Status.File().empty() && std::chrono::steady_clock::now() - Released < 10s) {
    Width = Status.Rendered(StatusText, 0xFFFFFF)->w;
    if (Status.File().empty()) {
      EXPECT_EQ(Width, 235) << "in another font before the answer";
    }
    ++Texts;
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(Status.File(), Finder.Font()) << "no answer in 10 s after " << Texts << " texts";
  // The first text after the answer is in the found font: twice as wide.
  EXPECT_GT(Width, 400);
  EXPECT_GT(WidthOf(Status, StatusText), 400);

  // Asked for no more: a finder that cannot answer (stopped) still has the family's answer at once, for the
  // surface's text and for a dialog's.
  ASSERT_EQ(kill(Finder.Pid(), SIGSTOP), 0);
  TCanvasFont Again("verdana", 8);
  EXPECT_EQ(Again.File(), Finder.Font());
  TCanvasFont Settled("verdana", 9, faSettle);
  EXPECT_EQ(Settled.File(), Finder.Font());
  // A family not asked before: the dialog waits a moment for a finder that has read its configuration, then opens
  // in the program's own font, and keeps it when the answer comes; the surface's text waits a shorter moment, and
  // follows.
  const auto Late = std::chrono::steady_clock::now();
  TCanvasFont Dialog("Tahoma", 9, faSettle);
  const auto Waited = std::chrono::steady_clock::now() - Late;
  EXPECT_GE(Waited, 400ms);
  EXPECT_LT(Waited, 2s);
  EXPECT_EQ(Dialog.File(), "");
  const int OwnWidth = WidthOf(Dialog, StatusText);
  const auto Later = std::chrono::steady_clock::now();
  TCanvasFont Follower("Tahoma", 9);
  EXPECT_LT(std::chrono::steady_clock::now() - Later, 300ms);
  EXPECT_EQ(Follower.File(), "");
  ASSERT_EQ(kill(Finder.Pid(), SIGCONT), 0);
  const auto Continued = std::chrono::steady_clock::now();
  while (Follower.File().empty() && std::chrono::steady_clock::now() - Continued < 10s) {
    Follower.Rendered(StatusText, 0);
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(Follower.File(), Finder.Font());
  EXPECT_EQ(WidthOf(Dialog, StatusText), OwnWidth);
  EXPECT_EQ(Dialog.Rendered(StatusText, 0)->w, OwnWidth);
  EXPECT_EQ(Dialog.File(), "");
  // A family not asked before, from a finder that answers: the surface's text has the found font from its first.
  EXPECT_EQ(TCanvasFont("Arial", 8).File(), Finder.Font());
  // Where the answer is in, a dialog opens in the found font.
  EXPECT_EQ(TCanvasFont("Tahoma", 9, faSettle).File(), Finder.Font());
  // The dialog that opened before any answer keeps the program's own font too.
  EXPECT_EQ(Early.File(), "");
  EXPECT_EQ(Said.Take(), "");
}

// Finders that cannot answer: fontconfig waits for ever on its configuration, crashes on its damaged cache, or
// offers a font that cannot draw. The text draws at once and all along in the program's own font, said once; a
// lookup that failed fails at once from then on.
struct TFinderTrouble {
  const char* Name;
  // What the one line says, and how long before it may come at the earliest.
  const char* Said;
  std::chrono::milliseconds NotBefore;
};

const TFinderTrouble FinderTroubles[] = {
    {"Silent", "pellimore: fontconfig cannot look up the font \"verdana\" (no answer in 10 s)", 10s},
    {"DamagedCache", "pellimore: fontconfig cannot look up the font \"verdana\" (it crashed: Segmentation fault)", 0ms},
    {"UndrawableFont", "pellimore: cannot draw with the font ", 0ms},
};

// Standard error into a file of its own for as long as it lives, read as it grows.
class TStderrFile {
public:
  TStderrFile() {
    char Name[] = "/tmp/pellimore-said-XXXXXX";
    FFd = mkstemp(Name);
    if (FFd < 0) return;
    FName = Name;
    std::fflush(stderr);
    FSaved = dup(2);
    dup2(FFd, 2);
  }
  ~TStderrFile() {
    if (FFd < 0) return;
    std::fflush(stderr);
    dup2(FSaved, 2);
    close(FSaved);
    close(FFd);
    unlink(FName.c_str());
  }
  TStderrFile(const TStderrFile&) = delete;
  TStderrFile& operator=(const TStderrFile&) = delete;

  std::string Text() const {
    std::ifstream In(FName);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  }

private:
  int FFd = -1, FSaved = -1;
  std::string FName;
};

std::vector<std::uint32_t> PixelsOf(const SDL_Surface* S) {
  const auto* P = static_cast<const std::uint32_t*>(S->pixels);
  return {P, P + S->h * S->pitch / 4};
}

// In a process of the test binary's own, where nothing has been said yet: draws the status line's text through a
// finder on such a machine until the line comes. Exits 0 when all was as it should be, else 1 after saying what was
// not.
[[noreturn]] void DrawThroughAFinderIn(const TFinderTrouble& Trouble) {
  std::string Wrong;
  const auto Check = [&Wrong](bool Ok, const std::string& What) {
    if (!Ok) Wrong += What + "\n";
  };
  const auto Since = [](std::chrono::steady_clock::time_point Start) {
    return std::chrono::steady_clock::now() - Start;
  };
  {
    std::vector<std::uint32_t> Own;
    {
      TFontTrouble NoFont(ftNoFont);
      TCanvasFont Reference("verdana", 8);
      Own = PixelsOf(Reference.Rendered(StatusText, 0xFFFFFF));
    }
    const std::string Kind = Trouble.Name;
    std::unique_ptr<TSilentConfig> Silent;
    std::unique_ptr<TFontTrouble> Fonts;
    if (Kind == "Silent")
      Silent = std::make_unique<TSilentConfig>();
    else
      Fonts = std::make_unique<TFontTrouble>(Kind == "DamagedCache" ? ftDamagedCache : ftUndrawableFont);
    Check(Silent ? Silent->Ready() : Fonts->Ready(), "no such machine");
    TStderrFile Said;
    StartFontFinder();
    Check(AwaitFinderOf(getpid()) > 0, "no finder");
    const auto Start = std::chrono::steady_clock::now();
    TCanvasFont Font("verdana", 8);
    Check(Since(Start) < 1s, "the font waited for the finder");
    // A dialog's font meanwhile waits for no finder that has not read its configuration, nor long for one that has.
    const auto DialogStart = std::chrono::steady_clock::now();
    { TCanvasFont Dialog("MS Sans Serif", 9, faSettle); }
    Check(Since(DialogStart) < 200ms, "the dialog's font waited for the finder");
    int Texts = 0;
    bool Ink = true;
    std::chrono::steady_clock::duration SaidAfter{};
    while (Said.Text().find(Trouble.Said) == std::string::npos) {
      if (Since(Start) > Trouble.NotBefore + 10s) break;
      Ink = Ink && PixelsOf(Font.Rendered(StatusText, 0xFFFFFF)) == Own;
      ++Texts;
      std::this_thread::sleep_for(10ms);
      SaidAfter = Since(Start);
    }
    const auto Seconds = [](std::chrono::steady_clock::duration D) {
      return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(D).count() / 1000.0) + " s";
    };
    Check(Ink, "a text of " + std::to_string(Texts) + " was not in the program's own font");
    Check(Said.Text().find(Trouble.Said) != std::string::npos,
          "after " + Seconds(Since(Start)) + " and " + std::to_string(Texts) + " texts, said: " + Said.Text());
    Check(SaidAfter >= Trouble.NotBefore, "said after " + Seconds(SaidAfter));
    // Once known, the failure costs nothing more: no wait, no word, the program's own letters.
    const auto After = std::chrono::steady_clock::now();
    TCanvasFont Again("verdana", 8);
    TCanvasFont Dialog("MS Sans Serif", 9, faSettle);
    Check(Since(After) < 200ms, "a font after the failure waited " + Seconds(Since(After)));
    Check(PixelsOf(Again.Rendered(StatusText, 0xFFFFFF)) == Own && PixelsOf(Font.Rendered(StatusText, 0xFFFFFF)) == Own,
          "the text after the failure is not in the program's own font");
    Check(Again.File().empty() && Dialog.File().empty(), "a font after the failure is the system's");
    std::this_thread::sleep_for(100ms);
    Again.Rendered(StatusText, 0xFFFFFF);
    const std::string Lines = Said.Text();
    Check(StandInLines(Lines) == 1, "said " + std::to_string(StandInLines(Lines)) + " times: " + Lines);
    // A finder that cannot answer has been ended; one that offered a font that cannot draw answers on.
    if (Kind == "UndrawableFont")
      Check(FinderOf(getpid()) > 0, "the finder has gone");
    else
      Check(FinderOf(getpid()) == 0, "the finder that failed still runs");
    StopFontFinder();
    Check(FinderOf(getpid()) == 0, "the finder outlived its end");
  }
  std::fputs(Wrong.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(Wrong.empty() ? 0 : 1);
}

void PrintTo(const TFinderTrouble& Trouble, std::ostream* Out) { *Out << Trouble.Name; }

class TFinderTroubleTest : public ::testing::TestWithParam<TFinderTrouble> {};

TEST_P(TFinderTroubleTest, TheTextDrawsAtOnceInTheProgramsOwnFontAndTheFailureIsSaidOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DrawThroughAFinderIn(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(FontFinder, TFinderTroubleTest, ::testing::ValuesIn(FinderTroubles),
                         [](const ::testing::TestParamInfo<TFinderTrouble>& Info) { return Info.param.Name; });

// However the program ends, its finder ends with it, even one that waits in fontconfig for ever: the end of main
// (the static objects' end), _exit (the display's loss), and a SIGKILL that leaves no code of the program's to run.
enum TProgramEnd { peReturn, peExit, peKilled };

// The finder runs ten steps below the game's priority, so that on one processor its start takes little more than
// what the game leaves; the game's own priority is its own.
TEST(FontFinder, RunsBelowTheGamesPriorityAndLeavesTheGamesAlone) {
  const auto NiceOf = [](pid_t Pid) {
    std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string Line;
    std::getline(Stat, Line);
    std::istringstream Fields(Line.substr(Line.rfind(')') + 2));
    std::string Field;
    // The state is field 3; the nice value is field 19.
    for (int I = 3; I <= 19; ++I) Fields >> Field;
    return std::stoi(Field);
  };
  const int Own = NiceOf(getpid());
  StartFontFinder();
  const pid_t Finder = AwaitFinderOf(getpid());
  ASSERT_GT(Finder, 0) << "no finder";
  EXPECT_EQ(NiceOf(Finder), std::min(Own + 10, 19));
  EXPECT_EQ(NiceOf(getpid()), Own);
  StopFontFinder();
}

TEST(FontFinder, TheFinderEndsWithTheProgramHoweverItEnds) {
  for (const TProgramEnd End : {peReturn, peExit, peKilled}) {
    SCOPED_TRACE(End);
    TSilentConfig Config;
    ASSERT_TRUE(Config.Ready());
    int Told[2];
    ASSERT_EQ(pipe(Told), 0);
    const pid_t Program = fork();
    ASSERT_GE(Program, 0);
    if (Program == 0) {
      close(Told[0]);
      StartFontFinder();
      const pid_t Finder = AwaitFinderOf(getpid());
      if (write(Told[1], &Finder, sizeof Finder) != sizeof Finder) _exit(2);
      close(Told[1]);
      if (End == peReturn) std::exit(0);
      if (End == peExit) _exit(0);
      for (;;) pause();
    }
    close(Told[1]);
    pid_t Finder = 0;
    const bool Read = read(Told[0], &Finder, sizeof Finder) == sizeof Finder;
    close(Told[0]);
    if (End == peKilled) kill(Program, SIGKILL);
    int Status = 0;
    ASSERT_EQ(waitpid(Program, &Status, 0), Program);
    ASSERT_TRUE(Read);
    ASSERT_GT(Finder, 0) << "no finder";
    EXPECT_TRUE(GoneWithin(Finder, 5s)) << "the finder " << Finder << " outlived the program";
  }
}

}  // namespace
