// The sound output on SDL2 audio: the driver and names chosen, the device and its callback, the keeper
// that reopens a lost output in the background, and the one conversion of each wave.
#include "AudioDevice.h"

#include "System.h"

#include <SDL.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

namespace {

std::string CannotInitialize(const std::string& What) {
  return "DirectSound cannot be initialized (" + What + ": " + SDL_GetError() + ")";
}

// Where the user has chosen no driver, the system's own order (System.h); and our name in the system's mixer rather
// than SDL's.
void PrepareAudio() {
  const char* Drivers = SoundDrivers();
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

}  // namespace

TOpenFailure::TOpenFailure(const std::string& What, bool WithSDLError)
    : Exception(WithSDLError ? CannotInitialize(What) : What),
      Cause(WithSDLError ? What + ": " + SDL_GetError() : What) {}

std::vector<std::int16_t> ConvertForMixer(const TWave& W, const std::string& Name) {
  std::string What = "converting wave \"" + Name + "\"";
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

struct TAudioDevice::TCallbacks {
  static void SDLCALL Mix(void* UserData, Uint8* Stream, int Len) {
    auto* Device = static_cast<TAudioDevice*>(UserData);
    Device->FCallbacks.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard Lock(Device->FMixLock);
    Device->FMixer.Mix(reinterpret_cast<std::int16_t*>(Stream),
                       static_cast<std::size_t>(Len) / (TMixer::Channels * sizeof(std::int16_t)));
  }

  // Runs on the thread that noticed the loss, often SDL's audio thread itself: it only raises a flag and wakes
  // the keeper, which closes the output elsewhere (closing it here would wait for this very thread).
  static int SDLCALL Watch(void* UserData, SDL_Event* Event) {
    if (Event->type != SDL_AUDIODEVICEREMOVED || Event->adevice.iscapture) return 0;
    auto* Device = static_cast<TAudioDevice*>(UserData);
    if (Event->adevice.which == Device->FDeviceId) {
      Device->FLost = true;
      Device->FKeeperWake.notify_all();
    }
    return 0;
  }
};

struct TAudioDevice::TOutput {
  SDL_AudioDeviceID Id = 0;
  SDL_AudioSpec Spec{};

  explicit TOutput(TAudioDevice& Device) {
    SDL_AudioSpec Want{};
    Want.freq = TMixer::Frequency;
    Want.format = AUDIO_S16SYS;
    Want.channels = TMixer::Channels;
    Want.samples = BufferLength;
    Want.callback = TCallbacks::Mix;
    Want.userdata = &Device;
    // No changes allowed: SDL converts to whatever the hardware wants, and the mixer keeps one format.
    Id = SDL_OpenAudioDevice(nullptr, 0, &Want, &Spec, 0);
    if (Id == 0) throw TOpenFailure("opening the default output");
  }
  ~TOutput() { SDL_CloseAudioDevice(Id); }
  TOutput(const TOutput&) = delete;
  TOutput& operator=(const TOutput&) = delete;
};

TAudioDevice::TAudioDevice(TMixer& Mixer, std::mutex& MixLock) : FMixer(Mixer), FMixLock(MixLock) {}

TAudioDevice::~TAudioDevice() {
  StopKeeper();
  Close();
  if (FWatching) SDL_DelEventWatch(TCallbacks::Watch, this);
  if (FAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void TAudioDevice::Open() {
  if (!FAudioSubsystem) {
    PrepareAudio();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw TOpenFailure("starting SDL audio");
    FAudioSubsystem = true;
    SDL_AddEventWatch(TCallbacks::Watch, this);
    FWatching = true;
  }
  Start(std::make_unique<TOutput>(*this), false);
  FOpen = true;
}

bool TAudioDevice::Start(std::unique_ptr<TOutput> Output, bool Reopening) {
  {
    std::lock_guard Lock(FMixLock);
    FMixer.Reserve(Output->Spec.samples);
  }
  const SDL_AudioDeviceID Id = Output->Id;
  {
    std::lock_guard Lock(FDeviceLock);
    // A device closed or opened anew by the game meanwhile wants no output from the keeper.
    if (Reopening && (!FOpen || FOutput)) return false;
    FFrequency = Output->Spec.freq;
    FBufferSamples = Output->Spec.samples;
    FDeviceId = Id;
    FLost = false;
    FOutput = std::move(Output);
  }
  FLive = true;
  SDL_PauseAudioDevice(Id, 0);
  return true;
}

void TAudioDevice::Close() {
  std::unique_ptr<TOutput> Output;
  {
    std::lock_guard Lock(FDeviceLock);
    FOpen = false;
    FLive = false;
    Output = std::move(FOutput);
  }
  // Closing the output ends the callback, so nothing mixes once this returns.
  Output.reset();
  FDeviceId = 0;
  FFrequency = 0;
  FBufferSamples = 0;
}

void TAudioDevice::StartKeeper() {
  if (FKeeper.joinable()) return;
  FStopKeeper = false;
  try {
    FKeeper = std::thread([this] { Keep(); });
  } catch (const std::system_error& E) {
    // Too few threads or too little memory for one more: the output plays on, unwatched.
    Say(std::string("cannot watch the sound output (") + E.what() + "); a lost output stays silent");
  }
}

void TAudioDevice::StopKeeper() {
  if (!FKeeper.joinable()) return;
  {
    std::lock_guard Lock(FKeeperLock);
    FStopKeeper = true;
  }
  FKeeperWake.notify_all();
  FKeeper.join();
}

void TAudioDevice::Keep() {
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
    std::unique_ptr<TOutput> Gone;
    const char* Why = "";
    {
      std::lock_guard Lock(FDeviceLock);
      if (!FOpen) {
        Lost = false;
        FLost = false;
      } else if (!Lost && FOutput &&
                 (FLost || Stalled || SDL_GetAudioDeviceStatus(FOutput->Id) == SDL_AUDIO_STOPPED)) {
        Why = FLost ? "removed" : Stalled ? "it has stopped asking for sound" : "stopped";
        Lost = true;
        FLive = false;
        Gone = std::move(FOutput);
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
      std::unique_ptr<TOutput> Output;
      try {
        Output = std::make_unique<TOutput>(*this);
      } catch (const TOpenFailure&) {
        // Not back yet: the next try comes after RetryInterval.
      }
      if (Output) {
        Lost = false;
        if (Start(std::move(Output), true)) Say("sound output is back");
      }
    }
    Wait.lock();
  }
}
