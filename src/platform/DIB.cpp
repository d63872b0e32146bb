// Reads packed DIBs by putting a file header in front and decoding with SDL.
#include "DIB.h"

#include <SDL.h>

#include <cstring>

TDIB::TDIB(SDL_Surface* Decoded, int BitCount) : FSurface(Decoded), FBitCount(BitCount) {}
TDIB::~TDIB() { SDL_FreeSurface(FSurface); }
int TDIB::Width() const { return FSurface->w; }
int TDIB::Height() const { return FSurface->h; }

std::unique_ptr<TDIB> ReadPictureData(TBytes Value) {
  if (Value.size() < 5 || Value[0] != 4 || std::memcmp(Value.data() + 1, "TDIB", 4) != 0) return nullptr;
  return ReadPackedDIB(Value.subspan(5));
}

std::unique_ptr<TDIB> ReadPackedDIB(TBytes Data) {
  if (Data.size() < 40) throw Exception("DIB is invalid");
  std::vector<std::uint8_t> File(14 + Data.size());
  File[0] = 'B';
  File[1] = 'M';
  const std::uint32_t Size = static_cast<std::uint32_t>(File.size());
  std::memcpy(&File[2], &Size, 4);
  std::uint32_t HeaderSize, Colours;
  std::uint16_t Bits;
  std::memcpy(&HeaderSize, Data.data(), 4);
  std::memcpy(&Bits, Data.data() + 14, 2);
  std::memcpy(&Colours, Data.data() + 32, 4);
  if (HeaderSize != 40) throw Exception("DIB is invalid");
  if (Colours == 0 && Bits <= 8) Colours = 1u << Bits;
  const std::uint32_t Offset = 14 + HeaderSize + Colours * 4;
  std::memcpy(&File[10], &Offset, 4);
  std::memcpy(&File[14], Data.data(), Data.size());
  SDL_Surface* S = SDL_LoadBMP_RW(SDL_RWFromConstMem(File.data(), static_cast<int>(File.size())), 1);
  if (!S) throw Exception("DIB is invalid");
  return std::make_unique<TDIB>(S, Bits);
}

SDL_Surface* CreateIconSurface(TBytes) { throw Exception("Icon is invalid"); }
