// The sound device on SDL2 audio, the wave list with its play rule, and the mixer that sums the copies.
#include "DXSounds.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

namespace {

// Short enough that a play is heard within about 12 ms at 44.1 kHz.
constexpr Uint16 DeviceSamples = 512;

std::string CannotInitialize(const std::string& What) {
  return "DirectSound cannot be initialized (" + What + ": " + SDL_GetError() + ")";
}

// Holds the audio device's lock, under which the callback runs, so that the mixer's lists never change
// while it reads them.
class TAudioLock {
public:
  explicit TAudioLock(SDL_AudioDeviceID Id) : FId(Id) { SDL_LockAudioDevice(FId); }
  ~TAudioLock() { SDL_UnlockAudioDevice(FId); }
  TAudioLock(const TAudioLock&) = delete;
  TAudioLock& operator=(const TAudioLock&) = delete;

private:
  SDL_AudioDeviceID FId;
};

void SDLCALL MixCallback(void* UserData, Uint8* Stream, int Len) {
  static_cast<TMixer*>(UserData)->Mix(reinterpret_cast<std::int16_t*>(Stream),
                                      static_cast<std::size_t>(Len) / (TMixer::Channels * sizeof(std::int16_t)));
}

SDL_AudioFormat SourceFormat(const TWave& W) {
  if (W.FormatTag == WAVE_FORMAT_IEEE_FLOAT) return AUDIO_F32LSB;
  switch (W.BitsPerSample) {
    case 8: return AUDIO_U8;
    case 16: return AUDIO_S16LSB;
    default: return AUDIO_S32LSB;
  }
}

// Converts a wave once to the mixer's format, so that a play never decodes anything.
std::vector<std::int16_t> Convert(const TWaveCollectionItem& Item) {
  const TWave& W = Item.Wave;
  std::string What = "converting wave \"" + Item.Name + "\"";
  SDL_AudioCVT Cvt;
  if (SDL_BuildAudioCVT(&Cvt, SourceFormat(W), static_cast<Uint8>(W.Channels), static_cast<int>(W.SamplesPerSec),
                        AUDIO_S16SYS, TMixer::Channels, TMixer::Frequency) < 0)
    throw Exception(CannotInitialize(What));
  std::size_t Len = W.SampleCount() * W.BlockAlign;
  if (Len > static_cast<std::size_t>(INT_MAX / Cvt.len_mult)) {
    SDL_SetError("the wave is too long");
    throw Exception(CannotInitialize(What));
  }
  std::vector<std::uint8_t> Work;
  try {
    Work.resize(Len * static_cast<std::size_t>(Cvt.len_mult));
  } catch (const std::bad_alloc&) {
    SDL_SetError("out of memory");
    throw Exception(CannotInitialize(What));
  }
  std::memcpy(Work.data(), W.Data().data(), Len);
  Cvt.buf = Work.data();
  Cvt.len = static_cast<int>(Len);
  if (SDL_ConvertAudio(&Cvt) < 0) throw Exception(CannotInitialize(What));
  std::vector<std::int16_t> Samples(static_cast<std::size_t>(Cvt.len_cvt) / sizeof(std::int16_t));
  std::memcpy(Samples.data(), Work.data(), Samples.size() * sizeof(std::int16_t));
  return Samples;
}

}  // namespace

// ---- TMixer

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
    if (MaxPlayingCount == 0 || static_cast<long long>(MaxPlayingCount) > static_cast<long long>(Copies.size())) {
      if (Copies.size() >= MaxCopies) return -1;
      try {
        Copies.push_back(TSoundCopy{Buffer.NextSerial, 0, false, false});
      } catch (const std::bad_alloc&) {
        return -1;
      }
      ++Buffer.NextSerial;
    } else {
      if (Copies.empty()) return -1;
      // The copy made or taken over longest ago goes to the end, so take-overs go round the list.
      std::rotate(Copies.begin(), Copies.begin() + 1, Copies.end());
    }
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
        if (C.Position >= Total) {
          C.Position = Total;
          C.Sounding = false;
          break;
        }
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
  for (std::size_t I = 0; I < Count; ++I)
    Stream[I] = static_cast<std::int16_t>(std::clamp<std::int32_t>(Acc[I], INT16_MIN, INT16_MAX));
}

