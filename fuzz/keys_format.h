// The key fuzzer's input format, shared by the fuzzer and the seed recorder: four bytes of random seed and the
// level to start at, then records of two bytes: a key, then the ticks that follow it.
#pragma once

#include "Keys.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace keys_format {

// The keys that change the game; Esc (it ends the program) and F1 (its dialog needs a display) are left out.
constexpr std::uint16_t Keys[] = {vkReturn, vkSpace, vkLeft, vkUp, vkRight, vkDown, vkF2, vkF3};
constexpr std::size_t HeaderSize = 5;
// A key byte from this value on presses no key: the ticks run on their own.
constexpr std::uint8_t NoKey = 0xF8;

// The key code of a record's first byte, or 0 for none (below NoKey: its index in Keys, modulo their number).
inline std::uint16_t KeyOf(std::uint8_t Byte) { return Byte < NoKey ? Keys[Byte % std::size(Keys)] : 0; }

// The record's second byte: 0 to 3 ticks for most values (the low two bits), as a player presses keys, and from
// 0xE0 on a long run of 8 to 256 ticks (8 per step above 0xDF).
inline int TicksOf(std::uint8_t Byte) { return Byte < 0xE0 ? Byte & 0x03 : 8 * (Byte - 0xDF); }

// The byte that stands for Ticks ticks when that is 0 to 3 or a multiple of 8 up to 256.
inline std::uint8_t TicksByte(int Ticks) { return Ticks < 4 ? std::uint8_t(Ticks) : std::uint8_t(0xDF + Ticks / 8); }

}  // namespace keys_format
