// Tests of the RIFF WAVE reader on well-formed, odd and broken files, and on the game's stored waves.
#include "Embedded.h"
#include "Wave.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using TByteVector = std::vector<std::uint8_t>;

// Low byte first, as RIFF wants; bits above the sixteenth are lost.
void PutU16(TByteVector& B, unsigned V) {
  B.push_back(static_cast<std::uint8_t>(V));
  B.push_back(static_cast<std::uint8_t>(V >> 8));
}

void PutU32(TByteVector& B, std::uint32_t V) {
  for (int Shift = 0; Shift < 32; Shift += 8) B.push_back(static_cast<std::uint8_t>(V >> Shift));
}

// Reads exactly four characters, so shorter names carry their blank, as in "fmt " and "cue ".
void PutTag(TByteVector& B, const char* Tag) {
  for (int I = 0; I < 4; ++I) B.push_back(static_cast<std::uint8_t>(Tag[I]));
}

// A chunk with its stated length (the body's own unless given) and, for an odd body, its pad byte.
TByteVector Chunk(const char* Tag, const TByteVector& Body, bool Pad = true, std::int64_t Length = -1) {
  TByteVector B;
  PutTag(B, Tag);
  // A stated length changes only this field, not the body or its padding, which is how the
  // overrunning chunks are made. It is 64 bits wide so that 0xFFFFFFFF can be given besides the -1
  // for none. The pad byte is not counted: Five gives length 5 in a chunk of 14 bytes.
  PutU32(B, Length < 0 ? static_cast<std::uint32_t>(Body.size()) : static_cast<std::uint32_t>(Length));
  B.insert(B.end(), Body.begin(), Body.end());
  if (Pad && Body.size() % 2) B.push_back(0);
  return B;
}

// The defaults are mono 8-bit PCM at 44100; a case names only the fields it changes, in the order
// they stand here, as designated initialisers demand.
struct TFormat {
  unsigned Tag = 1, Channels = 1;
  std::uint32_t Rate = 44100;
  unsigned Bits = 8;
  unsigned Align = 0;  // 0: the one that fits
  std::size_t Length = 16;
};

TByteVector Fmt(const TFormat& F = {}) {
  TByteVector Body;
  // 16-bit stereo gives 2 * 16 / 8 = 4. One channel of 4 bits would come out as 0 this way, so the
  // 4-bit cases state their Align.
  unsigned Align = F.Align ? F.Align : F.Channels * F.Bits / 8;
  PutU16(Body, F.Tag);
  PutU16(Body, F.Channels);
  PutU32(Body, F.Rate);
  PutU32(Body, F.Rate * Align);
  PutU16(Body, Align);
  PutU16(Body, F.Bits);
  // The fields fill 16 bytes; a Length of 14 cuts off Bits, 18 adds two zero bytes.
  Body.resize(F.Length, 0);
  return Chunk("fmt ", Body);
}

// A RIFF file of the given chunks, with the RIFF length of its contents unless given.
TByteVector Riff(std::vector<TByteVector> Chunks, const char* Riff = "RIFF", const char* Form = "WAVE",
                 std::int64_t Length = -1) {
  TByteVector Body;
  PutTag(Body, Form);
  for (const auto& C : Chunks) Body.insert(Body.end(), C.begin(), C.end());
  TByteVector B;
  PutTag(B, Riff);
  // Counts the form type and the chunks but not the 8 bytes of tag and length: a lone Fmt() gives
  // 4 + 24 = 28. Whatever a case appends to the result afterwards therefore lies outside the form.
  PutU32(B, Length < 0 ? static_cast<std::uint32_t>(Body.size()) : static_cast<std::uint32_t>(Length));
  B.insert(B.end(), Body.begin(), Body.end());
  return B;
}

TByteVector Samples(std::size_t Count) {
  TByteVector S(Count);
  // Runs 3, 10, 17 and on, modulo 256, so neighbours differ and a reading shifted by a byte does
  // not match.
  for (std::size_t I = 0; I < Count; ++I) S[I] = static_cast<std::uint8_t>(I * 7 + 3);
  return S;
}

