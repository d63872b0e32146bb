// The RIFF WAVE reader: a wave's format and sample bytes, read from a stored file and checked against it.
#pragma once

#include "Classes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The two sample encodings a wave may carry: integer PCM and 32-bit IEEE floats.
inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;

// A wave as stored in a form: its format and its sample bytes. A default wave is empty and has no format.
class TWave {
public:
  // Reads a whole RIFF WAVE file. Raises "Wave is invalid" unless it starts with "RIFF" and the form type
  // "WAVE", has a complete "fmt " chunk of a playable format (see Wave.cpp), and every chunk it names lies
  // inside the bytes given. Other chunks are skipped; a missing "data" chunk gives a wave with no data.
  static TWave Read(TBytes File);

  std::uint16_t FormatTag = 0;
  std::uint16_t Channels = 0;
  std::uint32_t SamplesPerSec = 0;
  std::uint32_t AvgBytesPerSec = 0;
  std::uint16_t BlockAlign = 0;
  std::uint16_t BitsPerSample = 0;

  // The sample bytes exactly as stored in the "data" chunk.
  TBytes Data() const { return FData; }
  bool Empty() const { return FData.empty(); }
  // Whole sample frames (one sample of every channel); a partial frame at the end does not count.
  std::size_t SampleCount() const { return BlockAlign ? FData.size() / BlockAlign : 0; }

private:
  std::vector<std::uint8_t> FData;
};
