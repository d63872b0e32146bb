// Gamepads on SDL's game-controller layer: plugging, unplugging, and buttons and sticks turned into key presses.
#include "Gamepads.h"

#include "Dialogs.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

// The keyboard's virtual-key codes that the pad stands in for.
constexpr std::uint16_t vkReturn = 13, vkEscape = 27, vkSpace = 32, vkLeft = 37, vkUp = 38, vkRight = 39, vkDown = 40,
                        vkF1 = 112, vkF2 = 113, vkF3 = 114;

SDL_Keycode KeycodeOf(std::uint16_t Key) {
  switch (Key) {
    case vkReturn: return SDLK_RETURN;
    case vkEscape: return SDLK_ESCAPE;
    case vkSpace: return SDLK_SPACE;
    case vkLeft: return SDLK_LEFT;
    case vkUp: return SDLK_UP;
    case vkRight: return SDLK_RIGHT;
    case vkDown: return SDLK_DOWN;
    case vkF1: return SDLK_F1;
    case vkF2: return SDLK_F2;
    case vkF3: return SDLK_F3;
    default: return SDLK_UNKNOWN;
  }
}

void Report(const char* Doing) { std::fprintf(stderr, "pellimore: %s: %s\n", Doing, SDL_GetError()); }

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
  const SDL_Keycode Sym = KeycodeOf(Key);
  if (Sym == SDLK_UNKNOWN) return;
  // An open dialog takes the keys alone; it has the focus as a rule, but a pad works whatever has the focus.
  SDL_Window* Target = ActiveMessageForm() ? ActiveMessageForm()->Handle() : SDL_GetKeyboardFocus();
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
    if (SDL_PushEvent(&Event) < 0) Report("cannot pass on a gamepad's key");
  }
}

TGamepads::TGamepads() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    // The game plays on with the keyboard alone.
    Report("cannot start the gamepads");
    return;
  }
  FStarted = true;
  // SDL holds back a pad's input while another program has the focus, as it should. Pads present already are
  // announced by SDL as plugged in, like the ones plugged in later.
  if (const char* Path = SDL_getenv("PELLIMORE_TEST_GAMEPAD"); Path && *Path) OpenTestPad(Path);
}

TGamepads::~TGamepads() {
  if (Application && FTestPipe >= 0) Application->RemoveIdleClient(this);
  if (FTestPipe >= 0) close(FTestPipe);
  for (auto& [ID, Pad] : FPads) SDL_GameControllerClose(Pad.Controller);
  FPads.clear();
  if (FStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool TGamepads::HandleEvent(const SDL_Event& Event) {
  switch (Event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Open(Event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Close(Event.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
      if (FPads.count(Event.cbutton.which)) Button(Event.cbutton.button);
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
    Report("cannot open a gamepad");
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

void TGamepads::Button(std::uint8_t Button) {
  switch (Button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: SendKeyPress(vkLeft); break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: SendKeyPress(vkUp); break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: SendKeyPress(vkRight); break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: SendKeyPress(vkDown); break;
    case SDL_CONTROLLER_BUTTON_A: SendKeyPress(vkSpace); break;
    case SDL_CONTROLLER_BUTTON_START: SendKeyPress(vkReturn); break;
    case SDL_CONTROLLER_BUTTON_BACK: SendKeyPress(vkEscape); break;
    case SDL_CONTROLLER_BUTTON_Y: SendKeyPress(vkF1); break;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: SendKeyPress(vkF2); break;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: SendKeyPress(vkF3); break;
    case SDL_CONTROLLER_BUTTON_B:
      // B is the dialog's OK alone: as Esc it would end the game.
      if (Application && Application->ModalLevel() > 0) SendKeyPress(vkEscape);
      break;
    default: break;
  }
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
  const std::uint16_t AlongX = Pad.X < 0 ? vkLeft : Pad.X > 0 ? vkRight : 0;
  const std::uint16_t AlongY = Pad.Y < 0 ? vkUp : Pad.Y > 0 ? vkDown : 0;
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

// The end-to-end tests have no pad and no /dev/uinput: PELLIMORE_TEST_GAMEPAD names a pipe, and a virtual pad
// attached here takes its buttons and sticks from the lines written to it ("button a 1", "axis leftx -30000").
void TGamepads::OpenTestPad(const std::string& Path) {
  FTestPipe = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (FTestPipe < 0) {
    std::fprintf(stderr, "pellimore: cannot read the test gamepad's commands from %s: %s\n", Path.c_str(),
                 std::strerror(errno));
    return;
  }
  SDL_VirtualJoystickDesc Desc{};
  Desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  Desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  Desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  Desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  Desc.name = "pellimore test gamepad";
  const int Index = SDL_JoystickAttachVirtualEx(&Desc);
  FTestPad = Index < 0 ? -1 : SDL_JoystickGetDeviceInstanceID(Index);
  if (FTestPad < 0) {
    Report("cannot attach the test gamepad");
    close(FTestPipe);
    FTestPipe = -1;
    return;
  }
  if (Application) Application->AddIdleClient(this);
}

// Commands are read between ticks, and every few milliseconds while the timer sleeps.
std::uint32_t TGamepads::IdleDue() const { return FTestPipe >= 0 ? 5 : UINT32_MAX; }

void TGamepads::DoIdle() { ReadTestPad(); }

void TGamepads::ReadTestPad() {
  if (FTestPipe < 0) return;
  char Buffer[256];
  ssize_t N;
  while ((N = read(FTestPipe, Buffer, sizeof Buffer)) > 0) FTestLine.append(Buffer, static_cast<std::size_t>(N));
  SDL_Joystick* Stick = nullptr;
  if (auto It = FPads.find(FTestPad); It != FPads.end()) Stick = SDL_GameControllerGetJoystick(It->second.Controller);
  // SDL reads a virtual pad's state once a pass, so a button pressed and let go in one pass would never be seen: a
  // control is changed once a pass, and the lines that change it again wait for the next.
  std::set<std::string> Changed;
  std::size_t End;
  while (Stick && (End = FTestLine.find('\n')) != std::string::npos) {
    std::istringstream Line(FTestLine.substr(0, End));
    std::string Kind, Name;
    int Value = 0;
    if (!(Line >> Kind >> Name >> Value)) {
      FTestLine.erase(0, End + 1);
      continue;
    }
    if (!Changed.insert(Name).second) break;
    FTestLine.erase(0, End + 1);
    int Result = -1;
    if (Kind == "button")
      Result = SDL_JoystickSetVirtualButton(Stick, SDL_GameControllerGetButtonFromString(Name.c_str()), Value ? 1 : 0);
    else if (Kind == "axis")
      Result = SDL_JoystickSetVirtualAxis(Stick, SDL_GameControllerGetAxisFromString(Name.c_str()),
                                          static_cast<Sint16>(Value));
    if (Result != 0)
      std::fprintf(stderr, "pellimore: test gamepad: cannot do \"%s %s %d\"\n", Kind.c_str(), Name.c_str(), Value);
  }
}
