// The sound device on SDL2 audio, the wave list with its play rule, and the mixer that sums the copies.
#include "DXSounds.h"

#include <SDL.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace {

std::string CannotInitialize(const std::string& What) {
  return "DirectSound cannot be initialized (" + What + ": " + SDL_GetError() + ")";
}

// A failed opening: the platform's message, and the cause alone for the one line that the start of play prints.
struct TOpenFailure : Exception {
  std::string Cause;
  explicit TOpenFailure(const std::string& What, bool WithSDLError = true)
      : Exception(WithSDLError ? CannotInitialize(What) : What),
        Cause(WithSDLError ? What + ": " + SDL_GetError() : What) {}
};

// ALSA writes its own complaints ("ALSA lib pcm.c:...") to standard error while SDL probes for a card; the
// failure that matters reaches the player once, in our own words. Loaded by name, so the game runs without ALSA.
extern "C" void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  void* Library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!Library) return;
  using THandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using TSetHandler = int (*)(THandler);
  auto Set = reinterpret_cast<TSetHandler>(dlsym(Library, "snd_lib_error_set_handler"));
  // The library stays loaded to the end: SDL loads the same one, and the handler must outlive its use.
  if (Set) Set(QuietAlsa);
}

// Play to the first sample at a PipeWire null sink (bench/sound_servers.sh, 60 s of plays each, 512 frames): SDL's
// pipewire driver p50 14.5 ms, p99 22.8 ms; SDL's pulseaudio driver through pipewire-pulse p50 24.6 ms, p99 33.6 ms.
constexpr bool PreferPipeWire = true;

// Whether a PipeWire server answers on this session's socket.
bool PipeWireRuns() {
  const char* Remote = std::getenv("PIPEWIRE_REMOTE");
  std::string Path = Remote && *Remote ? Remote : "pipewire-0";
  if (Path.front() != '/') {
    const char* Dir = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (!Dir || !*Dir) Dir = std::getenv("XDG_RUNTIME_DIR");
    if (!Dir || !*Dir) return false;
    Path = std::string(Dir) + "/" + Path;
  }
  struct stat Info;
  return stat(Path.c_str(), &Info) == 0 && S_ISSOCK(Info.st_mode);
}

// Where the user has chosen no driver: PulseAudio (PipeWire's PulseAudio layer too), then ALSA, or SDL's
// pipewire driver first where a PipeWire server runs and PreferPipeWire says it is the nearer way to the sink.
// And our name in the system's mixer rather than SDL's.
void PrepareAudio() {
  SilenceAlsa();
  const char* Drivers = PreferPipeWire && PipeWireRuns() ? "pipewire,pulseaudio,alsa" : "pulseaudio,alsa";
  // At the lowest priority, so that the user's own SDL_AUDIODRIVER and names win: then SDL answers false, which
  // is no failure.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, Drivers, SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_APP_NAME, "pellimore", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_APP_NAME, "pellimore", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "pellimore", SDL_HINT_DEFAULT);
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

void TMixer::StopAll() {
  for (auto& Buffer : FBuffers)
    for (TSoundCopy& C : Buffer->Copies) C.Sounding = false;
}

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

struct TDXSound::TCallbacks {
  static void SDLCALL Mix(void* UserData, Uint8* Stream, int Len) {
    auto* Sound = static_cast<TDXSound*>(UserData);
    Sound->FCallbacks.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard Lock(Sound->FMixLock);
    Sound->FMixer.Mix(reinterpret_cast<std::int16_t*>(Stream),
                      static_cast<std::size_t>(Len) / (TMixer::Channels * sizeof(std::int16_t)));
  }

  // Runs on the thread that noticed the loss, often SDL's audio thread itself: it only raises a flag and wakes
  // the keeper, which closes the device elsewhere (closing it here would wait for this very thread).
  static int SDLCALL Watch(void* UserData, SDL_Event* Event) {
    if (Event->type != SDL_AUDIODEVICEREMOVED || Event->adevice.iscapture) return 0;
    auto* Sound = static_cast<TDXSound*>(UserData);
    if (Event->adevice.which == Sound->FDeviceId) {
      Sound->FLost = true;
      Sound->FKeeperWake.notify_all();
    }
    return 0;
  }
};

// The open output: the device whose callback runs the mixer.
struct TDXSound::TDevice {
  SDL_AudioDeviceID Id = 0;
  SDL_AudioSpec Spec{};

  explicit TDevice(TDXSound& Sound) {
    SDL_AudioSpec Want{};
    Want.freq = TMixer::Frequency;
    Want.format = AUDIO_S16SYS;
    Want.channels = TMixer::Channels;
    Want.samples = TDXSound::BufferLength;
    Want.callback = TCallbacks::Mix;
    Want.userdata = &Sound;
    // No changes allowed: SDL converts to whatever the hardware wants, and the mixer keeps one format.
    Id = SDL_OpenAudioDevice(nullptr, 0, &Want, &Spec, 0);
    if (Id == 0) throw TOpenFailure("opening the default output");
  }
  ~TDevice() { SDL_CloseAudioDevice(Id); }
  TDevice(const TDevice&) = delete;
  TDevice& operator=(const TDevice&) = delete;
};

TDXSound::TDXSound(TComponent* AOwner) : TComponent(AOwner) {}

TDXSound::~TDXSound() {
  StopKeeper();
  Finalize();
  if (FWatching) SDL_DelEventWatch(TCallbacks::Watch, this);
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
  } catch (const TOpenFailure& E) {
    // Without a sound output the form still loads; every play then does nothing.
    FFailure = E.Cause;
  } catch (const Exception& E) {
    FFailure = E.what();
  }
}

