// The key fuzzer's input format, shared by the fuzzer and the seed recorder: which of the recorded starts to play
// from and a random seed, then records of two bytes: a key, then the ticks that follow it.
#pragma once

#include "Keys.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace keys_format {

// The keys that change the game; Esc (it ends the program) and F1 (its dialog needs a display) are left out.
constexpr std::uint16_t Keys[] = {vkReturn, vkSpace, vkLeft, vkUp, vkRight, vkDown, vkF2, vkF3};
// Two bytes of start (little-endian, taken modulo the number of starts) and two of the random seed the game draws from
// once at the start.
constexpr std::size_t HeaderSize = 4;
// A key byte from this value on presses no key: the ticks run on their own.
constexpr std::uint8_t NoKey = 0xF8;
// The most ticks one input plays: a start already stands deep in a game, so an input is the few keys around one
// moment of it, and thousands of inputs a second can be tried.
constexpr int MostTicks = 32;

// The start and the seed of an input's header.
inline unsigned StartOf(const std::uint8_t* Header) { return Header[0] | Header[1] << 8; }
inline std::uint32_t SeedOf(const std::uint8_t* Header) { return Header[2] | Header[3] << 8; }

// The key code of a record's first byte, or 0 for none (below NoKey: its index in Keys, modulo their number).
inline std::uint16_t KeyOf(std::uint8_t Byte) { return Byte < NoKey ? Keys[Byte % std::size(Keys)] : 0; }

// The record's second byte: 0 to 3 ticks for most values (the low two bits), as a player presses keys, and from
// 0xE0 on a run of 8 to 32 ticks (8 per step, repeating past 0xE3).
inline int TicksOf(std::uint8_t Byte) { return Byte < 0xE0 ? Byte & 0x03 : 8 * (1 + ((Byte - 0xE0) & 0x03)); }

// The byte that stands for Ticks ticks when that is 0 to 3 or 8, 16, 24 or 32.
inline std::uint8_t TicksByte(int Ticks) {
  return Ticks < 4 ? std::uint8_t(Ticks) : std::uint8_t(0xE0 + Ticks / 8 - 1);
}

// The key byte of a key code (NoKey for none).
inline std::uint8_t KeyByte(std::uint16_t Code) {
  for (std::size_t I = 0; I < std::size(Keys); ++I)
    if (Keys[I] == Code) return std::uint8_t(I);
  return NoKey;
}

}  // namespace keys_format
