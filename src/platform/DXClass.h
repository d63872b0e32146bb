// The frame timer, driven by the application's idle processing on the system's millisecond clock.
#pragma once

#include "Forms.h"

#include <cstdint>
#include <functional>
#include <string>

struct TDXTimerDefinition {
  std::string Name;
  bool ActiveOnly = true;
  bool Enabled = true;
  std::uint32_t Interval = 1000;
  std::string OnTimer;
  int Left = 0, Top = 0;
};

class TDXTimer : public TComponent, public TIdleClient {
public:
  explicit TDXTimer(TComponent* AOwner);
  ~TDXTimer() override;
  void ReadDefinition(const TDXTimerDefinition& D);

  bool ActiveOnly = true;
  int Left = 0, Top = 0;
  TTimerEvent OnTimer;
  // The millisecond clock; wraps at 2^32. A test may hand the timer a clock of its own.
  std::function<std::uint32_t()> Clock;

  std::uint32_t Interval() const { return FInterval; }
  void SetInterval(std::uint32_t Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Ticks per second over the last span of at least one second; 0 until the first such span.
  int FrameRate() const { return FFrameRate; }
  // Whether the timer is hooked into the idle processing.
  bool Running() const { return FRunning; }

  void Loaded() override;
  void ActiveChanged(bool Active) override;
  void DoIdle() override;
  std::uint32_t IdleDue() const override;

private:
  void Start();
  void Stop();
  bool MayRun() const;

  std::uint32_t FInterval = 1000;
  std::uint32_t FDivisor = 1000;
  bool FEnabled = false;
  bool FLoading = true;
  bool FRunning = false;
  // The start at loading, before the first picture: its first check ticks without waiting.
  bool FFirstAtOnce = false;
  std::uint32_t FOldTime = 0;
  std::uint32_t FFpsOldTime = 0;
  std::int32_t FFrameCount = 0;
  std::int32_t FFrameRate = 0;
};