TByteVector Cut(TByteVector B, std::size_t Size) {
  B.resize(Size);
  return B;
}

// An odd and an even body: Five needs a pad byte in its chunk, Six does not. Five is also the
// start of Six, so only the length tells them apart.
const TByteVector Five = Samples(5);
const TByteVector Six = Samples(6);

struct TReadCase {
  const char* Name;
  TByteVector File;
  bool Valid;
  TByteVector Data;  // what Data() holds when valid
};

// Every reading either fails with the platform's message or gives exactly the expected samples.
const std::vector<TReadCase>& ReadCases() {
  // Built at the first call, when Five and Six exist. A file without data reads as empty, one
  // without a format is refused. The cut at 12 + 8 + 10 keeps the RIFF header, the fmt chunk's
  // header and 10 of its 16 bytes; the RIFF length 4 + 24 + 8 + 6 counts a pad byte that the file
  // lacks.
  static const std::vector<TReadCase> Cases = {
      {"plain PCM", Riff({Fmt(), Chunk("data", Six)}), true, Six},
      {"RIFX byte order", Riff({Fmt(), Chunk("data", Six)}, "RIFX"), false, {}},
      {"form type WAVX", Riff({Fmt(), Chunk("data", Six)}, "RIFF", "WAVX"), false, {}},
      {"empty input", {}, false, {}},
      {"only the RIFF tag", Cut(Riff({}), 4), false, {}},
      {"header without chunks", Riff({}), false, {}},
      {"no fmt chunk", Riff({Chunk("data", Six)}), false, {}},
      {"no data chunk", Riff({Fmt()}), true, {}},
      {"fmt truncated by the end of the file", Cut(Riff({Fmt(), Chunk("data", Six)}), 12 + 8 + 10), false, {}},
      {"fmt chunk shorter than 16 bytes", Riff({Fmt({.Length = 14}), Chunk("data", Six)}), false, {}},
      {"longer fmt chunk", Riff({Fmt({.Length = 18}), Chunk("data", Six)}), true, Six},
      {"data length past the end", Riff({Fmt(), Chunk("data", Six, true, 7)}), false, {}},
      {"data length 0xFFFFFFFF", Riff({Fmt(), Chunk("data", Six, true, 0xFFFFFFFF)}), false, {}},
      {"skipped chunk running past the end", Riff({Fmt(), Chunk("data", Six), Chunk("LIST", Six, true, 100)}),
       false, {}},
      {"odd final data chunk without pad byte", Riff({Fmt(), Chunk("data", Five, false)}), true, Five},
      {"odd data chunk padded, fmt after it", Riff({Chunk("data", Five), Fmt()}), true, Five},
      {"extra chunks skipped", Riff({Chunk("JUNK", Five), Fmt(), Chunk("fact", {1, 0, 0, 0}),
                                     Chunk("LIST", Six), Chunk("data", Six), Chunk("cue ", Five)}),
       true, Six},
      {"first data chunk counts", Riff({Fmt(), Chunk("data", Six), Chunk("data", Five)}), true, Six},
      {"RIFF length past the file", Riff({Fmt(), Chunk("data", Five, false)}, "RIFF", "WAVE", 4 + 24 + 8 + 6),
       true, Five},
      {"bytes after the RIFF form ignored", Riff({Fmt()}, "RIFF", "WAVE", 4 + 24), true, {}},
      {"data chunk after the RIFF form's end ignored", [] {
         // Appended after Riff() wrote its length of 28, so the data chunk stands outside the form
         // and the wave reads as empty.
         auto B = Riff({Fmt()});
         const auto After = Chunk("data", Six);
         B.insert(B.end(), After.begin(), After.end());
         return B;
       }(),
       true, {}},
      {"second data chunk after the RIFF form's end ignored", [] {
         auto B = Riff({Fmt(), Chunk("data", Five)});
         const auto After = Chunk("data", Six);
         B.insert(B.end(), After.begin(), After.end());
         return B;
       }(),
       true, Five},
      {"broken chunk after the RIFF form's end ignored", [] {
         // The same kind of overrun inside the form is refused; out here the 1000 stated bytes do
         // not matter.
         auto B = Riff({Fmt(), Chunk("data", Six)});
         const auto After = Chunk("LIST", Six, true, 1000);
         B.insert(B.end(), After.begin(), After.end());
         return B;
       }(),
       true, Six},
      {"fmt chunk after the RIFF form's end ignored", [] {
         // A fmt chunk may follow the data, but only inside the form; here it counts as missing.
         auto B = Riff({Chunk("data", Six)});
         const auto After = Fmt();
         B.insert(B.end(), After.begin(), After.end());
         return B;
       }(),
       false, {}},
      {"first fmt chunk counts, a later unplayable one ignored",
       Riff({Fmt(), Chunk("data", Six), Fmt({.Tag = 2, .Bits = 4, .Align = 256})}), true, Six},
      {"first fmt chunk counts, a later playable one does not mend it",
       Riff({Fmt({.Bits = 24}), Fmt(), Chunk("data", Six)}), false, {}},
      {"stray bytes after the last chunk", [] {
         auto B = Riff({Fmt(), Chunk("data", Six)});
         B.insert(B.end(), {1, 2, 3});
         return B;
       }(),
       true, Six},
      {"16-bit stereo", Riff({Fmt({.Channels = 2, .Bits = 16}), Chunk("data", Six)}), true, Six},
      {"32-bit float", Riff({Fmt({.Tag = 3, .Bits = 32}), Chunk("data", Six)}), true, Six},
      {"ADPCM refused", Riff({Fmt({.Tag = 2, .Bits = 4, .Align = 256}), Chunk("data", Six)}), false, {}},
      {"24-bit refused", Riff({Fmt({.Bits = 24}), Chunk("data", Six)}), false, {}},
      {"no channels", Riff({Fmt({.Channels = 0}), Chunk("data", Six)}), false, {}},
      {"nine channels", Riff({Fmt({.Channels = 9}), Chunk("data", Samples(9))}), false, {}},
      {"block alignment not the frame size", Riff({Fmt({.Bits = 16, .Align = 4}), Chunk("data", Six)}), false, {}},
      {"rate 0", Riff({Fmt({.Rate = 0}), Chunk("data", Six)}), false, {}},
      {"rate above 200 kHz", Riff({Fmt({.Rate = 200001}), Chunk("data", Six)}), false, {}},
  };
  return Cases;
}

