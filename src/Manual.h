// The lists of keys, pad controls and options in the player's readme, README.md and the manual page, written from
// the tables of CommandLine: make docs writes them into the files, and a test holds the files to them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A file that holds lists of the tables, by its path in the source tree, and how its lists are written anew: the
// text with every list replaced by the tables' and the rest left as it is. A list the text lacks is an error
// (std::runtime_error naming it).
struct TDocument {
  const char* Path;
  std::string (*WithLists)(std::string_view Text);
};
extern const std::vector<TDocument> Documents;

// README.TXT: the indented block under its headings KEYS, GAMEPADS and OPTIONS.
std::string ReadmeWithLists(std::string_view Text);
// The manual page: its SYNOPSIS, and the tagged paragraphs of OPTIONS, KEYS and GAMEPADS.
std::string ManualWithLists(std::string_view Text);
// README.md: the two tables of its Playing section, the keys and the options.
std::string MarkdownWithLists(std::string_view Text);

// The words that each list must name, one each: the options as they are typed, the keys, the pad's controls.
std::vector<std::string> ListedWords();
