// The game's invariants for the key fuzzer. Scanning the whole board after every tick with coverage on every
// comparison took more than half of the fuzzer's time and told it nothing about the game, so this file is
// compiled without coverage (it keeps the address and undefined-behaviour checks).
#include "keys_fuzz_checks.h"

#include "soak.h"

namespace keys_fuzz {

std::string BrokenInvariant() { return soak::BrokenInvariant(); }

}  // namespace keys_fuzz
