// What the unit tests take from POSIX beside the C++ library, on Windows' C library: setenv and unsetenv (it has
// _putenv_s alone), M_PI (named only on request). Put in front of every test file of the Windows build.
#pragma once

#define _USE_MATH_DEFINES

#include <cstdlib>

inline int setenv(const char* Name, const char* Value, int Overwrite) {
  if (!Overwrite && std::getenv(Name)) return 0;
  return _putenv_s(Name, Value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* Name) { return _putenv_s(Name, "") == 0 ? 0 : -1; }
