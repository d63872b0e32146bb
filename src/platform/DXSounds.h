// The sound device and the wave list (opening nothing yet: the mixer comes with the sound work).
#pragma once

#include "Classes.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

enum TSoundOption { soGlobalFocus, soStickyFocus, soExclusive };
using TSoundOptions = std::set<TSoundOption>;

struct TDXSoundDefinition {
  std::string Name;
  bool AutoInitialize = false;
  TSoundOptions Options;
  int Left = 0, Top = 0;
};

struct TWaveItemDefinition {
  std::string Name;
  bool Looped = false;
  int MaxPlayingCount = 0;
  TBytes Wave;
};

struct TDXWaveListDefinition {
  std::string Name;
  std::string DXSound;
  std::vector<TWaveItemDefinition> Items;
  int Left = 0, Top = 0;
};

class TDXSound : public TComponent {
public:
  explicit TDXSound(TComponent* AOwner);
  void ReadDefinition(const TDXSoundDefinition& D);
  void Loaded() override;
  void Initialize();
  void Finalize();
  bool Initialized() const { return false; }
  bool AutoInitialize = false;
  TSoundOptions Options;
  int Left = 0, Top = 0;
};

class TWaveCollectionItem {
public:
  std::string Name;
  bool Looped = false;
  int MaxPlayingCount = 0;
  void Play(bool Wait);
};

class TDXWaveList : public TComponent {
public:
  explicit TDXWaveList(TComponent* AOwner);
  void ReadDefinition(const TDXWaveListDefinition& D);
  void Loaded() override;
  TDXSound* DXSound = nullptr;
  int Left = 0, Top = 0;
  struct TWaveCollection {
    std::vector<TWaveCollectionItem> List;
    TWaveCollectionItem& operator[](int Index) { return List.at(Index); }
    int Count() const { return static_cast<int>(List.size()); }
  } Items;

private:
  std::string FDXSoundName;
};
