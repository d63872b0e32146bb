// Gamepads through SDL's game-controller layer: hot-plugged pads whose buttons and sticks arrive as key presses.
#pragma once

#include "Forms.h"

#include <cstdint>
#include <map>

struct _SDL_GameController;

// Every pad that SDL's game-controller layer maps, opened when plugged in and closed when pulled out. A button or a
// new stick direction becomes a key-down with the keyboard's code, sent to the window that has the keyboard focus,
// so that the form or the dialog there takes it through the one key path. The program's entry makes one once the
// application is initialized; it takes the pad events from the application until it goes. SDL's game-controller
// layer (udev, the devices' scan: milliseconds) starts from the idle processing once the main form has shown its
// first frame, so that the first picture does not wait for it, or sooner when Count is asked.
class TGamepads : public TEventFilter, public TIdleClient {
public:
  TGamepads();
  ~TGamepads() override;
  TGamepads(const TGamepads&) = delete;
  TGamepads& operator=(const TGamepads&) = delete;

  // Takes the pad events; true when Event was one of them.
  bool FilterEvent(const SDL_Event& Event) override;
  // Pads open now, once SDL's game-controller layer has been started (at once, if it was not yet).
  int Count() {
    Start();
    return static_cast<int>(FPads.size());
  }
  // The start of SDL's game-controller layer, due once the main form has shown a frame.
  void DoIdle() override;
  std::uint32_t IdleDue() const override;

  // Stick positions, as parts of the full deflection (32767), at which a direction is taken and let go again.
  static constexpr int TakeAt = 16000;
  static constexpr int LetGoAt = 8000;

private:
  struct TPad {
    _SDL_GameController* Controller = nullptr;
    // Each stick axis as -1, 0 or +1 after the dead zone and its hysteresis.
    int X = 0, Y = 0;
    std::int16_t RawX = 0, RawY = 0;
    // The key of the direction the stick points in now, 0 when it rests.
    std::uint16_t Direction = 0;
  };
  // Starts SDL's game-controller layer, once; pads present already are then announced as plugged in.
  void Start();
  void Open(int DeviceIndex);
  void Close(std::int32_t InstanceID);
  void Axis(TPad& Pad, std::uint8_t Axis, std::int16_t Value);

  bool FStartTried = false, FStarted = false;
  std::map<std::int32_t, TPad> FPads;
};

// Sends a key press (key-down, then key-up) with a virtual-key code to the open dialog, else to the window that has
// the keyboard focus, else to the main form.
void SendKeyPress(std::uint16_t Key);
