// The program's options and keys, one table of each, what --help prints from them, and the one parser of the options
// that the program's entry reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Who reads an option.
enum TOptionReader {
  orFormCreate,   // TForm1::FormCreate, which lays the game out by it
  orEntry,        // the program's entry, for the platform, before the application starts
  orEntryAnswer,  // the program's entry, which answers it and ends before any window opens
};

// What the entry's options leave for it.
enum TAnswer { anNone, anHelp, anVersion };
struct TParsedOptions {
  TAnswer Answer = anNone;  // the first question asked
  int Scale = 0;            // the last --scale= factor, 0 for none: the desktop's own
  std::string Refusal;      // the first option the entry cannot take and why, a usage error; empty for none
};

struct TOption {
  const char* Word;      // as it is typed, with the "=" where a value follows
  const char* Argument;  // the value's name after the word ("N"), "" for a word alone
  const char* Help;      // its line in --help and in the lists of the readmes and the manual page
  const char* More;      // what the player's readme and the manual page add to that line, "" for nothing
  TOptionReader Reader;
  // The entry's options: takes the value (what follows the word) into Parsed; why it cannot, or nullptr. Empty for
  // FormCreate's.
  const char* (*Take)(TParsedOptions& Parsed, std::string_view Value);
};

struct TKey {
  std::vector<std::uint16_t> Codes;  // the virtual-key codes it gives (the four arrows are one row)
  const char* Name;                  // the key or keys as the player knows them, ", " between two
  const char* Does;                  // its line in --help and in the lists of the readmes and the manual page
  const char* More;                  // what the player's readme and the manual page add, "" for nothing
  bool InDialog;                     // the row is about a message dialog, not the game (the pad's B counts there)
};

// Every option, in the order --help lists them.
extern const std::vector<TOption> OptionTable;
// Every key the game or its dialogs answer, in the order --help lists them.
extern const std::vector<TKey> KeyTable;

// The entry's options in the arguments after the program's own path, by the table; every other word is left alone.
TParsedOptions ParseOptions(int Argc, const char* const* Argv);
// The factor in a --scale= argument: 1 to 8, else 0.
int ParseScale(std::string_view Text);

// The pad's controls that stand in for a key row, as the player's readme names them.
std::vector<std::string> PadControlsOf(const TKey& Key);
// How the program is called: its settings, then its questions; UsageText is the two as --help and a usage error
// begin.
std::vector<std::string> UsageLines();
std::string UsageText();
// What --help prints; Readme is where the player's readme is installed.
std::string HelpText(std::string_view Readme);
// Answers what the entry's options ask before any window opens: a usage error on standard error (exit code 2), or
// --help or --version on standard output (0, or 1 where it cannot be written). -1 where the program goes on.
int AnswerOptions(const TParsedOptions& Parsed, std::string_view Readme);

// Rows of cells laid out in columns: Indent blanks before the first; each column but the last as wide as its widest
// cell of at most Widest characters, a wider cell on a line of its own; the last cell wrapped at Margin.
struct TLayout {
  std::size_t Indent, Margin, Widest;
};
std::string LaidOut(const std::vector<std::vector<std::string>>& Rows, const TLayout& Layout);
