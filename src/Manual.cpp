// The lists of keys, pad controls and options in the player's readme, README.md and the manual page, written from
// the tables of CommandLine.
#include "Manual.h"

#include "CommandLine.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

using TLines = std::vector<std::string>;
using TRows = std::vector<std::vector<std::string>>;

// The text's lines; joined again with a line feed between two they give the text back, a last line feed included.
TLines Split(std::string_view Text) {
  TLines Lines;
  // Each pass adds one line, so the result is never empty: "a\n" gives "a" and "", and an empty
  // text gives a single empty line.
  for (std::size_t From = 0;;) {
    const std::size_t To = Text.find('\n', From);
    Lines.emplace_back(Text.substr(From, To == std::string_view::npos ? std::string_view::npos : To - From));
    if (To == std::string_view::npos) return Lines;
    From = To + 1;
  }
}

std::string Join(const TLines& Lines) {
  std::string Text;
  // The index decides about the line feed, not whether Text is empty as in Joined. Otherwise empty
  // lines at the start of a document would be lost.
  for (std::size_t I = 0; I < Lines.size(); ++I) Text += (I ? "\n" : "") + Lines[I];
  return Text;
}

// Lines [From, To) of Lines replaced by the lines of Block, which ends with a line feed.
void Replace(TLines& Lines, std::size_t From, std::size_t To, const std::string& Block) {
  TLines New = Split(Block);
  // The line feed at the end of Block makes Split add an empty last line, which would otherwise
  // become a blank line in the document. A Block without that line feed would lose its last real
  // line here.
  New.pop_back();
  // This invalidates iterators into Lines and moves the lines after To, so callers pass indices
  // and look up or order their places accordingly.
  Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(From), Lines.begin() + static_cast<std::ptrdiff_t>(To));
  Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(From), New.begin(), New.end());
}

std::string Joined(const std::vector<std::string>& Items, std::string_view Between) {
  std::string Text;
  for (const std::string& Item : Items) Text += (Text.empty() ? "" : std::string(Between)) + Item;
  return Text;
}

// For -fullscreen this gives "play full screen; the 512 x 384 picture enlarged by ..."; an empty
// More adds no semicolon.
std::string With(const char* Line, const char* More) { return *More ? std::string(Line) + "; " + More : Line; }

std::string Spelling(const TOption& Option) { return std::string(Option.Word) + Option.Argument; }

// --- README.TXT

const TLayout ReadmeLayout{2, 78, 12};

bool IsHeading(const TLines& Lines, std::size_t I) {
  // The underline must be dashes of the heading's own length, "----" under "KEYS". An empty line
  // is ruled out first, because two empty lines in a row would pass the other tests.
  return I + 1 < Lines.size() && !Lines[I].empty() && Lines[I + 1].size() == Lines[I].size() &&
         Lines[I + 1].find_first_not_of('-') == std::string::npos;
}

// Two blanks are also the indent of every block written into the readme, so a written list is
// found again the next time.
bool Indented(const std::string& Line) { return Line.starts_with("  "); }

// The first indented block of the section under Heading, blank lines within it included, replaced by Block.
void ReplaceIndentedBlock(TLines& Lines, const std::string& Heading, const std::string& Block) {
  std::size_t At = 0;
  while (At < Lines.size() && !(Lines[At] == Heading && IsHeading(Lines, At))) ++At;
  if (At == Lines.size()) throw std::runtime_error("no heading " + Heading);
  // Past the heading and its underline. Text before the list is kept, and the search stops at the
  // next heading so that a section without a list does not take the list of the following one.
  std::size_t From = At + 2;
  while (From < Lines.size() && !Indented(Lines[From]) && !IsHeading(Lines, From)) ++From;
  if (From == Lines.size() || !Indented(Lines[From])) throw std::runtime_error("no indented list under " + Heading);
  std::size_t To = From;
  // A blank line belongs to the block only when an indented line follows it directly. The blank
  // line before the next paragraph or heading thus stays in the document, while the one between
  // the usage lines and the options is replaced with them.
  while (To < Lines.size() && (Indented(Lines[To]) || (Lines[To].empty() && To + 1 < Lines.size() &&
                                                       Indented(Lines[To + 1]))))
    ++To;
  Replace(Lines, From, To, Block);
}

// --- the manual page

// Text as roff prints it: backslashes doubled, the dash of an option a minus sign, no line taken for a request.
std::string Roff(std::string_view Text) {
  std::string Out;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    // The dash is judged by the character before it in Text: "--help" becomes "\-\-help", while
    // the hyphen in "slow-machine" stays as it is.
    if (C == '\\')
      Out += "\\\\";
    else if (C == '-' && (I == 0 || Text[I - 1] == ' ' || Text[I - 1] == '(' || Text[I - 1] == '-'))
      Out += "\\-";
    else
      Out += C;
  }
  // roff reads a dot or an apostrophe at the start of a line as a request. The zero-width \& in
  // front prevents that and prints nothing.
  if (!Out.empty() && (Out[0] == '.' || Out[0] == '\'')) Out.insert(0, "\\&");
  return Out;
}

