// The program's options and keys, one table of each, what --help prints from them, and the one parser of the options
// that the program's entry reads.
#include "CommandLine.h"

#include "Classes.h"
#include "Keys.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// ParseScale gives 0 for every value it refuses, and that 0 is stored before the test. So after
// --scale=3 --scale=9 the factor is 0 and the second argument is the refusal.
const char* TakeScale(TParsedOptions& Parsed, std::string_view Value) {
  Parsed.Scale = ParseScale(Value);
  return Parsed.Scale == 0 ? "the factor is a whole number from 1 to 8" : nullptr;
}

// The first question asked is the one answered.
template <TAnswer Answer>
const char* Ask(TParsedOptions& Parsed, std::string_view) {
  if (Parsed.Answer == anNone) Parsed.Answer = Answer;
  return nullptr;
}

// Between goes in only once Text holds something, so an empty list gives an empty string and
// leading empty items leave no separator behind.
std::string Joined(const std::vector<std::string>& Items, std::string_view Between) {
  std::string Text;
  for (const std::string& Item : Items) Text += (Text.empty() ? "" : std::string(Between)) + Item;
  return Text;
}

}  // namespace

// The order of the rows is the order of --help and of the written lists. ParseOptions calls Take
// without a null test on each row that is not orFormCreate's, so such a row must have one. A row
// for orFormCreate only documents the word: TForm1::FormCreate compares the words itself and needs
// its own branch.
const std::vector<TOption> OptionTable = {
    {"-big", "", "larger cells: a 400 x 400 play area instead of 320 x 320", "", orFormCreate, nullptr},
    {"-fullscreen", "", "play full screen",
     "the 512 x 384 picture enlarged by the largest whole factor that fits; -big and -fps then do nothing",
     orFormCreate, nullptr},
    {"-slow", "", "no slow-machine warning", "", orFormCreate, nullptr},
    {"-fps", "", "the wanted and the real frame rate and the lag in the title", "", orFormCreate, nullptr},
    {"--scale=", "N", "the window N times larger, N from 1 to 8 (default: the desktop's)",
     "any other N is a usage error (exit status 2); the desktop's scale is GDK_SCALE, else Xft.dpi / 96 rounded "
     "down, on X11, and the output's on Wayland",
     orEntry, TakeScale},
    {"--help", "", "print the options, the keys and where the readme is, and end", "", orEntryAnswer, Ask<anHelp>},
    {"--version", "", "print the version, and end", "", orEntryAnswer, Ask<anVersion>},
};

// The rows describe the keys and do not bind them; FormKeyDown has its own switch. Codes and
// InDialog go to PadControls to find the pad's controls. ListedWords splits Name at ", ", so a
// name for several keys must use exactly that separator.
const std::vector<TKey> KeyTable = {
    {{vkSpace}, "Space", "start the level", "", false},
    {{vkLeft, vkUp, vkRight, vkDown}, "arrow keys", "steer the hero",
     "before Space, choose where it sets off; the keypad's arrows too, with Num Lock off", false},
    {{vkReturn}, "Enter", "the next level, or a new game after a game over",
     "only once a level is cleared or lost; either Enter key", false},
    {{vkF1}, "F1", "the instructions, before the level starts", "", false},
    {{vkF2}, "F2", "one millisecond more between frames: slower", "", false},
    {{vkF3}, "F3", "one millisecond less between frames: faster", "", false},
    {{vkEscape}, "Esc", "quit at once", "", false},
    {{vkReturn, vkSpace, vkEscape}, "Enter, Space, Esc", "press OK in a message dialog",
     "Enter and Esc as they go down, Space as it comes up; a click does too", true},
};

TParsedOptions ParseOptions(int Argc, const char* const* Argv) {
  TParsedOptions Parsed;
  for (int I = 1; I < Argc; ++I) {
    const std::string_view Arg = Argv[I];
    for (const TOption& Option : OptionTable) {
      // These rows are left to the form, and their Take is nullptr, so they must be passed over
      // before the call below.
      if (Option.Reader == orFormCreate) continue;
      const std::string_view Word = Option.Word;
      // A word with a value matches as a prefix, any other only as the whole argument. --scale=3
      // is taken with the value "3" and --scale= with an empty one, which is refused, while
      // --scale without the "=" matches no row and is ignored.
      if (*Option.Argument ? !Arg.starts_with(Word) : Arg != Word) continue;
      // Take runs even after a refusal, so later values are still stored, but only the first
      // refusal keeps its text.
      if (const char* Why = Option.Take(Parsed, Arg.substr(Word.size())); Why && Parsed.Refusal.empty())
        Parsed.Refusal = std::string(Arg) + ": " + Why;
      break;
    }
  }
  return Parsed;
}

int ParseScale(std::string_view Text) {
  int Value = 0;
  const char* End = Text.data() + Text.size();
  // from_chars takes no leading blank or plus sign and reports an empty or overflowing number as
  // an error. It stops at the first character that is no digit, so for "4x" At is not End and the
  // result is 0; "-1" parses and fails the range test instead.
  const auto [At, Error] = std::from_chars(Text.data(), End, Value);
  return Error == std::errc() && At == End && Value >= 1 && Value <= 8 ? Value : 0;
}

std::vector<std::string> PadControlsOf(const TKey& Key) { return PadControls(Key.Codes, Key.InDialog); }