void TDXSound::Initialize() {
  if (FOpen) {
    ResetBuffers();
    return;
  }
  try {
    if (!FFailure.empty()) throw TOpenFailure(FFailure, false);
    Finalize();
    Open();
  } catch (const TOpenFailure& E) {
    Say("no sound output (" + E.Cause + "); playing silently");
  } catch (const Exception& E) {
    Say(std::string("no sound output (") + E.what() + "); playing silently");
  }
  FFailure.clear();
}

void TDXSound::Open() {
  if (!Owner()) throw TOpenFailure("Form not found", false);
  if (!FAudioSubsystem) {
    PrepareAudio();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw TOpenFailure("starting SDL audio");
    FAudioSubsystem = true;
    SDL_AddEventWatch(TCallbacks::Watch, this);
    FWatching = true;
  }
  Start(std::make_unique<TDevice>(*this), false);
  FOpen = true;
  try {
    for (TDXWaveList* List : FLists) LoadList(*List);
  } catch (...) {
    Finalize();
    throw;
  }
  StartKeeper();
}

bool TDXSound::Start(std::unique_ptr<TDevice> Device, bool Reopening) {
  {
    std::lock_guard Lock(FMixLock);
    FMixer.Reserve(Device->Spec.samples);
  }
  const SDL_AudioDeviceID Id = Device->Id;
  {
    std::lock_guard Lock(FDeviceLock);
    // A device closed or opened anew by the game meanwhile wants no output from the keeper.
    if (Reopening && (!FOpen || FDevice)) return false;
    FFrequency = Device->Spec.freq;
    FBufferSamples = Device->Spec.samples;
    FDeviceId = Id;
    FLost = false;
    FDevice = std::move(Device);
  }
  FLive = true;
  SDL_PauseAudioDevice(Id, 0);
  return true;
}

void TDXSound::Finalize() {
  std::unique_ptr<TDevice> Device;
  {
    std::lock_guard Lock(FDeviceLock);
    FOpen = false;
    FLive = false;
    Device = std::move(FDevice);
  }
  // Closing the device first ends the callback, so nothing mixes while the buffers go.
  Device.reset();
  FDeviceId = 0;
  FFrequency = 0;
  FBufferSamples = 0;
  std::lock_guard Lock(FMixLock);
  for (TDXWaveList* List : FLists) ForgetBuffers(*List);
  FMixer.Clear();
}

void TDXSound::ResetBuffers() {
  {
    std::lock_guard Lock(FMixLock);
    for (TDXWaveList* List : FLists) ForgetBuffers(*List);
    FMixer.Clear();
  }
  try {
    for (TDXWaveList* List : FLists) LoadList(*List);
  } catch (const Exception& E) {
    Finalize();
    Say(std::string("no sound output (") + E.what() + "); playing silently");
  }
}

void TDXSound::StartKeeper() {
  if (FKeeper.joinable()) return;
  FStopKeeper = false;
  try {
    FKeeper = std::thread([this] { Keep(); });
  } catch (const std::system_error& E) {
    // Too few threads or too little memory for one more: the output plays on, unwatched.
    Say(std::string("cannot watch the sound output (") + E.what() + "); a lost output stays silent");
  }
}

void TDXSound::StopKeeper() {
  if (!FKeeper.joinable()) return;
  {
    std::lock_guard Lock(FKeeperLock);
    FStopKeeper = true;
  }
  FKeeperWake.notify_all();
  FKeeper.join();
}