// A list's line as a sentence of its own.
std::string Sentence(std::string Text) {
  // toupper is undefined for a negative char, hence the cast to unsigned char first.
  if (!Text.empty()) Text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(Text[0])));
  if (!Text.ends_with('.')) Text += '.';
  // Escaping comes last, so that the capital and the full stop are set on the plain text and not
  // on an escape.
  return Roff(Text);
}

// The body of the section .SH Name: from its first line to the next section, or from its first tagged paragraph.
void ReplaceSection(TLines& Lines, const std::string& Name, bool FromFirstTag, const std::string& Block) {
  const auto Start = std::find(Lines.begin(), Lines.end(), ".SH " + Name);
  if (Start == Lines.end()) throw std::runtime_error("no section " + Name);
  // The search starts after the section's own .SH line, which would otherwise end it at once.
  const auto End = std::find_if(Start + 1, Lines.end(), [](const std::string& L) { return L.starts_with(".SH"); });
  // With FromFirstTag the introduction before the first .TP stays. Everything from there to End is
  // replaced, including any plain text after the last tagged paragraph. The search is bounded by
  // End, so a tag of the next section is not taken.
  const auto From = FromFirstTag ? std::find(Start + 1, End, ".TP") : Start + 1;
  // Without FromFirstTag, From equal to End is just an empty section, which Block then fills.
  if (From == End && FromFirstTag) throw std::runtime_error("no tagged paragraph in section " + Name);
  Replace(Lines, static_cast<std::size_t>(From - Lines.begin()), static_cast<std::size_t>(End - Lines.begin()), Block);
}

// .TP takes the line after it as the tag and what follows as the indented paragraph, so Tag must
// be a single line.
std::string Tagged(const std::string& Tag, const std::string& Text) { return ".TP\n" + Tag + "\n" + Text + "\n"; }

// --- README.md

std::string Cell(std::string_view Text) {
  std::string Out;
  // A bare bar would end the cell in a Markdown table.
  for (const char C : Text) Out += C == '|' ? std::string("\\|") : std::string(1, C);
  return Out;
}

std::string Table(const TLines& Head, const TRows& Rows) {
  std::string Text = "| " + Joined(Head, " | ") + " |\n|";
  // One group for each column after the opening bar, so three headings give "|---|---|---|". Each
  // row must have as many cells as Head.
  for (std::size_t I = 0; I < Head.size(); ++I) Text += "---|";
  Text += "\n";
  for (const auto& Row : Rows) {
    TLines Cells;
    for (const std::string& C : Row) Cells.push_back(Cell(C));
    Text += "| " + Joined(Cells, " | ") + " |\n";
  }
  return Text;
}

}  // namespace

std::string ReadmeWithLists(std::string_view Text) {
  TLines Lines = Split(Text);
  TRows Keys, Pads, Options;
  for (const TKey& Key : KeyTable) {
    Keys.push_back({Key.Name, With(Key.Does, Key.More)});
    // Keys without a control on the pad are left out of the pads' list but stay in the keys'.
    if (const auto Controls = PadControlsOf(Key); !Controls.empty())
      Pads.push_back({Joined(Controls, ", "), std::string(Key.Name) + ": " + Key.Does});
  }
  for (const TOption& Option : OptionTable) Options.push_back({Spelling(Option), With(Option.Help, Option.More)});
  std::string Usage;
  for (const std::string& Line : UsageLines()) Usage += "  " + Line + "\n";
  ReplaceIndentedBlock(Lines, "KEYS", LaidOut(Keys, ReadmeLayout));
  // The control names stand in the first column here, with a limit of 18 instead of the 12 of
  // ReadmeLayout. Each call looks for its heading anew, so lines moved by the one before do no
  // harm.
  ReplaceIndentedBlock(Lines, "GAMEPADS", LaidOut(Pads, {2, 78, 18}));
  ReplaceIndentedBlock(Lines, "OPTIONS", Usage + "\n" + LaidOut(Options, ReadmeLayout));
  return Join(Lines);
}

