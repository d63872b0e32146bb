// Standard error captured for as long as a TCapturedStderr lives, and given back however the test ends: a failed
// ASSERT returns early, and a stream left captured would swallow every later test's report and abort the binary.
#pragma once

#include <gtest/gtest.h>

#include <string>

class TCapturedStderr {
public:
  TCapturedStderr() { ::testing::internal::CaptureStderr(); }
  ~TCapturedStderr() { Take(); }
  TCapturedStderr(const TCapturedStderr&) = delete;
  TCapturedStderr& operator=(const TCapturedStderr&) = delete;

  // What was said since the capture began; the stream is given back on the first call.
  const std::string& Take() {
    if (!FTaken) {
      FTaken = true;
      FText = ::testing::internal::GetCapturedStderr();
    }
    return FText;
  }

private:
  bool FTaken = false;
  std::string FText;
};
