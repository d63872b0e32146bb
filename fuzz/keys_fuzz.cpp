// Fuzzes the key handler: random key sequences between ticks of the real main form, headless, with the game's
// invariants checked after every tick.
#include "soak.h"

#include <cstdio>

namespace {

// The keys that change the game; Esc (it ends the program) and F1 (its dialog needs a display) are left out.
constexpr std::uint16_t Keys[] = {13, 32, 37, 38, 39, 40, 113, 114};
// Enough for a game to run out of energy, few enough to keep the runs quick: a tick draws a whole frame.
constexpr int MostTicks = 1100;

soak::THeadlessGame* Game = nullptr;

// Input: four bytes of random seed, the level to start at, then one byte per step: below 0x80 a key; 0x80 to 0xEF
// 1 to 16 ticks (the low four bits, plus one); 0xF0 to 0xFF a long run of 16 to 256 ticks.
int TicksOf(std::uint8_t Byte) { return Byte < 0xF0 ? (Byte & 0x0F) + 1 : 16 * (Byte - 0xEF); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Game = new soak::THeadlessGame;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 5) return 0;
  RandSeed(static_cast<std::uint32_t>(Data[0] | Data[1] << 8 | Data[2] << 16) | static_cast<std::uint32_t>(Data[3]) << 24);
  Score = 0;
  BestScore = 0;
  Level = Data[4];
  Form1->DXTimer1->SetInterval(23);
  Form1->StartLevel();
  int Ticks = 0;
  for (std::size_t I = 5; I < Size && Ticks < MostTicks; ++I) {
    const std::uint8_t Byte = Data[I];
    if (Byte < 0x80) {
      Game->Key(Keys[Byte % std::size(Keys)]);
      continue;
    }
    for (int N = TicksOf(Byte); N > 0 && Ticks < MostTicks; --N, ++Ticks) {
      Game->Tick();
      if (const std::string Broken = soak::BrokenInvariant(); !Broken.empty()) {
        std::fprintf(stderr, "keys_fuzz: after tick %d: %s\n", Ticks + 1, Broken.c_str());
        __builtin_trap();
      }
    }
  }
  return 0;
}
