// The desktop's calls that every desktop system shares: the --scale= argument's factor.
#include "Desktop.h"

#include <charconv>

int ParseScale(const std::string& Text) {
  int Value = 0;
  const char* End = Text.data() + Text.size();
  const auto [At, Error] = std::from_chars(Text.data(), End, Value);
  return Error == std::errc() && At == End && Value >= 1 && Value <= 8 ? Value : 0;
}
