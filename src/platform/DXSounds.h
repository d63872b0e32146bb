// The sound components the game names: the sound device (TDXSound) and the wave list (TDXWaveList), on the mixer and
// the audio device beneath them.
#pragma once

#include "AudioDevice.h"
#include "Classes.h"
#include "Mixer.h"
#include "Wave.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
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
  // With AutoInitialize, opens the device; a failure leaves it closed without a word. Opening an output takes
  // milliseconds (SDL's audio, a sound server's answer) and nothing sounds before play has started, so the opening
  // is done when the device is first asked anything, at the start of play at the latest: after the window is up.
  void Loaded() override;
  // Closes the device if open, opens the default output and loads every wave of the attached lists. When
  // no sound can be had, the device stays closed and one line on standard error says so: play goes on
  // silent rather than stopping for want of a sound card. An output that is open already is kept, with its
  // buffers and copies made anew: giving it back to the sound server can hold the start up for seconds.
  // An output that failed to open at loading is not tried a second time.
  void Initialize();
  // Where set and answering true when Initialize comes while the opening that loading asked for is still to be done,
  // that Initialize is left for later (a later Initialize, or the first look at the device opens the output): the
  // first picture need not wait for a sound server, and nothing sounds before play has started.
  static inline std::function<bool()> OpeningWaits;
  // Whether an Initialize has been left for later so.
  bool InitializeWaiting() const { return FInitializeWaiting; }
  // Stops and frees all buffers and copies and closes the device.
  void Finalize();
  bool Initialized() {
    Settle();
    return FDevice.IsOpen();
  }
  // Without soGlobalFocus (or soStickyFocus), the output is silent while the application is inactive.
  void ActiveChanged(bool Active) override;
  // Whether the output is silent now (the application inactive).
  bool Muted() const { return FMixer.Muted; }

  bool AutoInitialize = false;
  // soExclusive is kept as a value only: SDL always shares the output with other programs.
  TSoundOptions Options;
  int Left = 0, Top = 0;  // the designer's placement

  // The open device's rate and buffer length in sample frames; 0 while closed.
  int Frequency() {
    Settle();
    return FDevice.Frequency();
  }
  int BufferSamples() {
    Settle();
    return FDevice.BufferSamples();
  }
  // Whether plays are heard now: false while the output is lost and being opened again in the background.
  bool Audible() {
    Settle();
    return FDevice.IsOpen() && FDevice.Live();
  }

  // The buffer asked of SDL, in sample frames (11.6 ms at 44.1 kHz; why, in AudioDevice.h).
  static constexpr int BufferLength = TAudioDevice::BufferLength;

private:
  friend class TDXWaveList;
  friend class TWaveCollectionItem;

  // Opens the device and loads the attached lists, or raises "DirectSound cannot be initialized (...)".
  void Open();
  // Does the opening that loading asked for, if it is still to be done; its failure is kept for the start of play.
  void Settle();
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

  TMixer FMixer;
  // Taken by the callback and by every change of the mixer's lists.
  std::mutex FMixLock;
  // The output, mixing FMixer; declared after them, so that it closes before they go.
  TAudioDevice FDevice{FMixer, FMixLock};
  // Why the opening at loading failed, so that the start of play says it once instead of failing again.
  std::string FFailure;
  // Whether loading asked for an opening that has not been done yet.
  bool FOpenPending = false;
  bool FInitializeWaiting = false;
  std::vector<TDXWaveList*> FLists;
  bool FActive = true;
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
