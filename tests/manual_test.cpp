// The lists of keys and options in README.TXT, README.md and the manual page: the committed files hold the tables'
// lists, a stale list is written anew with the rest of the file kept, and a file without its lists is refused.
#include "Manual.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string SourceFile(const std::string& Path) {
  std::ifstream In(std::string(PELLIMORE_SOURCE_DIR) + "/" + Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

std::vector<std::string> LinesOf(const std::string& Text) {
  std::vector<std::string> Lines;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
  return Lines;
}

// The lines that differ, with three of context, as diff -u shows them.
std::string Difference(const std::string& From, const std::string& To) {
  return ::testing::internal::edit_distance::CreateUnifiedDiff(LinesOf(From), LinesOf(To));
}

class Lists : public ::testing::TestWithParam<TDocument> {};

TEST_P(Lists, AreTheTablesInTheCommittedFile) {
  const TDocument& Document = GetParam();
  const std::string Text = SourceFile(Document.Path);
  ASSERT_FALSE(Text.empty()) << Document.Path;
  const std::string Lists = Document.WithLists(Text);
  EXPECT_TRUE(Lists == Text) << Document.Path << " lists other keys or options than the tables of "
                             << "src/CommandLine.cpp; make docs writes them anew. The lines with - are the file's, "
                             << "with + the tables':\n"
                             << Difference(Text, Lists);
}

// Every line of a stale row gone, and a line before the lists that is no list's: the lists come back whole, and that
// line stays.
TEST_P(Lists, AreWrittenAnewAndTheRestKept) {
  const TDocument& Document = GetParam();
  const std::string Text = SourceFile(Document.Path);
  std::istringstream In(Text);
  std::string Stale = "A line of the file's own.\n", Line;
  while (std::getline(In, Line))
    if (Line.find("F3") == std::string::npos) Stale += Line + "\n";
  ASSERT_NE(Stale.size(), Text.size() + 26) << Document.Path << " names no F3";
  const std::string Want = "A line of the file's own.\n" + Document.WithLists(Text), Got = Document.WithLists(Stale);
  EXPECT_TRUE(Got == Want) << Document.Path << ", written from the stale rows (-) and as it should be (+):\n"
                           << Difference(Got, Want);
}

INSTANTIATE_TEST_SUITE_P(Documents, Lists, ::testing::ValuesIn(Documents), [](const auto& Info) {
  std::string Name;
  for (const char C : std::string(Info.param.Path)) Name += std::isalnum(static_cast<unsigned char>(C)) ? C : '_';
  return Name;
});

TEST(Lists, FitTheReadmesMargin) {
  std::istringstream In(ReadmeWithLists(SourceFile("README.TXT")));
  for (std::string Line; std::getline(In, Line);) EXPECT_LE(Line.size(), 78u) << Line;
}

struct TMissingCase {
  const char* Name;
  std::string (*WithLists)(std::string_view);
  std::string Text, Why;
};

class MissingList : public ::testing::TestWithParam<TMissingCase> {};

TEST_P(MissingList, IsAnErrorThatNamesIt) {
  const TMissingCase& C = GetParam();
  try {
    C.WithLists(C.Text);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& E) {
    EXPECT_EQ(std::string(E.what()), C.Why);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingList,
    ::testing::Values(
        TMissingCase{"ReadmeWithoutKeys", ReadmeWithLists, "HOW TO PLAY\n-----------\n\n  Space  start\n", "no heading KEYS"},
        TMissingCase{"ReadmeKeysWithoutList", ReadmeWithLists, "KEYS\n----\n\nSpace starts.\n\nGAMEPADS\n--------\n\n  A\n",
                     "no indented list under KEYS"},
        TMissingCase{"ManualWithoutKeys", ManualWithLists, ".SH SYNOPSIS\n.SH OPTIONS\n.TP\n.B \\-big\nx\n",
                     "no section KEYS"},
        TMissingCase{"ManualOptionsUntagged", ManualWithLists, ".SH SYNOPSIS\n.SH OPTIONS\nNone.\n.SH KEYS\n.TP\n",
                     "no tagged paragraph in section OPTIONS"},
        TMissingCase{"MarkdownWithoutPlaying", MarkdownWithLists, "## Play\n\n| a |\n|---|\n", "no section Playing"},
        TMissingCase{"MarkdownOneTable", MarkdownWithLists, "## Playing\n\n| a |\n|---|\n\n## Read on\n\n| b |\n|---|\n",
                     "the section Playing holds 1 tables, not the keys' and the options'"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
