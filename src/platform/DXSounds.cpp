// The sound components: the sound device with its lists' buffers, and the wave list with its items and their plays.
#include "DXSounds.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

// ---- TWaveCollectionItem, TWaveCollection

void TWaveCollectionItem::Play(bool Wait) {
  // LoadList links only items whose wave has samples, so an item without them returns here.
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

TDXSound::TDXSound(TComponent* AOwner) : TComponent(AOwner) {}

TDXSound::~TDXSound() {
  FDevice.StopKeeper();
  Finalize();
  for (TDXWaveList* List : FLists) {
    // A list may outlive its device: with FAttached null, its destructor does not call Detach on a
    // destroyed object.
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
  // Must follow Finalize, which clears this flag; Settle then does the opening at the first query
  // or Initialize.
  FOpenPending = true;
}

void TDXSound::Settle() {
  if (!FOpenPending) return;
  // Cleared before Open, so a failed opening is not tried again by later queries.
  FOpenPending = false;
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
  FInitializeWaiting = FOpenPending && OpeningWaits && OpeningWaits();
  if (FInitializeWaiting) return;
  Settle();
  if (FDevice.IsOpen()) {
    ResetBuffers();
    return;
  }
  try {
    // A failure kept by Settle goes to the same handler as a fresh one, so it is reported without
    // a second try; FFailure is cleared below, so the next Initialize does try again.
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
  FDevice.Open();
  try {
    for (TDXWaveList* List : FLists) LoadList(*List);
  } catch (...) {
    // One list that fails to load undoes the whole opening, with the buffers already handed out;
    // the caller decides how to report it.
    Finalize();
    throw;
  }
  FDevice.StartKeeper();
}

void TDXSound::Finalize() {
  FOpenPending = false;
  // Closing the device first ends the callback, so nothing mixes while the buffers go.
  FDevice.Close();
  std::lock_guard Lock(FMixLock);
  // Items hold plain pointers to the mixer's buffers, so these are nulled before Clear frees what
  // they point to.
  for (TDXWaveList* List : FLists) ForgetBuffers(*List);
  FMixer.Clear();
}

void TDXSound::ResetBuffers() {
  {
    // The device stays open here, so the callback may be mixing. The lock ends with this block
    // because LoadList takes the same non-recursive mutex and would otherwise deadlock.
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

void TDXSound::ActiveChanged(bool Active) {
  FActive = Active;
  UpdateMute();
}

void TDXSound::UpdateMute() {
  // Silent only when inactive with neither focus option set: either of them alone keeps the sound
  // on, and soExclusive plays no part.
  const bool Muted = !FActive && !Options.contains(soGlobalFocus) && !Options.contains(soStickyFocus);
  std::lock_guard Lock(FMixLock);
  FMixer.Muted = Muted;
}

void TDXSound::Attach(TDXWaveList* List) {
  if (std::find(FLists.begin(), FLists.end(), List) != FLists.end()) return;
  FLists.push_back(List);
  // Asks FDevice rather than Initialized(), which would run a pending opening now. A list attached
  // while the device is closed is loaded by Open.
  if (FDevice.IsOpen()) LoadList(*List);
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
    // Converted before the lock is taken, so the callback is not held up meanwhile. If this
    // raises, earlier items keep their buffers and later ones have none.
    std::vector<std::int16_t> Samples = ConvertForMixer(Item.Wave, Item.Name);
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
  if (!Audible() || !Item.FBuffer) return -1;
  int Serial = -1;
  {
    std::lock_guard Lock(FMixLock);
    Serial = FMixer.Play(*Item.FBuffer, Item.Looped, Item.MaxPlayingCount);
  }
  if (Serial >= 0) FDevice.Played();
  return Serial;
}

bool TDXSound::CopySounding(const TWaveCollectionItem& Item, int Serial) {
  // Also ends the waiting loop in Play when the output is lost, where the copy might otherwise
  // never finish.
  if (!Audible() || !Item.FBuffer) return false;
  std::lock_guard Lock(FMixLock);
  const auto& Copies = Item.FBuffer->Copies;
  return std::any_of(Copies.begin(), Copies.end(),
                     [Serial](const TSoundCopy& C) { return C.Serial == Serial && C.Sounding; });
}

std::vector<TSoundCopy> TDXSound::CopiesOf(const TWaveCollectionItem& Item) {
  if (!Initialized() || !Item.FBuffer) return {};
  std::lock_guard Lock(FMixLock);
  return Item.FBuffer->Copies;
}

// ---- TDXWaveList

TDXWaveList::TDXWaveList(TComponent* AOwner) : TComponent(AOwner) {}

TDXWaveList::~TDXWaveList() {
  if (FAttached) FAttached->Detach(this);
}

void TDXWaveList::ReadDefinition(const TDXWaveListDefinition& D) {
  // Built aside because TWave::Read can raise: until the last wave is read, the name, link and
  // items stay as they were.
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
  // The new items have no buffers yet, so a list already attached to an open device is loaded
  // again at once.
  if (FAttached && FAttached->Initialized()) FAttached->LoadList(*this);
}

void TDXWaveList::Loaded() {
  if (!FDXSoundName.empty()) {
    TComponent* Found = Owner() ? Owner()->FindComponent(FDXSoundName) : nullptr;
    // Null for a missing component and for one of another type, so both raise.
    DXSound = dynamic_cast<TDXSound*>(Found);
    if (!DXSound) throw Exception("Sound device \"" + FDXSoundName + "\" not found for " + Name);
  }
  if (FAttached && FAttached != DXSound) {
    FAttached->Detach(this);
    FAttached = nullptr;
  }
  if (!DXSound) return;
  // Set before Attach, which adds the list to FLists and may then raise in LoadList: the
  // destructor still detaches it.
  FAttached = DXSound;
  DXSound->Attach(this);
}
