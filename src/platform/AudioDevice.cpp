// The sound output on SDL2 audio: the driver and names chosen, the device and its callback, the keeper
// that reopens a lost output in the background, and the one conversion of each wave.
#include "AudioDevice.h"

#include "Classes.h"
#include "System.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

namespace {

std::string CannotInitialize(const std::string& What) {
  return "DirectSound cannot be initialized (" + What + ": " + SDLError() + ")";
}

// Where the user has chosen no driver, the system's own order (System.h); and our name in the system's mixer rather
// than SDL's.
void PrepareAudio() {
  const std::string Drivers = SoundDrivers();
  // At the lowest priority, so that the user's own SDL_AUDIODRIVER and names win: then SDL answers false, which
  // is no failure.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, Drivers.c_str(), SDL_HINT_DEFAULT);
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

// SDL's PulseAudio driver connects to its server once, as SDL's audio starts, and every output is a stream on that one
// connection: since its move to one threaded connection after 2.26 (2.28.0; 2.32.4 measured), and SDL 3's drivers
// beneath sdl2-compat alike. Once the server has gone, no output opens on it again, even with the server back: only
// SDL's audio started anew connects again. (SDL 2.26 connects for each output it opens.)
bool ConnectsOnce() {
  static const bool Once = RunningSdlFrom(2, 28, 0);
  return Once;
}

// sdl2-compat numbers its releases 2.32.50 and up (SDL 2's own stay below 50), with SDL 3 beneath. SDL 3 keeps an
// output opened as the default on a stand-in that takes the callback's sound and plays nothing while the default
// is gone, and tells of no loss of that output: only of the removal of the device beneath, which sdl2-compat gives
// with no output's number (0).
bool TellsOnlyOfTheDeviceBeneath() {
  static const bool Only = RunningSdlFrom(2, 32, 50);
  return Only;
}

}  // namespace

TOpenFailure::TOpenFailure(const std::string& What, bool WithSDLError)
    : Exception(WithSDLError ? CannotInitialize(What) : What),
      Cause(WithSDLError ? What + ": " + SDLError() : What) {}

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
    const auto* Samples = reinterpret_cast<std::int16_t*>(Stream);
    const std::size_t Count = static_cast<std::size_t>(Len) / sizeof(std::int16_t);
    Device->FMixer.Mix(reinterpret_cast<std::int16_t*>(Stream), Count / TMixer::Channels);
    if (std::any_of(Samples, Samples + Count, [](std::int16_t S) { return S != 0; }))
      Device->FSoundingCallbacks.fetch_add(1, std::memory_order_relaxed);
  }

  // Runs on the thread that noticed the loss, often SDL's audio thread itself: it only raises a flag and wakes
  // the keeper, which closes the output elsewhere (closing it here would wait for this very thread).
  static int SDLCALL Watch(void* UserData, SDL_Event* Event) {
    if (Event->type != SDL_AUDIODEVICEREMOVED || Event->adevice.iscapture) return 0;
    auto* Device = static_cast<TAudioDevice*>(UserData);
    const std::uint32_t Open = Device->FDeviceId;
    if (Open == 0) return 0;
    const bool Ours = Event->adevice.which == Open;
    // Under sdl2-compat a device removed beneath may have been the default that our output plays on: the keeper
    // finds out by opening the output again.
    const bool Maybe = !Ours && Event->adevice.which == 0 && TellsOnlyOfTheDeviceBeneath();
    if (!Ours && !Maybe) return 0;
    {
      // Under the keeper's lock, so that the news cannot come between its look and its sleep.
      std::lock_guard Lock(Device->FKeeperLock);
      (Ours ? Device->FLost : Device->FDoubt) = true;
    }
    Device->FKeeperWake.notify_all();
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

bool TAudioDevice::StartSdlAudio() {
  FAudioSubsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!FAudioSubsystem) return false;
  // Anew each time: stopping SDL's audio may have stopped its events too, which forgets every watch.
  if (FWatching) SDL_DelEventWatch(TCallbacks::Watch, this);
  SDL_AddEventWatch(TCallbacks::Watch, this);
  FWatching = true;
  return true;
}

