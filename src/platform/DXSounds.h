// The sound components: the sound device (TDXSound), the wave list (TDXWaveList) and the mixer beneath them.
#pragma once

#include "Classes.h"
#include "Wave.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

enum TSoundOption { soGlobalFocus, soStickyFocus, soExclusive };
using TSoundOptions = std::set<TSoundOption>;

struct TDXSoundDefinition {
  std::string Name;
  bool AutoInitialize;
  TSoundOptions Options;
  int Left, Top;
};

struct TWaveItemDefinition {
  std::string Name;
  bool Looped;
  int MaxPlayingCount;
  TBytes Wave;  // a whole RIFF WAVE file; empty for an item without a wave
};

struct TDXWaveListDefinition {
  std::string Name;
  std::string DXSound;  // name of the sound device component, resolved in Loaded
  std::vector<TWaveItemDefinition> Items;
  int Left, Top;
};

// One playing instance of a wave. It shares its wave's samples and has only a position: every play uses
// the wave's own rate, the centre and full volume, so a copy carries no rate, pan or volume of its own.
struct TSoundCopy {
  int Serial = 0;             // the order in which copies of one wave were made
  std::size_t Position = 0;   // the next frame to mix
  bool Sounding = false;
  bool Looped = false;
};

// A wave converted to the mixer's format, and its copies in the order made or last taken over.
struct TSoundBuffer {
  std::vector<std::int16_t> Samples;  // interleaved stereo frames at TMixer::Frequency
  std::vector<TSoundCopy> Copies;
  int NextSerial = 0;
  std::size_t Frames() const { return Samples.size() / 2; }
};

// Sums the sounding copies of all buffers. It takes no lock itself: its owner calls Play and Mix so that
// they never overlap (TDXSound's callback and its plays take the same lock).
class TMixer {
public:
  static constexpr int Frequency = 44100;
  static constexpr int Channels = 2;
  // Copies one wave may have; a play beyond them finds no copy and is skipped.
  static constexpr std::size_t MaxCopies = 64;

  TSoundBuffer& AddBuffer(std::vector<std::int16_t> Samples);
  // Starts a copy of Buffer by the wave list's rule. Returns the serial of the copy started, or -1 when
  // the play is skipped (no frames, or no copy can be made).
  int Play(TSoundBuffer& Buffer, bool Looped, int MaxPlayingCount);
  // Writes Frames stereo frames of the mix and advances every sounding copy by them.
  void Mix(std::int16_t* Stream, std::size_t Frames);
  // Makes room for mixing Frames frames, so that the callback allocates nothing.
  void Reserve(std::size_t Frames);
  // Frees every buffer and copy.
  void Clear();
  // Stops every copy where it stands, as when the output they were heard on has gone.
  void StopAll();
  // Muted: copies go on advancing, but the output is silence.
  bool Muted = false;
  std::size_t BufferCount() const { return FBuffers.size(); }

private:
  std::vector<std::unique_ptr<TSoundBuffer>> FBuffers;
  std::vector<std::int32_t> FAccumulator;
};

class TDXSound;
class TDXWaveList;

class TWaveCollectionItem {
public:
  std::string Name;
  bool Looped = false;
  int MaxPlayingCount = 0;  // 0: no limit
  TWave Wave;

  // Starts the wave and returns at once; with Wait, returns when it has finished (a looped wave never
  // finishes, so then it does not wait). Does nothing while the item has no sound buffer.
  void Play(bool Wait);
  // The item's copies as the mixer holds them now, in list order; empty while it has no sound buffer.
  std::vector<TSoundCopy> Copies() const;

private:
  friend class TDXSound;
  TDXSound* FSound = nullptr;
  TSoundBuffer* FBuffer = nullptr;
};

class TWaveCollection {
public:
  // Raises "List index out of bounds (%d)" for an index outside 0..Count()-1.
  TWaveCollectionItem& operator[](int Index);
  const TWaveCollectionItem& operator[](int Index) const;
  int Count() const { return static_cast<int>(FItems.size()); }

private:
  friend class TDXWaveList;
  std::vector<std::unique_ptr<TWaveCollectionItem>> FItems;
};

class TDXSound : public TComponent {
public:
  explicit TDXSound(TComponent* AOwner);
  ~TDXSound() override;

  void ReadDefinition(const TDXSoundDefinition& D);
  // With AutoInitialize, opens the device; a failure leaves it closed without a word.
  void Loaded() override;
  // Closes the device if open, opens the default output and loads every wave of the attached lists. When
  // no sound can be had, the device stays closed and one line on standard error says so: play goes on
  // silent rather than stopping for want of a sound card. An output that is open already is kept, with its
  // buffers and copies made anew: giving it back to the sound server can hold the start up for seconds.
  // An output that failed to open at loading is not tried a second time.
  void Initialize();
  // Stops and frees all buffers and copies and closes the device.
  void Finalize();
  bool Initialized() const { return FOpen; }
  // Without soGlobalFocus (or soStickyFocus), the output is silent while the application is inactive.
  void ActiveChanged(bool Active) override;
  // Whether the output is silent now (the application inactive).
  bool Muted() const { return FMixer.Muted; }

