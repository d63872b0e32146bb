// The game's invariants for the key fuzzer. Scanning the whole board after every tick with coverage on every
// comparison, or with the address checks on every cell, took a large part of the fuzzer's time and told it nothing
// about the game, so this file is compiled without coverage and without the sanitizers: it only reads the state.
#include "keys_fuzz_checks.h"

#include "soak.h"

namespace keys_fuzz {

std::string BrokenInvariant() { return soak::BrokenInvariant(); }

}  // namespace keys_fuzz
