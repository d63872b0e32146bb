// Gamepads on SDL's game-controller layer: plugging, unplugging, and buttons and sticks turned into key presses.
#include "Gamepads.h"

#include <SDL.h>

#include <cstdlib>

namespace {

// One stick axis after the dead zone: a direction is taken beyond TakeAt and kept until the stick is back within
// LetGoAt, so that a stick resting near the edge of the dead zone does not flicker between two presses.
int AxisState(int Previous, std::int16_t Value) {
  const int Magnitude = Value < 0 ? -static_cast<int>(Value) : Value;
  const int Sign = Value < 0 ? -1 : 1;
  if (Magnitude > TGamepads::TakeAt) return Sign;
  if (Previous == Sign && Magnitude > TGamepads::LetGoAt) return Previous;
  return 0;
}

}  // namespace

void SendKeyPress(std::uint16_t Key) {
  const SDL_Keycode Sym = KeySymbol(Key);
  if (Sym == SDLK_UNKNOWN) return;
  // An open dialog takes the keys alone; it has the focus as a rule, but a pad works whatever has the focus.
  TModalWindow* Modal = Application ? Application->TopModal() : nullptr;
  SDL_Window* Target = Modal ? SDL_GetWindowFromID(Modal->WindowID()) : SDL_GetKeyboardFocus();
  if (!Target && Application && Application->MainForm()) Target = Application->MainForm()->Handle();
  if (!Target) return;
  SDL_Event Event{};
  Event.key.timestamp = SDL_GetTicks();
  Event.key.windowID = SDL_GetWindowID(Target);
  Event.key.keysym.sym = Sym;
  Event.key.keysym.scancode = SDL_GetScancodeFromKey(Sym);
  Event.key.keysym.mod = KMOD_NONE;
  for (const Uint32 Type : {SDL_KEYDOWN, SDL_KEYUP}) {
    Event.type = Type;
    Event.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    if (SDL_PushEvent(&Event) < 0) SaySDLError("cannot pass on a gamepad's key");
  }
}

TGamepads::TGamepads() {
  if (Application) Application->AddIdleClient(this);
}

void TGamepads::DoIdle() {
  if (Application && Application->FrameShown()) Start();
}

std::uint32_t TGamepads::IdleDue() const {
  return !FStartTried && Application && Application->FrameShown() ? 0 : UINT32_MAX;
}

void TGamepads::Start() {
  if (FStartTried) return;
  FStartTried = true;
  if (Application) Application->RemoveIdleClient(this);
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    // The game plays on with the keyboard alone.
    SaySDLError("cannot start the gamepads");
    return;
  }
  FStarted = true;
  // SDL holds back a pad's input while another program has the focus, as it should. Pads present already are
  // announced by SDL as plugged in, like the ones plugged in later.
  if (Application) Application->AddEventFilter(this);
}

TGamepads::~TGamepads() {
  if (Application) {
    Application->RemoveIdleClient(this);
    Application->RemoveEventFilter(this);
  }
  for (auto& [ID, Pad] : FPads) SDL_GameControllerClose(Pad.Controller);
  FPads.clear();
  if (FStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool TGamepads::FilterEvent(const SDL_Event& Event) {
  switch (Event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Open(Event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Close(Event.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
      if (FPads.count(Event.cbutton.which))
        SendKeyPress(ButtonKey(Event.cbutton.button, Application && Application->ModalLevel() > 0));
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (auto It = FPads.find(Event.caxis.which); It != FPads.end())
        Axis(It->second, Event.caxis.axis, Event.caxis.value);
      return true;
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_JOYBATTERYUPDATED:
      return true;
    default:
      return false;
  }
}

void TGamepads::Open(int DeviceIndex) {
  if (!SDL_IsGameController(DeviceIndex)) return;
  const SDL_JoystickID ID = SDL_JoystickGetDeviceInstanceID(DeviceIndex);
  if (ID < 0 || FPads.count(ID)) return;
  SDL_GameController* Controller = SDL_GameControllerOpen(DeviceIndex);
  if (!Controller) {
    SaySDLError("cannot open a gamepad");
    return;
  }
  FPads[ID].Controller = Controller;
}

void TGamepads::Close(std::int32_t InstanceID) {
  auto It = FPads.find(InstanceID);
  if (It == FPads.end()) return;
  SDL_GameControllerClose(It->second.Controller);
  FPads.erase(It);
}

void TGamepads::Axis(TPad& Pad, std::uint8_t Axis, std::int16_t Value) {
  if (Axis == SDL_CONTROLLER_AXIS_LEFTX) {
    Pad.RawX = Value;
    Pad.X = AxisState(Pad.X, Value);
  } else if (Axis == SDL_CONTROLLER_AXIS_LEFTY) {
    Pad.RawY = Value;
    Pad.Y = AxisState(Pad.Y, Value);
  } else {
    return;
  }
  const std::uint16_t AlongX = StickKey(Pad.X, 0);
  const std::uint16_t AlongY = StickKey(0, Pad.Y);
  std::uint16_t Direction = AlongX ? AlongX : AlongY;
  if (AlongX && AlongY) {
    // On a diagonal the direction held so far stays; a new one goes to the axis pushed further.
    if (Pad.Direction == AlongX || Pad.Direction == AlongY)
      Direction = Pad.Direction;
    else
      Direction = std::abs(static_cast<int>(Pad.RawX)) >= std::abs(static_cast<int>(Pad.RawY)) ? AlongX : AlongY;
  }
  if (Direction == Pad.Direction) return;
  Pad.Direction = Direction;
  if (Direction) SendKeyPress(Direction);
}