TEST(WaveReader, AcceptsWellFormedFilesAndRefusesBrokenOnes) {
  for (const TReadCase& C : ReadCases()) {
    SCOPED_TRACE(C.Name);
    if (!C.Valid) {
      try {
        TWave::Read(C.File);
        ADD_FAILURE() << "read without error";
      } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), "Wave is invalid");
      }
      continue;
    }
    TWave W = TWave::Read(C.File);
    EXPECT_EQ(TByteVector(W.Data().begin(), W.Data().end()), C.Data);
  }
}

TEST(WaveReader, ReadsTheFormatFields) {
  // Rate times frame size is 22050 * 4 = 88200 bytes a second, and 8 bytes hold two frames:
  // SampleCount counts frames, not single channel values.
  TWave W = TWave::Read(Riff({Fmt({.Channels = 2, .Rate = 22050, .Bits = 16}), Chunk("data", Samples(8))}));
  EXPECT_EQ(W.FormatTag, 1);
  EXPECT_EQ(W.Channels, 2);
  EXPECT_EQ(W.SamplesPerSec, 22050u);
  EXPECT_EQ(W.AvgBytesPerSec, 88200u);
  EXPECT_EQ(W.BlockAlign, 4);
  EXPECT_EQ(W.BitsPerSample, 16);
  EXPECT_EQ(W.SampleCount(), 2u);
}

