// The mixer: the wave list's rule for choosing, making and taking over copies, and the clamped sum of the copies.
#include "Mixer.h"

#include <algorithm>
#include <new>
#include <utility>

// Keeps the waves, starts copies of them and sums the sounding ones into 16-bit stereo. The
// reference AddBuffer returns outlives later additions, since each buffer is allocated on its own,
// and ends with Clear. Play rewinds a copy and marks it sounding; Mix reads on from its position
// until the wave ends.
TSoundBuffer& TMixer::AddBuffer(std::vector<std::int16_t> Samples) {
  auto Buffer = std::make_unique<TSoundBuffer>();
  Buffer->Samples = std::move(Samples);
  FBuffers.push_back(std::move(Buffer));
  return *FBuffers.back();
}

int TMixer::Play(TSoundBuffer& Buffer, bool Looped, int MaxPlayingCount) {
  if (Buffer.Frames() == 0) return -1;
  auto& Copies = Buffer.Copies;
  auto Chosen = std::find_if(Copies.begin(), Copies.end(), [](const TSoundCopy& C) { return !C.Sounding; });
  if (Chosen == Copies.end()) {
    // Zero sets no limit short of MaxCopies. With 2, a third play while both copies sound restarts
    // the older one.
    if (MaxPlayingCount == 0 || static_cast<long long>(MaxPlayingCount) > static_cast<long long>(Copies.size())) {
      if (Copies.size() >= MaxCopies) return -1;
      try {
        Copies.push_back(TSoundCopy{Buffer.NextSerial, 0, false, false});
      } catch (const std::bad_alloc&) {
        return -1;
      }
      // Counted only once the copy exists, so a failed allocation uses up no serial.
      ++Buffer.NextSerial;
    } else {
      if (Copies.empty()) return -1;
      // The copy made or taken over longest ago goes to the end, so take-overs go round the list.
      std::rotate(Copies.begin(), Copies.begin() + 1, Copies.end());
    }
    // Both branches leave the copy last, and push_back may have invalidated the iterator from the
    // search.
    Chosen = Copies.end() - 1;
  }
  Chosen->Position = 0;
  Chosen->Looped = Looped;
  Chosen->Sounding = true;
  return Chosen->Serial;
}

void TMixer::Reserve(std::size_t Frames) {
  FAccumulator.resize(std::max(FAccumulator.size(), Frames * Channels));
}

void TMixer::Mix(std::int16_t* Stream, std::size_t Frames) {
  std::size_t Count = Frames * Channels;
  if (FAccumulator.size() < Count) FAccumulator.resize(Count);
  std::int32_t* Acc = FAccumulator.data();
  std::fill_n(Acc, Count, 0);
  for (auto& Buffer : FBuffers) {
    std::size_t Total = Buffer->Frames();
    const std::int16_t* Samples = Buffer->Samples.data();
    for (TSoundCopy& C : Buffer->Copies) {
      std::size_t Done = 0;
      while (C.Sounding && Done < Frames) {
        // Keeps the unsigned subtraction below from wrapping, and a looped copy without frames
        // from spinning here forever.
        if (C.Position >= Total) {
          C.Position = Total;
          C.Sounding = false;
          break;
        }
        // A looped copy may take several rounds: at frame 90 of 100, a request for 30 takes 10,
        // then 20 from the start.
        std::size_t Take = std::min(Frames - Done, Total - C.Position);
        const std::int16_t* Src = Samples + C.Position * Channels;
        std::int32_t* Dst = Acc + Done * Channels;
        for (std::size_t I = 0; I < Take * Channels; ++I) Dst[I] += Src[I];
        Done += Take;
        C.Position += Take;
        if (C.Position == Total) {
          if (C.Looped)
            C.Position = 0;
          else
            C.Sounding = false;
        }
      }
    }
  }
  if (Muted) {
    std::fill_n(Stream, Count, std::int16_t{0});
    return;
  }
  // Clamped only after all copies are summed: 30000 + 10000 gives 32767 instead of wrapping.
  for (std::size_t I = 0; I < Count; ++I)
    Stream[I] = static_cast<std::int16_t>(std::clamp<std::int32_t>(Acc[I], INT16_MIN, INT16_MAX));
}

void TMixer::Clear() { FBuffers.clear(); }

void TMixer::StopAll() {
  for (auto& Buffer : FBuffers)
    for (TSoundCopy& C : Buffer->Copies) C.Sounding = false;
}