void TAudioDevice::Open() {
  std::lock_guard Lock(FSdlAudioLock);
  if (!FAudioSubsystem) {
    PrepareAudio();
    if (!StartSdlAudio()) throw TOpenFailure("starting SDL audio");
  }
  Start(std::make_unique<TOutput>(*this), false);
  FOpen = true;
}

std::unique_ptr<TAudioDevice::TOutput> TAudioDevice::Reopen() {
  std::lock_guard Lock(FSdlAudioLock);
  {
    std::lock_guard DeviceLock(FDeviceLock);
    if (!FOpen || FOutput) return nullptr;
  }
  if (ConnectsOnce()) {
    // No output is open (the lost one is closed), so stopping SDL's audio closes nothing of the game's.
    if (FAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (!StartSdlAudio()) return nullptr;
  }
  try {
    return std::make_unique<TOutput>(*this);
  } catch (const TOpenFailure&) {
    return nullptr;
  }
}

bool TAudioDevice::WatchesStalls() {
  // SDL's pipewire driver says nothing when its server goes: its device just stops asking for sound, which only a
  // watch of its callbacks shows (it asks 86 times a second, sound or silence, and even paused). Elsewhere a quiet
  // device is no sign of loss (a PulseAudio sink that nobody hears may ask for nothing for seconds), and SDL tells of
  // a lost output itself.
  std::lock_guard Lock(FSdlAudioLock);
  const char* Driver = FAudioSubsystem ? SDL_GetCurrentAudioDriver() : nullptr;
  return Driver && std::strcmp(Driver, "pipewire") == 0;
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
    FDoubt = false;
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

void TAudioDevice::Played() {
  {
    std::lock_guard Lock(FKeeperLock);
    FPlays.fetch_add(1, std::memory_order_relaxed);
  }
  FKeeperWake.notify_all();
}

void TAudioDevice::StartKeeper() {
  if (FKeeper.joinable()) return;
  FStopKeeper = false;
  FKeeperEnded = false;
  try {
    FKeeper = std::thread([this] {
      // The room for SDL's reasons taken while there is memory, as on the main thread; and what fails here for want
      // of memory ends the program as it does there, instead of aborting it where nothing catches.
      try {
        KeepRoomForSDLReasons();
        Keep();
      } catch (const std::bad_alloc&) {
        Say("cannot watch the sound output: Out of memory");
      }
      // SDL gives a thread's error record back at its end only where SDL started the thread.
      SDL_TLSCleanup();
      std::lock_guard Lock(FKeeperLock);
      FKeeperEnded = true;
      FKeeperWake.notify_all();
    });
  } catch (const std::system_error& E) {
    // Too few threads or too little memory for one more: the output plays on, unwatched.
    Say(std::string("cannot watch the sound output (") + E.what() + "); a lost output stays silent");
  }
}

void TAudioDevice::StopKeeper() {
  if (!FKeeper.joinable()) return;
  bool Ended;
  {
    std::unique_lock Lock(FKeeperLock);
    FStopKeeper = true;
    FKeeperWake.notify_all();
    Ended = FKeeperWake.wait_for(Lock, std::chrono::milliseconds(StopLimit), [this] { return FKeeperEnded; });
  }
  if (!Ended) {
    // Stuck inside SDL's audio for good: joining it, stopping SDL's audio or quitting SDL would wait as long. Nothing
    // of the game's is left to keep: the standard streams flushed, the program ends here.
    Say("the sound output did not answer as the game ended; ending without closing it");
    std::fflush(nullptr);
    std::_Exit(EndCode);
  }
  FKeeper.join();
}

void TAudioDevice::Keep() {
  std::unique_lock Wait(FKeeperLock);
  bool Lost = false;
  // A loss not said yet: the output was closed on sdl2-compat's word of a device removed beneath, which may not have
  // been ours; opened again at once, it was not lost.
  bool Unsaid = false;
  const char* Why = "";
  auto NextTry = std::chrono::steady_clock::now();
  bool WatchStalls = WatchesStalls();
  unsigned SeenCallbacks = FCallbacks, SeenPlays = FPlays, SeenSound = FSoundingCallbacks;
  auto LastCallback = std::chrono::steady_clock::now(), LastSound = LastCallback - std::chrono::hours(1);
  bool Sounding = false;
  while (!FStopKeeper) {
    // Asleep until a play, SDL's word of a lost output or the end wakes the keeper; a lost output is tried again every
    // RetryInterval. Only where the driver tells of no loss (WatchStalls) does it look at the callbacks on its own:
    // every WatchInterval while sound plays, every QuietWatchInterval while none does.
    const auto Woken = [this, &SeenPlays] { return FStopKeeper || FLost || FDoubt || FPlays != SeenPlays; };
    if (Lost)
      FKeeperWake.wait_for(Wait, std::chrono::milliseconds(RetryInterval), [this] { return FStopKeeper || FLost; });
    else if (WatchStalls)
      FKeeperWake.wait_for(Wait, std::chrono::milliseconds(Sounding ? WatchInterval : QuietWatchInterval), Woken);
    else
      FKeeperWake.wait(Wait, Woken);
    if (FStopKeeper) break;
    Wait.unlock();
    const auto Now = std::chrono::steady_clock::now();
    if (const unsigned Plays = FPlays, Sound = FSoundingCallbacks; Plays != SeenPlays || Sound != SeenSound) {
      SeenPlays = Plays;
      SeenSound = Sound;
      LastSound = Now;
    }
    if (const unsigned Count = FCallbacks; Count != SeenCallbacks || Lost) {
      SeenCallbacks = Count;
      LastCallback = Now;
    }
    const bool Stalled = WatchStalls && Now - LastCallback > std::chrono::milliseconds(StallLimit);
    Sounding = Now - LastSound <= std::chrono::milliseconds(StallLimit + WatchInterval);
    std::unique_ptr<TOutput> Gone;
    {
      std::lock_guard Lock(FDeviceLock);
      if (!FOpen) {
        Lost = false;
        Unsaid = false;
        FLost = false;
        FDoubt = false;
      } else if (Lost && FOutput) {
        // The game opened the device anew meanwhile.
        Lost = false;
        Unsaid = false;
      } else if (!Lost && FOutput) {
        const bool Stopped = SDL_GetAudioDeviceStatus(FOutput->Id) == SDL_AUDIO_STOPPED;
        if (FLost || Stalled || Stopped || FDoubt) {
          Why = FLost || FDoubt ? "removed" : Stalled ? "it has stopped asking for sound" : "stopped";
          Unsaid = !FLost && !Stalled && !Stopped;
          Lost = true;
          FLive = false;
          Gone = std::move(FOutput);
        }
      }
    }
    if (Gone) {
      if (!Unsaid) Say(std::string("sound output lost (") + Why + "); playing silently until it is back");
      {
        std::lock_guard Lock(FMixLock);
        FMixer.StopAll();
      }
      // Closing a lost device can take seconds with some servers; here it holds up nothing.
      Gone.reset();
      FLost = false;
      FDoubt = false;
      NextTry = std::chrono::steady_clock::now();
    }
    if (Lost && std::chrono::steady_clock::now() >= NextTry) {
      NextTry = std::chrono::steady_clock::now() + std::chrono::milliseconds(RetryInterval);
      if (std::unique_ptr<TOutput> Output = Reopen()) {
        Lost = false;
        if (Start(std::move(Output), true) && !Unsaid) Say("sound output is back");
        Unsaid = false;
        WatchStalls = WatchesStalls();
        SeenCallbacks = FCallbacks;
        LastCallback = std::chrono::steady_clock::now();
      } else if (Unsaid) {
        Say(std::string("sound output lost (") + Why + "); playing silently until it is back");
        Unsaid = false;
      }
    }
    Wait.lock();
  }
}