std::string ManualWithLists(std::string_view Text) {
  TLines Lines = Split(Text);
  // Synopsis already holds the bold program name that the settings follow; the line with the
  // questions is added after the loop, once Answers is complete.
  std::string Synopsis = ".B pellimore\n", Answers, Options, Keys, Pads;
  for (const TOption& Option : OptionTable) {
    const std::string Word = Roff(Option.Word);
    // .RB sets its arguments in roman and bold by turns: the brackets roman, the word bold. The
    // row with a value gives ".RB [ \-\-scale=\fIN\fR ]", the value in italics.
    if (Option.Reader == orEntryAnswer) Answers += (Answers.empty() ? "" : " \" | \" ") + Word;
    else Synopsis += ".RB [ " + Word + (*Option.Argument ? "\\fI" + std::string(Option.Argument) + "\\fR" : "") + " ]\n";
    // .BI sets the word bold and the value italic and joins them without a blank, so ".BI
    // \-\-scale= N" prints as --scale=N.
    Options += Tagged(*Option.Argument ? ".BI " + Word + " " + Option.Argument : ".B " + Word,
                      Sentence(With(Option.Help, Option.More)));
  }
  // .BR alternates bold and roman, which is why the bar between two questions is a quoted argument
  // of its own.
  Synopsis += ".br\n.B pellimore\n.BR " + Answers + "\n";
  for (const TKey& Key : KeyTable) {
    Keys += Tagged(".B " + Roff(Key.Name), Sentence(With(Key.Does, Key.More)));
    if (const auto Controls = PadControlsOf(Key); !Controls.empty())
      Pads += Tagged(".B " + Roff(Joined(Controls, ", ")), Sentence(std::string(Key.Name) + ": " + Key.Does));
  }
  // The synopsis is replaced whole; the other three sections keep their text before the first tag.
  ReplaceSection(Lines, "SYNOPSIS", false, Synopsis);
  ReplaceSection(Lines, "OPTIONS", true, Options);
  ReplaceSection(Lines, "KEYS", true, Keys);
  ReplaceSection(Lines, "GAMEPADS", true, Pads);
  return Join(Lines);
}

std::string MarkdownWithLists(std::string_view Text) {
  TLines Lines = Split(Text);
  const auto Start = std::find(Lines.begin(), Lines.end(), "## Playing");
  if (Start == Lines.end()) throw std::runtime_error("no section Playing");
  // The blank after the two signs matters: a "### " heading does not match and stays part of the
  // section.
  const auto End = std::find_if(Start + 1, Lines.end(), [](const std::string& L) { return L.starts_with("## "); });
  // The section's tables, each a run of lines that begin with a bar.
  std::vector<std::pair<std::size_t, std::size_t>> Tables;
  // Start is the heading and begins with no bar, so L - 1 is read only from the line after it on
  // and never lies before the first line.
  for (auto L = Start; L != End; ++L)
    if (L->starts_with('|') && !(L - 1)->starts_with('|'))
      Tables.emplace_back(L - Lines.begin(),
                          std::find_if(L, End, [](const std::string& R) { return !R.starts_with('|'); }) - Lines.begin());
  // The tables are told apart only by their place, the keys' first and the options' second, so any
  // other number is an error before a line is changed.
  if (Tables.size() != 2) throw std::runtime_error("the section Playing holds " + std::to_string(Tables.size()) +
                                                   " tables, not the keys' and the options'");
  TRows Keys, Options;
  // Three cells to match the three headings below; a key without a pad control gets an empty
  // middle cell.
  for (const TKey& Key : KeyTable) Keys.push_back({Key.Name, Joined(PadControlsOf(Key), ", "), With(Key.Does, Key.More)});
  for (const TOption& Option : OptionTable) Options.push_back({"`" + Spelling(Option) + "`", With(Option.Help, Option.More)});
  // The later table first, so that the earlier one's lines stay where they were found.
  Replace(Lines, Tables[1].first, Tables[1].second, Table({"Option", "What it does"}, Options));
  Replace(Lines, Tables[0].first, Tables[0].second, Table({"Key", "On a pad", "What it does"}, Keys));
  return Join(Lines);
}

const std::vector<TDocument> Documents = {
    {"README.TXT", ReadmeWithLists},
    {"README.md", MarkdownWithLists},
    {"data/pellimore.6", ManualWithLists},
};

std::vector<std::string> ListedWords() {
  std::vector<std::string> Words;
  const auto Add = [&](const std::string& Word) {
    // Enter, Space and Esc stand in two rows of KeyTable each; a word is kept where it first
    // appears.
    if (std::find(Words.begin(), Words.end(), Word) == Words.end()) Words.push_back(Word);
  };
  for (const TOption& Option : OptionTable) Add(Spelling(Option));
  for (const TKey& Key : KeyTable) {
    // Takes one name at a time off the front: "Enter, Space, Esc" gives three words, "arrow keys"
    // one. Without a further comma substr takes all that is left and the view is emptied, which
    // ends the loop.
    for (std::string_view Names = Key.Name; !Names.empty();) {
      const std::size_t Comma = Names.find(", ");
      Add(std::string(Names.substr(0, Comma)));
      Names.remove_prefix(Comma == std::string_view::npos ? Names.size() : Comma + 2);
    }
    for (const std::string& Control : PadControlsOf(Key)) Add(Control);
  }
  return Words;
}
