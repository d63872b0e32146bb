// The mixer beneath the sound components: the waves in the mixer's format, their playing copies, and the sum of the
// copies that sound, with no device and no lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One playing instance of a wave. It shares its wave's samples and has only a position: every play uses
// the wave's own rate, the centre and full volume, so a copy carries no rate, pan or volume of its own.
struct TSoundCopy {
  int Serial = 0;             // the order in which copies of one wave were made
  std::size_t Position = 0;   // the next frame to mix
  bool Sounding = false;
  bool Looped = false;
};

// A wave converted to the mixer's format, and its copies in the order made or last taken over.
struct TSoundBuffer {
  std::vector<std::int16_t> Samples;  // interleaved stereo frames at TMixer::Frequency
  std::vector<TSoundCopy> Copies;
  int NextSerial = 0;
  std::size_t Frames() const { return Samples.size() / 2; }
};

// Sums the sounding copies of all buffers in a 32-bit accumulator and clamps the sum to 16 bits: SDL_MixAudioFormat
// mixes two streams only. It takes no lock itself: its owner calls Play and Mix so that they never overlap (the
// sound device's callback and its plays take the same lock).
class TMixer {
public:
  static constexpr int Frequency = 44100;
  static constexpr int Channels = 2;
  // Copies one wave may have; a play beyond them finds no copy and is skipped.
  static constexpr std::size_t MaxCopies = 64;

  TSoundBuffer& AddBuffer(std::vector<std::int16_t> Samples);
  // Starts a copy of Buffer by the wave list's rule. Returns the serial of the copy started, or -1 when
  // the play is skipped (no frames, or no copy can be made).
  int Play(TSoundBuffer& Buffer, bool Looped, int MaxPlayingCount);
  // Writes Frames stereo frames of the mix and advances every sounding copy by them.
  void Mix(std::int16_t* Stream, std::size_t Frames);
  // Makes room for mixing Frames frames, so that the callback allocates nothing.
  void Reserve(std::size_t Frames);
  // Frees every buffer and copy.
  void Clear();
  // Stops every copy where it stands, as when the output they were heard on has gone.
  void StopAll();
  // Muted: copies go on advancing, but the output is silence.
  bool Muted = false;
  std::size_t BufferCount() const { return FBuffers.size(); }

private:
  std::vector<std::unique_ptr<TSoundBuffer>> FBuffers;
  std::vector<std::int32_t> FAccumulator;
};
