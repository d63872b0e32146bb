// Reads RIFF WAVE files without ever looking past the bytes it is given.
#include "Wave.h"

#include <cstring>
#include <string_view>

namespace {

const char* const SWaveInvalid = "Wave is invalid";

// The rates DirectSound buffers accept; outside them a wave cannot be played and is refused on reading.
constexpr std::uint32_t MinSamplesPerSec = 100;
constexpr std::uint32_t MaxSamplesPerSec = 200000;
constexpr std::uint16_t MaxChannels = 8;

std::uint16_t ReadU16(TBytes B, std::size_t At) {
  return static_cast<std::uint16_t>(B[At] | B[At + 1] << 8);
}

std::uint32_t ReadU32(TBytes B, std::size_t At) {
  return static_cast<std::uint32_t>(B[At]) | static_cast<std::uint32_t>(B[At + 1]) << 8 |
         static_cast<std::uint32_t>(B[At + 2]) << 16 | static_cast<std::uint32_t>(B[At + 3]) << 24;
}

bool IsTag(TBytes B, std::size_t At, std::string_view Tag) {
  return std::memcmp(B.data() + At, Tag.data(), 4) == 0;
}

// The formats the sound device converts: PCM of 8, 16 or 32 bits and 32-bit floats, one to eight channels,
// with a block alignment that matches them.
bool IsPlayable(const TWave& W) {
  bool Encoding = (W.FormatTag == WAVE_FORMAT_PCM &&
                   (W.BitsPerSample == 8 || W.BitsPerSample == 16 || W.BitsPerSample == 32)) ||
                  (W.FormatTag == WAVE_FORMAT_IEEE_FLOAT && W.BitsPerSample == 32);
  return Encoding && W.Channels >= 1 && W.Channels <= MaxChannels &&
         W.BlockAlign == W.Channels * (W.BitsPerSample / 8) && W.SamplesPerSec >= MinSamplesPerSec &&
         W.SamplesPerSec <= MaxSamplesPerSec;
}

}  // namespace

TWave TWave::Read(TBytes File) {
  if (File.size() < 12 || !IsTag(File, 0, "RIFF") || !IsTag(File, 8, "WAVE")) throw Exception(SWaveInvalid);

  // Bytes after the RIFF form are not part of it. A RIFF length that overstates the file (writers that
  // count a pad byte they never wrote) is bounded by the file instead; the chunk checks below still apply.
  std::size_t End = File.size();
  std::uint64_t FormEnd = 8 + static_cast<std::uint64_t>(ReadU32(File, 4));
  if (FormEnd < End) End = FormEnd < 12 ? 12 : static_cast<std::size_t>(FormEnd);

  TWave Result;
  bool HaveFormat = false, HaveData = false;
  std::size_t Pos = 12;
  while (End - Pos >= 8) {
    std::uint32_t Length = ReadU32(File, Pos + 4);
    std::size_t Body = Pos + 8;
    // A chunk running past the end is refused rather than cut short: the stored waves are whole.
    if (Length > End - Body) throw Exception(SWaveInvalid);
    if (IsTag(File, Pos, "fmt ") && !HaveFormat) {
      if (Length < 16) throw Exception(SWaveInvalid);
      Result.FormatTag = ReadU16(File, Body);
      Result.Channels = ReadU16(File, Body + 2);
      Result.SamplesPerSec = ReadU32(File, Body + 4);
      Result.AvgBytesPerSec = ReadU32(File, Body + 8);
      Result.BlockAlign = ReadU16(File, Body + 12);
      Result.BitsPerSample = ReadU16(File, Body + 14);
      HaveFormat = true;
    } else if (IsTag(File, Pos, "data") && !HaveData) {
      Result.FData.assign(File.begin() + Body, File.begin() + Body + Length);
      HaveData = true;
    }
    // An odd chunk is followed by a pad byte, except that the last chunk may end the file without it.
    std::size_t Next = Body + Length;
    if (Length % 2 != 0 && Next < End) ++Next;
    Pos = Next;
  }

  if (!HaveFormat || !IsPlayable(Result)) throw Exception(SWaveInvalid);
  return Result;
}
