// Feeds arbitrary bytes to the wave reader: it must refuse them with its error or read them, never crash.
#include "Wave.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  try {
    TWave W = TWave::Read(TBytes(Data, Size));
    // The samples must lie inside the input.
    if (!W.Empty() && (W.Data().size() > Size || W.SampleCount() * W.BlockAlign > W.Data().size())) __builtin_trap();
  } catch (const Exception&) {
  }
  return 0;
}