void TDXSound::Keep() {
  std::unique_lock Wait(FKeeperLock);
  bool Lost = false;
  auto NextTry = std::chrono::steady_clock::now();
  // SDL's pipewire driver says nothing when its server goes: its device just stops asking for sound. Elsewhere a
  // quiet device is no sign of loss: a PulseAudio sink that nobody hears may ask for nothing for seconds.
  const char* Driver = SDL_GetCurrentAudioDriver();
  const bool WatchStalls = Driver && std::strcmp(Driver, "pipewire") == 0;
  unsigned SeenCallbacks = FCallbacks;
  auto LastCallback = std::chrono::steady_clock::now();
  while (!FStopKeeper) {
    // SDL says when a device is removed; its status is watched too, for a device that stops without a word.
    FKeeperWake.wait_for(Wait, std::chrono::milliseconds(Lost ? RetryInterval : 250),
                         [this] { return FStopKeeper || FLost; });
    if (FStopKeeper) break;
    Wait.unlock();
    const auto Now = std::chrono::steady_clock::now();
    if (const unsigned Count = FCallbacks; Count != SeenCallbacks || Lost) {
      SeenCallbacks = Count;
      LastCallback = Now;
    }
    const bool Stalled = WatchStalls && Now - LastCallback > std::chrono::milliseconds(StallLimit);
    std::unique_ptr<TDevice> Gone;
    const char* Why = "";
    {
      std::lock_guard Lock(FDeviceLock);
      if (!FOpen) {
        Lost = false;
        FLost = false;
      } else if (!Lost && FDevice &&
                 (FLost || Stalled || SDL_GetAudioDeviceStatus(FDevice->Id) == SDL_AUDIO_STOPPED)) {
        Why = FLost ? "removed" : Stalled ? "it has stopped asking for sound" : "stopped";
        Lost = true;
        FLive = false;
        Gone = std::move(FDevice);
      }
    }
    if (Gone) {
      Say(std::string("sound output lost (") + Why + "); playing silently until it is back");
      {
        std::lock_guard Lock(FMixLock);
        FMixer.StopAll();
      }
      // Closing a lost device can take seconds with some servers; here it holds up nothing.
      Gone.reset();
      FLost = false;
      NextTry = std::chrono::steady_clock::now();
    }
    if (Lost && std::chrono::steady_clock::now() >= NextTry) {
      NextTry = std::chrono::steady_clock::now() + std::chrono::milliseconds(RetryInterval);
      std::unique_ptr<TDevice> Device;
      try {
        Device = std::make_unique<TDevice>(*this);
      } catch (const TOpenFailure&) {
        // Not back yet: the next try comes after RetryInterval.
      }
      if (Device) {
        Lost = false;
        if (Start(std::move(Device), true)) Say("sound output is back");
      }
    }
    Wait.lock();
  }
}

void TDXSound::ActiveChanged(bool Active) {
  FActive = Active;
  UpdateMute();
}

void TDXSound::UpdateMute() {
  const bool Muted = !FActive && !Options.contains(soGlobalFocus) && !Options.contains(soStickyFocus);
  std::lock_guard Lock(FMixLock);
  FMixer.Muted = Muted;
}

int TDXSound::Frequency() const { return FOpen ? FFrequency.load() : 0; }

int TDXSound::BufferSamples() const { return FOpen ? FBufferSamples.load() : 0; }

void TDXSound::Attach(TDXWaveList* List) {
  if (std::find(FLists.begin(), FLists.end(), List) != FLists.end()) return;
  FLists.push_back(List);
  if (FOpen) LoadList(*List);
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
    std::lock_guard Lock(FMixLock);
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
  // While the output is lost nothing would play the copy, so the play is skipped rather than kept for later.
  if (!FOpen || !FLive || !Item.FBuffer) return -1;
  std::lock_guard Lock(FMixLock);
  return FMixer.Play(*Item.FBuffer, Item.Looped, Item.MaxPlayingCount);
}

bool TDXSound::CopySounding(const TWaveCollectionItem& Item, int Serial) {
  if (!FOpen || !FLive || !Item.FBuffer) return false;
  std::lock_guard Lock(FMixLock);
  const auto& Copies = Item.FBuffer->Copies;
  return std::any_of(Copies.begin(), Copies.end(),
                     [Serial](const TSoundCopy& C) { return C.Serial == Serial && C.Sounding; });
}

std::vector<TSoundCopy> TDXSound::CopiesOf(const TWaveCollectionItem& Item) {
  if (!FOpen || !Item.FBuffer) return {};
  std::lock_guard Lock(FMixLock);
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
