// The tests' scratch folders go however the process that made them ends: its own end of scope, exit() or _exit()
// with the folder's owner still alive (a death test's child), or a SIGKILL to its whole process group (a timeout).
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

enum TEnd { enScopeEnds, enExit, enUnderscoreExit, enGroupKilled };

struct TEndCase {
  const char* Name;
  TEnd End;
};

const TEndCase Ends[] = {
    {"ScopeEnds", enScopeEnds},
    {"Exit", enExit},
    {"UnderscoreExit", enUnderscoreExit},
    {"GroupKilled", enGroupKilled},
};

void PrintTo(const TEndCase& Case, std::ostream* Out) { *Out << Case.Name; }

class TScratchDirEnd : public ::testing::TestWithParam<TEndCase> {};

// In a child of its own group: makes a folder, writes its path to Told (ending with a newline), then ends as End says.
[[noreturn]] void MakeAndEnd(TEnd End, int Told) {
  setpgid(0, 0);
  {
    const TScratchDir Dir("/tmp/pellimore-scratch-");
    const std::string Line = Dir.Path() + "\n";
    if (Dir.Path().empty() || write(Told, Line.data(), Line.size()) != static_cast<ssize_t>(Line.size())) _exit(2);
    close(Told);
    if (End == enExit) std::exit(0);
    if (End == enUnderscoreExit) _exit(0);
    if (End == enGroupKilled)
      for (;;) pause();
  }
  _exit(0);
}

TEST_P(TScratchDirEnd, TheFolderIsGoneOnceItsProcessHasEnded) {
  int Told[2];
  ASSERT_EQ(pipe(Told), 0);
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    close(Told[0]);
    MakeAndEnd(GetParam().End, Told[1]);
  }
  close(Told[1]);
  std::string Path;
  char C;
  while (read(Told[0], &C, 1) == 1 && C != '\n') Path += C;
  close(Told[0]);
  if (GetParam().End == enGroupKilled) kill(-Child, SIGKILL);
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_FALSE(Path.empty()) << "the child made no folder";
  ASSERT_EQ(Path.rfind("/tmp/pellimore-scratch-", 0), 0u) << Path;
  const auto Start = std::chrono::steady_clock::now();
  while (std::filesystem::exists(Path) && std::chrono::steady_clock::now() - Start < 10s)
    std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(std::filesystem::exists(Path)) << Path << " outlived the process that made it";
}

INSTANTIATE_TEST_SUITE_P(Ends, TScratchDirEnd, ::testing::ValuesIn(Ends),
                         [](const ::testing::TestParamInfo<TEndCase>& Info) { return Info.param.Name; });

// The folder is there, and the process's own, for as long as its owner lives, and stays until the owner goes even
// when a child forked meanwhile has ended.
TEST(ScratchDir, TheFolderStaysWhileItsOwnerLives) {
  std::string Path;
  {
    const TScratchDir Dir("/tmp/pellimore-scratch-");
    Path = Dir.Path();
    ASSERT_FALSE(Path.empty());
    EXPECT_TRUE(std::filesystem::is_directory(Path));
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) _exit(0);
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(std::filesystem::is_directory(Path)) << "a child's end took the folder";
  }
  EXPECT_FALSE(std::filesystem::exists(Path));
}

}  // namespace
