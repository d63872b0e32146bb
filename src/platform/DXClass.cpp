// The frame timer's schedule: a tick once Interval milliseconds have passed, lateness lost, never made up.
#include "DXClass.h"

#include <SDL.h>

#include <cmath>

TDXTimer::TDXTimer(TComponent* AOwner) : TComponent(AOwner), Clock([] { return SDL_GetTicks(); }) {}

TDXTimer::~TDXTimer() { Stop(); }

void TDXTimer::ReadDefinition(const TDXTimerDefinition& D) {
  Name = D.Name;
  ActiveOnly = D.ActiveOnly;
  SetInterval(D.Interval);
  FEnabled = D.Enabled;
  Left = D.Left;
  Top = D.Top;
}

void TDXTimer::SetInterval(std::uint32_t Value) {
  FInterval = Value;
  FDivisor = Value < 1 ? 1 : Value;
}

bool TDXTimer::MayRun() const { return !ActiveOnly || !Application || Application->Active(); }

void TDXTimer::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  if (FLoading) return;
  if (FEnabled) {
    if (MayRun()) Start();
  } else {
    Stop();
  }
}

void TDXTimer::Loaded() {
  FLoading = false;
  if (!FEnabled || !MayRun()) return;
  Start();
  // Started while the program has shown nothing yet, the first Interval would only hold up the first picture: the
  // first check ticks at once, on a schedule taken to have started one Interval before it.
  FFirstAtOnce = Application && !Application->FrameShown();
}

void TDXTimer::ActiveChanged(bool Active) {
  if (!ActiveOnly || FLoading || !FEnabled) return;
  if (Active)
    Start();
  else
    Stop();
}

void TDXTimer::Start() {
  FOldTime = Clock();
  FFpsOldTime = FOldTime;
  FRunning = true;
  if (Application) Application->AddIdleClient(this);
}

void TDXTimer::Stop() {
  FRunning = false;
  FFirstAtOnce = false;
  if (Application) Application->RemoveIdleClient(this);
}

std::uint32_t TDXTimer::IdleDue() const {
  if (!FRunning) return UINT32_MAX;
  if (FFirstAtOnce) return 0;
  const std::uint32_t Elapsed = Clock() - FOldTime;
  return Elapsed >= FInterval ? 0 : FInterval - Elapsed;
}

void TDXTimer::DoIdle() {
  if (!FRunning) return;
  const std::uint32_t T = Clock();
  if (FFirstAtOnce) {
    // The ticks, their lag and the measured rate then go as from a start one Interval ago.
    FFirstAtOnce = false;
    FOldTime = FFpsOldTime = T - FInterval;
  }
  const std::uint32_t Elapsed = T - FOldTime;
  if (Elapsed < FInterval) return;
  FOldTime = T;
  std::int32_t LagCount = static_cast<std::int32_t>(Elapsed / FDivisor);
  if (LagCount < 1) LagCount = 1;

  ++FFrameCount;
  std::uint32_t Span = T - FFpsOldTime;
  if (Span < 1) Span = 1;
  if (Span >= 1000) {
    // nearbyint rounds halves to even in the default rounding mode.
    FFrameRate = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(FFrameCount) * 1000.0 / Span));
    FFrameCount = 0;
    FFpsOldTime = T;
  }
  if (OnTimer) OnTimer(this, LagCount);
}
