// The sound device and the wave list, without output yet.
#include "DXSounds.h"

TDXSound::TDXSound(TComponent* AOwner) : TComponent(AOwner) {}
void TDXSound::ReadDefinition(const TDXSoundDefinition& D) {
  Name = D.Name;
  AutoInitialize = D.AutoInitialize;
  Options = D.Options;
  Left = D.Left;
  Top = D.Top;
}
void TDXSound::Loaded() {}
void TDXSound::Initialize() {}
void TDXSound::Finalize() {}
void TWaveCollectionItem::Play(bool) {}
TDXWaveList::TDXWaveList(TComponent* AOwner) : TComponent(AOwner) {}
void TDXWaveList::ReadDefinition(const TDXWaveListDefinition& D) {
  Name = D.Name;
  FDXSoundName = D.DXSound;
  Left = D.Left;
  Top = D.Top;
  for (const auto& I : D.Items) Items.List.push_back({I.Name, I.Looped, I.MaxPlayingCount});
}
void TDXWaveList::Loaded() { DXSound = Owner() ? dynamic_cast<TDXSound*>(Owner()->FindComponent(FDXSoundName)) : nullptr; }