std::vector<std::string> UsageLines() {
  // Settings starts with the program's name, while Answers gets it with its first option. The
  // table gives "pellimore [-big] [-fullscreen] [-slow] [-fps] [--scale=N]" and "pellimore --help
  // | --version".
  std::string Settings = "pellimore", Answers;
  for (const TOption& Option : OptionTable) {
    const std::string Spelling = std::string(Option.Word) + Option.Argument;
    if (Option.Reader == orEntryAnswer)
      Answers += (Answers.empty() ? "pellimore " : " | ") + Spelling;
    else
      Settings += " [" + Spelling + "]";
  }
  // UsageText reads exactly these two by index, in this order.
  return {Settings, Answers};
}

std::string UsageText() {
  const std::vector<std::string> Lines = UsageLines();
  // The seven blanks are as wide as "Usage: ", so the second call stands under the first.
  return "Usage: " + Lines[0] + "\n       " + Lines[1] + "\n";
}

std::string LaidOut(const std::vector<std::vector<std::string>>& Rows, const TLayout& Layout) {
  // Each column but the last as wide as its widest cell within the limit, and two spaces after it.
  std::vector<std::size_t> Widths;
  for (const auto& Row : Rows)
    for (std::size_t C = 0; C + 1 < Row.size(); ++C) {
      // C rises by one from 0 in each row, so one new entry at a time is enough.
      if (Widths.size() <= C) Widths.push_back(0);
      // A cell over the limit does not count; it gets a line of its own below. With a limit of 20,
      // "-big" and "-fullscreen" make a column of 11.
      if (Row[C].size() <= Layout.Widest) Widths[C] = std::max(Widths[C], Row[C].size());
    }
  std::string Text;
  for (const auto& Row : Rows) {
    std::string Line(Layout.Indent, ' ');
    for (std::size_t C = 0; C + 1 < Row.size(); ++C) {
      Line += Row[C];
      // A cell wider than its column stands on a line of its own, the rest of the row below it.
      if (Row[C].size() > Widths[C]) {
        Text += Line + "\n";
        Line.assign(Layout.Indent, ' ');
        // Blanks up to the start of the next column: the indent, then each column so far with its
        // gap of two. The rest of the row then lines up with the rows around it.
        for (std::size_t Before = 0; Before <= C; ++Before) Line.append(Widths[Before] + 2, ' ');
      } else {
        Line.append(Widths[C] + 2 - Row[C].size(), ' ');
      }
    }
    // The last cell wrapped at the last blank within the margin, its further lines under its first.
    const std::size_t Hang = Line.size(), Room = Layout.Margin > Hang + 1 ? Layout.Margin - Hang : 1;
    std::string_view Rest = Row.back();
    // The body runs at least once, so a row whose last cell is empty still puts out its other
    // cells.
    do {
      std::size_t Cut = Rest.size();
      if (Cut > Room) {
        // The search starts at index Room itself, so a word that ends exactly at the margin stays
        // on the line.
        Cut = Rest.rfind(' ', Room);
        // With no blank in reach the first word is kept whole and runs past the margin; min turns
        // a missing blank into the length of the rest.
        if (Cut == std::string_view::npos || Cut == 0) Cut = std::min(Rest.find(' '), Rest.size());
      }
      Line += Rest.substr(0, Cut);
      Text += Line.substr(0, Line.find_last_not_of(' ') + 1) + "\n";
      // The blank at the cut goes too, so the next line does not begin with it. At least one
      // character is taken from a rest that is not empty, which ends the loop.
      Rest.remove_prefix(std::min(Cut + 1, Rest.size()));
      Line.assign(Hang, ' ');
    } while (!Rest.empty());
  }
  return Text;
}

std::string HelpText(std::string_view Readme) {
  std::vector<std::vector<std::string>> Options, Keys;
  for (const TOption& Option : OptionTable) Options.push_back({std::string(Option.Word) + Option.Argument, Option.Help});
  std::string InDialog;
  for (const TKey& Key : KeyTable) {
    // A row for dialogs does not enter the table of keys; it becomes a finished line in InDialog,
    // printed after that table.
    const std::string Pads = Joined(PadControlsOf(Key), ", ");
    if (Key.InDialog)
      InDialog += std::string("  ") + Key.Name + ", on a pad " + Pads + ": " + Key.Does + "\n";
    else
      Keys.push_back({Key.Name, Pads, Key.Does});
  }
  // Indent 2, margin 80, widest cell 20. The widest option spelling has 11 characters, so the help
  // texts start after 15 and have 65 left.
  const TLayout Help{2, 80, 20};
  return UsageText() +
         "\n"
         "An arcade game: steer the hero to the sugar cubes and away from the red stones.\n"
         "\n"
         "Options (each a word of its own; anything else is ignored):\n" +
         LaidOut(Options, Help) +
         "\n"
         "Keys, and on a gamepad:\n" +
         LaidOut(Keys, Help) + InDialog + "\nMore in " + std::string(Readme) + "\n";
}

int AnswerOptions(const TParsedOptions& Parsed, std::string_view Readme) {
  // A refusal goes before a question: --help with --scale=9 prints the usage error and returns 2.
  if (!Parsed.Refusal.empty()) {
    Say(Parsed.Refusal);
    std::fputs(UsageText().c_str(), stderr);
    return 2;
  }
  // main goes on only for a negative code, since 0 is already the code of an answered question.
  if (Parsed.Answer == anNone) return -1;
  std::fputs(Parsed.Answer == anHelp ? HelpText(Readme).c_str() : "pellimore 0.6a\n", stdout);
  // Output may still be buffered, so a failed write can show only at the flush; ferror catches one
  // that failed earlier.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
