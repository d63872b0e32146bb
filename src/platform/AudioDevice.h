// The sound output on SDL2 audio: the driver chosen and ALSA's own complaints silenced, the device opened with the
// mixer in its callback, a keeper thread that opens a lost output again, and waves converted to the mixer's format.
#pragma once

#include "Classes.h"
#include "Mixer.h"
#include "Wave.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A failed opening: the platform's message, and the cause alone for the one line that the start of play prints. With
// WithSDLError they are "DirectSound cannot be initialized (What: SDL's error)" and "What: SDL's error"; else What.
struct TOpenFailure : Exception {
  std::string Cause;
  explicit TOpenFailure(const std::string& What, bool WithSDLError = true);
};

// Converts a wave once to the mixer's format, so that a play never decodes anything; Name is the wave item's, for the
// message. Raises "DirectSound cannot be initialized (converting wave ...)" where SDL cannot.
std::vector<std::int16_t> ConvertForMixer(const TWave& Wave, const std::string& Name);

// The default output, mixing Mixer under MixLock: the lock its owner takes for every change of the mixer's lists.
class TAudioDevice {
public:
  // The buffer asked of SDL, in sample frames: 11.6 ms at 44.1 kHz. Measured from play to the sink over 60 s of
  // plays (bench/sound_servers.sh): 512 frames put PulseAudio's p99 at 18 ms and SDL's pipewire driver's at 23 ms
  // with clean sound; 384 brings them to 14 and 20 ms but drops out (PulseAudio 40 times in 5 minutes with the
  // cores busy, PipeWire 4 times in a minute idle); at 256 PulseAudio breaks up.
  static constexpr int BufferLength = 512;
  // How often a lost output is tried again, in milliseconds.
  static constexpr int RetryInterval = 1000;
  // How long an open output may go without asking for sound before it counts as lost, in milliseconds.
  static constexpr int StallLimit = 1000;
  // How often the keeper looks at an output that it watches for stalls, while sound plays and while none does, in
  // milliseconds.
  static constexpr int WatchInterval = 250, QuietWatchInterval = 2000;
  // How long the end of the device waits for the keeper, in milliseconds. SDL's pipewire driver, started while its
  // server goes away (between its connection and the server's first answer), waits for that answer without end; a
  // keeper opening the output again just then never comes back, and neither SDL's audio nor SDL itself can be stopped
  // beneath it. The program then ends at once instead, with EndCode.
  static constexpr int StopLimit = 2000;
  // The exit code of a program that ends because its keeper did not: the application's, set as it ends.
  static inline std::atomic<int> EndCode{0};

  TAudioDevice(TMixer& Mixer, std::mutex& MixLock);
  // Closes the output and gives SDL's audio back.
  ~TAudioDevice();
  TAudioDevice(const TAudioDevice&) = delete;
  TAudioDevice& operator=(const TAudioDevice&) = delete;

  // Opens the default output and sets its callback mixing; SDL's audio is started the first time, with our choice of
  // driver and names. Raises TOpenFailure. Open from then on, until Close.
  void Open();
  // Closes the output; its callback mixes no more once this returns.
  void Close();
  // Starts the background thread that notices a lost output and opens it again, without the ticks ever waiting for
  // it; a second call does nothing.
  void StartKeeper();
  // Ends the keeper; where it does not end within StopLimit, ends the program (see StopLimit).
  void StopKeeper();
  // A copy has started: the keeper, asleep while nothing plays, wakes to look at the output.
  void Played();

  // Whether the device is open as the game sees it; the output beneath may be lost for a while.
  bool IsOpen() const { return FOpen; }
  // Whether the output beneath is there: false while it is lost and being opened again in the background.
  bool Live() const { return FLive; }
  // The open output's rate and buffer length in sample frames; 0 while closed.
  int Frequency() const { return FOpen ? FFrequency.load() : 0; }
  int BufferSamples() const { return FOpen ? FBufferSamples.load() : 0; }

private:
  // The SDL device whose callback runs the mixer.
  struct TOutput;
  // SDL's callbacks into the device: the mix and the event watch that hears of a removed output.
  struct TCallbacks;

  // Starts SDL's audio and watches its word of removed outputs; false where SDL cannot start it. Under FSdlAudioLock.
  bool StartSdlAudio();
  // The keeper's opening of a lost output: SDL's audio started anew first where SDL connects to its server only then
  // (ConnectsOnce). Nothing where it cannot be opened yet, or where the game has closed the device or opened it anew.
  std::unique_ptr<TOutput> Reopen();
  // Whether the driver running tells of no lost output, so that the keeper watches the callbacks for a stall.
  bool WatchesStalls();
  // Puts a newly opened output to work: the mixer ready for its buffer length, then the callback running. One
  // reopened by the keeper is put to work only while the game still wants the one it lost; false otherwise.
  bool Start(std::unique_ptr<TOutput> Output, bool Reopening);
  // The keeper thread's loop.
  void Keep();

  TMixer& FMixer;
  std::mutex& FMixLock;
  // Guards FOutput, which the keeper thread replaces when the output comes back.
  mutable std::mutex FDeviceLock;
  std::unique_ptr<TOutput> FOutput;
  std::atomic<bool> FOpen{false};
  std::atomic<bool> FLive{false};
  // Set from SDL's event watch (on the audio thread) when our output is removed; FDoubt when a device beneath it may
  // have been (sdl2-compat).
  std::atomic<bool> FLost{false}, FDoubt{false};
  std::atomic<int> FFrequency{0}, FBufferSamples{0};
  // SDL's number of the open output, for the event watch.
  std::atomic<std::uint32_t> FDeviceId{0};
  // Calls of the mix callback, to tell an output that has stopped; those that gave anything but silence; plays.
  std::atomic<unsigned> FCallbacks{0}, FSoundingCallbacks{0}, FPlays{0};
  // Held by whoever starts or stops SDL's audio or opens an output on it: the game's thread opening the device, and
  // the keeper, which may start SDL's audio anew to reach a server that came back.
  std::mutex FSdlAudioLock;
  // Whether this device holds SDL's audio subsystem; kept from the first opening to the end, since letting it go
  // after a failed opening costs a tenth of a second each time (the keeper's new start aside). Under FSdlAudioLock.
  bool FAudioSubsystem = false;
  bool FWatching = false;

  std::thread FKeeper;
  std::mutex FKeeperLock;
  std::condition_variable FKeeperWake;
  bool FStopKeeper = false;
  // Set by the keeper thread as its last step, under FKeeperLock.
  bool FKeeperEnded = false;
};