TEST(WaveReader, TheFirstFmtChunkGivesTheFormatWhereverALaterOneStands) {
  const TFormat First{.Channels = 2, .Rate = 22050, .Bits = 16};
  // Read as 8-bit mono, the same 8 bytes would give 8 samples instead of 2.
  const TFormat Later{.Channels = 1, .Rate = 11025, .Bits = 8};
  for (const auto& File : {Riff({Fmt(First), Fmt(Later), Chunk("data", Samples(8))}),
                           Riff({Fmt(First), Chunk("data", Samples(8)), Fmt(Later)}),
                           Riff({Chunk("data", Samples(8)), Fmt(First), Chunk("JUNK", Five), Fmt(Later)})}) {
    TWave W = TWave::Read(File);
    EXPECT_EQ(W.Channels, 2);
    EXPECT_EQ(W.SamplesPerSec, 22050u);
    EXPECT_EQ(W.BitsPerSample, 16);
    EXPECT_EQ(W.SampleCount(), 2u);
  }
}

// Each prefix lives in a buffer of exactly its size, so AddressSanitizer catches any read past it.
TEST(WaveReader, NeverReadsPastItsInputWhereverTheFileIsCut) {
  TByteVector Full = Riff({Chunk("LIST", Five), Fmt(), Chunk("data", Samples(41), false)});
  TWave Whole = TWave::Read(Full);
  // The 99 bytes are 12 of header, 14 of padded LIST, 24 of fmt and 49 of data. A cut at 50 falls
  // right behind fmt and reads as a wave without data; one at 26 has no fmt yet and is refused. No
  // prefix may give samples.
  for (std::size_t Size = 0; Size < Full.size(); ++Size) {
    SCOPED_TRACE(Size);
    TByteVector Prefix(Full.begin(), Full.begin() + static_cast<std::ptrdiff_t>(Size));
    try {
      TWave W = TWave::Read(Prefix);
      // Only a cut between two chunks reads; then it lost the data chunk altogether.
      EXPECT_TRUE(W.Empty());
    } catch (const Exception& E) {
      EXPECT_STREQ(E.what(), "Wave is invalid");
    }
  }
  // Shows that the uncut file is a good one, so the refusals above come from the cuts.
  EXPECT_EQ(Whole.SampleCount(), 41u);
}

// File refers to the embedded file itself; Samples is the expected number of frames, here of one
// byte each.
struct TStoredWave {
  const char* Name;
  const TEmbeddedFile& File;
  std::size_t Samples;
};

TEST(WaveReader, ReadsTheStoredWavesWhole) {
  const TStoredWave Waves[] = {
      {"sugar cube", sugar_cube_wav, 21168}, {"red stone", red_stone_wav, 8510}, {"yellow stone", yellow_stone_wav, 24735}};
  for (const TStoredWave& S : Waves) {
    SCOPED_TRACE(S.Name);
    TWave W = TWave::Read(S.File.Bytes());
    EXPECT_EQ(W.FormatTag, 1);
    EXPECT_EQ(W.Channels, 1);
    EXPECT_EQ(W.SamplesPerSec, 44100u);
    EXPECT_EQ(W.AvgBytesPerSec, 44100u);
    EXPECT_EQ(W.BlockAlign, 1);
    EXPECT_EQ(W.BitsPerSample, 8);
    EXPECT_EQ(W.SampleCount(), S.Samples);
    // Stops the test on a mismatch, because back() below needs at least one sample.
    ASSERT_EQ(W.Data().size(), S.Samples);
    // The samples are the file's last bytes: the yellow stone's odd data chunk ends the file unpadded.
    EXPECT_EQ(W.Data().back(), S.File.Bytes().back());
    // 44 is the 12-byte header, the 24-byte fmt chunk and the data chunk's 8-byte header; nothing
    // follows the samples, so 24735 of them make 24779 bytes.
    EXPECT_EQ(S.File.Size, 44 + S.Samples);
  }
}

}  // namespace
