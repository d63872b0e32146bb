// Writes the lists of keys and options anew from the game's tables: into README.TXT, README.md and the manual page
// of a source tree (make docs), or the words those lists name into a file, one a line, for the install and
// end-to-end cases. Usage: write_docs SOURCE-DIR | write_docs --words FILE
#include "Manual.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Read(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw std::runtime_error("cannot read " + Path);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

void Write(const std::string& Path, const std::string& Text) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Text;
  Out.close();
  if (!Out) throw std::runtime_error("cannot write " + Path);
}

}  // namespace

int main(int argc, char* argv[]) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--words") {
      std::string Text;
      for (const std::string& Word : ListedWords()) Text += Word + "\n";
      Write(argv[2], Text);
      return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
      std::fputs("usage: write_docs SOURCE-DIR | write_docs --words FILE\n", stderr);
      return 2;
    }
    for (const TDocument& Document : Documents) {
      const std::string Path = std::string(argv[1]) + "/" + Document.Path;
      const std::string Text = Read(Path);
      const std::string New = Document.WithLists(Text);
      if (New == Text) continue;
      Write(Path, New);
      std::printf("wrote %s\n", Document.Path);
    }
    return 0;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "write_docs: %s\n", E.what());
    return 1;
  }
}
