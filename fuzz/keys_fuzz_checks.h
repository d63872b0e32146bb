// The game's invariants for the key fuzzer, compiled apart without the fuzzer's coverage and the sanitizers.
#pragma once

#include <string>

namespace keys_fuzz {

// What is wrong with the game's state after a tick, or an empty text.
std::string BrokenInvariant();

}  // namespace keys_fuzz