  bool AutoInitialize = false;
  // soExclusive is kept as a value only: SDL always shares the output with other programs.
  TSoundOptions Options;
  int Left = 0, Top = 0;  // the designer's placement

  // The open device's rate and buffer length in sample frames; 0 while closed.
  int Frequency() const;
  int BufferSamples() const;
  // Whether plays are heard now: false while the output is lost and being opened again in the background.
  bool Audible() const { return FOpen && FLive; }

  // The buffer asked of SDL, in sample frames: 11.6 ms at 44.1 kHz. Measured from play to the sink over 60 s of
  // plays (bench/sound_servers.sh): 512 frames put PulseAudio's p99 at 18 ms and SDL's pipewire driver's at 23 ms
  // with clean sound; 384 brings them to 14 and 20 ms but drops out (PulseAudio 40 times in 5 minutes with the
  // cores busy, PipeWire 4 times in a minute idle); at 256 PulseAudio breaks up.
  static constexpr int BufferLength = 512;
  // How often a lost output is tried again, in milliseconds.
  static constexpr int RetryInterval = 1000;
  // How long an open output may go without asking for sound before it counts as lost, in milliseconds.
  static constexpr int StallLimit = 1000;

private:
  friend class TDXWaveList;
  friend class TWaveCollectionItem;
  struct TDevice;

  // Opens the device or raises "DirectSound cannot be initialized (...)".
  void Open();
  void Attach(TDXWaveList* List);
  void Detach(TDXWaveList* List);
  // Converts the list's waves and gives each item its buffer; raises when a wave cannot be converted.
  void LoadList(TDXWaveList& List);
  void ForgetBuffers(TDXWaveList& List);
  // Frees the buffers and copies while the output stays open.
  void ResetBuffers();
  void UpdateMute();
  int PlayItem(TWaveCollectionItem& Item);
  bool CopySounding(const TWaveCollectionItem& Item, int Serial);
  std::vector<TSoundCopy> CopiesOf(const TWaveCollectionItem& Item);
  // Puts a newly opened device to work: the mixer ready for its buffer length, then the callback running. A device
  // reopened by the keeper is put to work only while the game still wants the one it lost; false otherwise.
  bool Start(std::unique_ptr<TDevice> Device, bool Reopening);
  // The background thread: notices a lost output and opens it again, without the ticks ever waiting for it.
  void Keep();
  void StartKeeper();
  void StopKeeper();
  // SDL's callbacks into the device: the mix and the event watch that hears of a removed output.
  struct TCallbacks;

  TMixer FMixer;
  // Taken by the callback and by every change of the mixer's lists.
  std::mutex FMixLock;
  // Guards FDevice, which the keeper thread replaces when the output comes back.
  mutable std::mutex FDeviceLock;
  std::unique_ptr<TDevice> FDevice;
  // Whether the device is open as the game sees it (buffers loaded); the output beneath may be lost for a while.
  std::atomic<bool> FOpen{false};
  std::atomic<bool> FLive{false};
  // Set from SDL's event watch (on the audio thread) when our output is removed.
  std::atomic<bool> FLost{false};
  std::atomic<int> FFrequency{0}, FBufferSamples{0};
  std::atomic<std::uint32_t> FDeviceId{0};
  std::atomic<unsigned> FCallbacks{0};  // calls of the mix callback, to tell a device that has stopped  // SDL's number of the open device, for the event watch
  // Why the opening at loading failed, so that the start of play says it once instead of failing again.
  std::string FFailure;
  // Whether this device holds SDL's audio subsystem; kept from the first opening to the end, since letting it go
  // after a failed opening costs a tenth of a second each time.
  bool FAudioSubsystem = false;
  bool FWatching = false;
  std::vector<TDXWaveList*> FLists;
  bool FActive = true;

  std::thread FKeeper;
  std::mutex FKeeperLock;
  std::condition_variable FKeeperWake;
  bool FStopKeeper = false;
};

class TDXWaveList : public TComponent {
public:
  explicit TDXWaveList(TComponent* AOwner);
  ~TDXWaveList() override;

  // Takes the items with their settings and reads each wave; raises "Wave is invalid" for a bad one and
  // then keeps its previous items.
  void ReadDefinition(const TDXWaveListDefinition& D);
  // Resolves the DXSound link by name among the owner's components and attaches to that device.
  void Loaded() override;

  TDXSound* DXSound = nullptr;
  TWaveCollection Items;
  int Left = 0, Top = 0;

private:
  friend class TDXSound;
  std::string FDXSoundName;
  TDXSound* FAttached = nullptr;
};