void TMixer::Clear() { FBuffers.clear(); }

// ---- TWaveCollectionItem, TWaveCollection

void TWaveCollectionItem::Play(bool Wait) {
  if (!FSound) return;
  int Serial = FSound->PlayItem(*this);
  if (!Wait || Serial < 0 || Looped) return;
  while (FSound && FSound->CopySounding(*this, Serial)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::vector<TSoundCopy> TWaveCollectionItem::Copies() const {
  return FSound ? FSound->CopiesOf(*this) : std::vector<TSoundCopy>{};
}

TWaveCollectionItem& TWaveCollection::operator[](int Index) {
  return const_cast<TWaveCollectionItem&>(std::as_const(*this)[Index]);
}

const TWaveCollectionItem& TWaveCollection::operator[](int Index) const {
  if (Index < 0 || Index >= Count())
    throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
  return *FItems[static_cast<std::size_t>(Index)];
}

// ---- TDXSound

// The open output: the device whose callback runs the mixer.
struct TDXSound::TDevice {
  SDL_AudioDeviceID Id = 0;
  SDL_AudioSpec Spec{};

  explicit TDevice(TMixer& Mixer) {
    SDL_AudioSpec Want{};
    Want.freq = TMixer::Frequency;
    Want.format = AUDIO_S16SYS;
    Want.channels = TMixer::Channels;
    Want.samples = DeviceSamples;
    Want.callback = MixCallback;
    Want.userdata = &Mixer;
    // No changes allowed: SDL converts to whatever the hardware wants, and the mixer keeps one format.
    Id = SDL_OpenAudioDevice(nullptr, 0, &Want, &Spec, 0);
    if (Id == 0) throw Exception(CannotInitialize("opening the default output"));
  }
  ~TDevice() { SDL_CloseAudioDevice(Id); }
  TDevice(const TDevice&) = delete;
  TDevice& operator=(const TDevice&) = delete;
};

TDXSound::TDXSound(TComponent* AOwner) : TComponent(AOwner) {}

TDXSound::~TDXSound() {
  Finalize();
  if (FAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  for (TDXWaveList* List : FLists) {
    List->FAttached = nullptr;
    if (List->DXSound == this) List->DXSound = nullptr;
  }
}

void TDXSound::ReadDefinition(const TDXSoundDefinition& D) {
  Name = D.Name;
  AutoInitialize = D.AutoInitialize;
  Options = D.Options;
  Left = D.Left;
  Top = D.Top;
}

void TDXSound::Loaded() {
  if (!AutoInitialize) return;
  Finalize();
  try {
    Open();
  } catch (const Exception&) {
    // Without a sound output the form still loads; every play then does nothing.
  }
}

void TDXSound::Initialize() {
  Finalize();
  try {
    Open();
  } catch (const Exception& E) {
    std::fprintf(stderr, "%s: no sound: %s\n", program_invocation_short_name, E.what());
  }
}

void TDXSound::Open() {
  if (!Owner()) throw Exception("Form not found");
  if (!FAudioSubsystem) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw Exception(CannotInitialize("starting SDL audio"));
    FAudioSubsystem = true;
  }
  FDevice = std::make_unique<TDevice>(FMixer);
  try {
    FMixer.Reserve(FDevice->Spec.samples);
    for (TDXWaveList* List : FLists) LoadList(*List);
  } catch (...) {
    Finalize();
    throw;
  }
  UpdateMute();
  SDL_PauseAudioDevice(FDevice->Id, 0);
}

void TDXSound::Finalize() {
  // Closing the device first ends the callback, so the buffers can go without the lock.
  FDevice.reset();
  for (TDXWaveList* List : FLists) ForgetBuffers(*List);
  FMixer.Clear();
}

void TDXSound::ActiveChanged(bool Active) {
  FActive = Active;
  UpdateMute();
}

void TDXSound::UpdateMute() {
  bool Muted = !FActive && !Options.contains(soGlobalFocus) && !Options.contains(soStickyFocus);
  if (!FDevice) {
    FMixer.Muted = Muted;
    return;
  }
  TAudioLock Lock(FDevice->Id);
  FMixer.Muted = Muted;
}

int TDXSound::Frequency() const { return FDevice ? FDevice->Spec.freq : 0; }

int TDXSound::BufferSamples() const { return FDevice ? FDevice->Spec.samples : 0; }

void TDXSound::Attach(TDXWaveList* List) {
  if (std::find(FLists.begin(), FLists.end(), List) != FLists.end()) return;
  FLists.push_back(List);
  if (FDevice) LoadList(*List);
}

void TDXSound::Detach(TDXWaveList* List) {
  // The list's buffers stay with the mixer until the device closes, so that what sounds plays to its end.
  ForgetBuffers(*List);
  FLists.erase(std::remove(FLists.begin(), FLists.end(), List), FLists.end());
}

void TDXSound::LoadList(TDXWaveList& List) {
  ForgetBuffers(List);
  for (int I = 0; I < List.Items.Count(); ++I) {
    TWaveCollectionItem& Item = List.Items[I];
    if (Item.Wave.SampleCount() == 0) continue;
    std::vector<std::int16_t> Samples = Convert(Item);
    TAudioLock Lock(FDevice->Id);
    Item.FBuffer = &FMixer.AddBuffer(std::move(Samples));
    Item.FSound = this;
  }
}

void TDXSound::ForgetBuffers(TDXWaveList& List) {
  for (int I = 0; I < List.Items.Count(); ++I) {
    List.Items[I].FBuffer = nullptr;
    List.Items[I].FSound = nullptr;
  }
}

int TDXSound::PlayItem(TWaveCollectionItem& Item) {
  if (!FDevice || !Item.FBuffer) return -1;
  TAudioLock Lock(FDevice->Id);
  return FMixer.Play(*Item.FBuffer, Item.Looped, Item.MaxPlayingCount);
}

bool TDXSound::CopySounding(const TWaveCollectionItem& Item, int Serial) {
  if (!FDevice || !Item.FBuffer) return false;
  TAudioLock Lock(FDevice->Id);
  const auto& Copies = Item.FBuffer->Copies;
  return std::any_of(Copies.begin(), Copies.end(),
                     [Serial](const TSoundCopy& C) { return C.Serial == Serial && C.Sounding; });
}

std::vector<TSoundCopy> TDXSound::CopiesOf(const TWaveCollectionItem& Item) {
  if (!FDevice || !Item.FBuffer) return {};
  TAudioLock Lock(FDevice->Id);
  return Item.FBuffer->Copies;
}

// ---- TDXWaveList

TDXWaveList::TDXWaveList(TComponent* AOwner) : TComponent(AOwner) {}

TDXWaveList::~TDXWaveList() {
  if (FAttached) FAttached->Detach(this);
}

void TDXWaveList::ReadDefinition(const TDXWaveListDefinition& D) {
  std::vector<std::unique_ptr<TWaveCollectionItem>> NewItems;
  for (const TWaveItemDefinition& Def : D.Items) {
    auto Item = std::make_unique<TWaveCollectionItem>();
    Item->Name = Def.Name;
    Item->Looped = Def.Looped;
    Item->MaxPlayingCount = Def.MaxPlayingCount;
    if (!Def.Wave.empty()) Item->Wave = TWave::Read(Def.Wave);
    NewItems.push_back(std::move(Item));
  }
  Name = D.Name;
  FDXSoundName = D.DXSound;
  Left = D.Left;
  Top = D.Top;
  Items.FItems = std::move(NewItems);
  if (FAttached && FAttached->Initialized()) FAttached->LoadList(*this);
}

void TDXWaveList::Loaded() {
  if (!FDXSoundName.empty()) {
    TComponent* Found = Owner() ? Owner()->FindComponent(FDXSoundName) : nullptr;
    DXSound = dynamic_cast<TDXSound*>(Found);
    if (!DXSound) throw Exception("Sound device \"" + FDXSoundName + "\" not found for " + Name);
  }
  if (FAttached && FAttached != DXSound) {
    FAttached->Detach(this);
    FAttached = nullptr;
  }
  if (!DXSound) return;
  FAttached = DXSound;
  DXSound->Attach(this);
}
