// A pad on SDL's virtual joystick for the tests, which have no pads and no /dev/uinput: one that SDL's game-controller
// layer maps with every button and axis, its buttons and axes numbered as the controller's.
#pragma once

#include <SDL.h>

// Attaches the pad; its device index, or -1 with SDL's error set.
inline int AttachVirtualPad(const char* Name) {
  SDL_VirtualJoystickDesc Desc{};
  Desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  Desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  Desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  Desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  Desc.name = Name;
  return SDL_JoystickAttachVirtualEx(&Desc);
}
