// The asset maker's byte writers and deterministic numbers.
#include "asset_common.h"

#include <fstream>
#include <stdexcept>

namespace assets {

// Appends little-endian numbers and text to a byte buffer, writes such a buffer to a file, and
// computes repeatable numbers by integer hashing and a polynomial sine. The 32-bit writer goes
// through the 16-bit one, low half first. No state is kept between calls, so equal arguments give
// equal numbers.
void PutLE16(Bytes& Out, std::uint32_t V) {
  Out.push_back(std::uint8_t(V));
  Out.push_back(std::uint8_t(V >> 8));
}

void PutLE32(Bytes& Out, std::uint32_t V) {
  PutLE16(Out, V & 0xFFFF);
  PutLE16(Out, V >> 16);
}

void PutText(Bytes& Out, const char* Text) {
  while (*Text) Out.push_back(std::uint8_t(*Text++));
}

void WriteFile(const std::string& Path, const Bytes& Data) {
  std::ofstream F(Path, std::ios::binary);
  F.write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
  if (!F) throw std::runtime_error("cannot write " + Path);
}
std::uint32_t Hash(std::uint32_t A, std::uint32_t B, std::uint32_t C) {
  std::uint32_t H = A * 0x9E3779B1u ^ (B + 0x7F4A7C15u) * 0x85EBCA77u ^ (C + 0x165667B1u) * 0xC2B2AE3Du;
  H ^= H >> 15;
  H *= 0x2C1B3C6Du;
  H ^= H >> 12;
  H *= 0x297A2D39u;
  H ^= H >> 15;
  return H;
}

// Keeps the hash's top 24 bits, so the result lies from 0 up to but not including 1.
double Hash01(std::uint32_t A, std::uint32_t B, std::uint32_t C) {
  return double(Hash(A, B, C) >> 8) / double(1u << 24);
}
// sin(2 pi Cycles) by quarter-wave reduction and a Taylor polynomial (error below 1e-9).
double SineCycles(double Cycles) {
  double F = Cycles - double(static_cast<long long>(Cycles));
  if (F < 0) F += 1.0;
  double Sign = 1.0;
  if (F >= 0.5) {
    F -= 0.5;
    Sign = -1.0;
  }
  // Folds the second quarter onto the first: 0.4 becomes 0.1.
  if (F > 0.25) F = 0.5 - F;
  const double X = 2.0 * Pi * F, X2 = X * X;
  const double S =
      X * (1 - X2 / 6 * (1 - X2 / 20 * (1 - X2 / 42 * (1 - X2 / 72 * (1 - X2 / 110 * (1 - X2 / 156))))));
  return Sign * S;
}

}  // namespace assets
