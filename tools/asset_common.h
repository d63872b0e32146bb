// The asset maker's shared pieces: byte buffers and little-endian writers, and the deterministic numbers (integer
// hashes, a fixed-seed noise, a sine by polynomial) that make every run write the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

using Bytes = std::vector<std::uint8_t>;

struct RGB {
  std::uint8_t R, G, B;
  bool operator==(const RGB&) const = default;
};

void PutLE16(Bytes& Out, std::uint32_t V);
void PutLE32(Bytes& Out, std::uint32_t V);
void PutText(Bytes& Out, const char* Text);
void WriteFile(const std::string& Path, const Bytes& Data);

std::uint32_t Hash(std::uint32_t A, std::uint32_t B = 0, std::uint32_t C = 0);
double Hash01(std::uint32_t A, std::uint32_t B = 0, std::uint32_t C = 0);

// xorshift32 with a fixed seed: the noise in the waves.
class TNoise {
public:
  explicit TNoise(std::uint32_t Seed) : FState(Seed) {}
  double Next() {
    FState ^= FState << 13;
    FState ^= FState >> 17;
    FState ^= FState << 5;
    return double(FState) / 2147483648.0 - 1.0;
  }

private:
  std::uint32_t FState;
};

constexpr double Pi = 3.14159265358979323846;

// sin(2 pi Cycles) by quarter-wave reduction and a Taylor polynomial (error below 1e-9).
double SineCycles(double Cycles);

inline double Clamp01(double V) { return V < 0 ? 0 : (V > 1 ? 1 : V); }
inline double Smooth(double T) { return T * T * (3 - 2 * T); }
inline long Round(double V) { return V >= 0 ? long(V + 0.5) : -long(-V + 0.5); }

}  // namespace assets
