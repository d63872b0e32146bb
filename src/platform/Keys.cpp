// The key tables: the keyboard's keys and a pad's buttons onto virtual-key codes, and the codes back onto keys.
#include "Keys.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

namespace {

// The keys with a code of their own, read both ways: a key's code, and the key a pad's code is sent as.
constexpr struct {
  SDL_Keycode Sym;
  std::uint16_t Key;
} Named[] = {
    {SDLK_BACKSPACE, vkBack}, {SDLK_TAB, vkTab},       {SDLK_RETURN, vkReturn}, {SDLK_ESCAPE, vkEscape},
    {SDLK_SPACE, vkSpace},    {SDLK_PAGEUP, vkPrior},  {SDLK_PAGEDOWN, vkNext}, {SDLK_END, vkEnd},
    {SDLK_HOME, vkHome},      {SDLK_LEFT, vkLeft},     {SDLK_UP, vkUp},         {SDLK_RIGHT, vkRight},
    {SDLK_DOWN, vkDown},      {SDLK_INSERT, vkInsert}, {SDLK_DELETE, vkDelete}, {SDLK_KP_ENTER, vkReturn},
};

// The keypad: its digits with Num Lock on, its cursor keys with it off.
constexpr struct {
  SDL_Keycode Sym;
  std::uint16_t WithNumLock, WithoutNumLock;
} Keypad[] = {
    {SDLK_KP_0, vkNumpad0, vkInsert},     {SDLK_KP_1, vkNumpad0 + 1, vkEnd},  {SDLK_KP_2, vkNumpad0 + 2, vkDown},
    {SDLK_KP_3, vkNumpad0 + 3, vkNext},   {SDLK_KP_4, vkNumpad0 + 4, vkLeft}, {SDLK_KP_5, vkNumpad0 + 5, vkClear},
    {SDLK_KP_6, vkNumpad0 + 6, vkRight},  {SDLK_KP_7, vkNumpad0 + 7, vkHome}, {SDLK_KP_8, vkNumpad0 + 8, vkUp},
    {SDLK_KP_9, vkNumpad0 + 9, vkPrior},  {SDLK_KP_PERIOD, vkDecimal, vkDelete},
};

// Runs of keys whose codes follow each other as their symbols do.
constexpr struct {
  SDL_Keycode FirstSym, LastSym;
  std::uint16_t FirstKey;
} Runs[] = {{SDLK_F1, SDLK_F12, vkF1}, {SDLK_a, SDLK_z, 'A'}, {SDLK_0, SDLK_9, '0'}};

// A pad's buttons, as SDL's game-controller layer names them, the keys they stand in for, and their names in the
// player's readme. B is the dialog's OK alone: as Esc it would end the game, so it is a key only while one is open.
constexpr struct {
  SDL_GameControllerButton Button;
  std::uint16_t Key;
  const char* Name;
  bool DialogOnly;
} Buttons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, vkLeft, "D-pad", false},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, vkUp, "D-pad", false},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, vkRight, "D-pad", false},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, vkDown, "D-pad", false},
    {SDL_CONTROLLER_BUTTON_A, vkSpace, "A", false},
    {SDL_CONTROLLER_BUTTON_START, vkReturn, "Start", false},
    {SDL_CONTROLLER_BUTTON_BACK, vkEscape, "Back", false},
    {SDL_CONTROLLER_BUTTON_Y, vkF1, "Y", false},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, vkF2, "left shoulder", false},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, vkF3, "right shoulder", false},
    {SDL_CONTROLLER_BUTTON_B, vkEscape, "B", true},
};

// The stick's name in the player's readme; its four directions are the arrows.
constexpr const char* StickName = "left stick";

}  // namespace

std::uint16_t VirtualKey(std::int32_t Sym, std::uint16_t Mod) {
  for (const auto& K : Keypad)
    if (K.Sym == Sym) return (Mod & KMOD_NUM) != 0 ? K.WithNumLock : K.WithoutNumLock;
  for (const auto& K : Named)
    if (K.Sym == Sym) return K.Key;
  for (const auto& R : Runs)
    if (Sym >= R.FirstSym && Sym <= R.LastSym) return static_cast<std::uint16_t>(R.FirstKey + (Sym - R.FirstSym));
  return 0;
}

std::int32_t KeySymbol(std::uint16_t Key) {
  for (const auto& K : Named)
    if (K.Key == Key) return K.Sym;
  for (const auto& R : Runs)
    if (Key >= R.FirstKey && Key <= R.FirstKey + (R.LastSym - R.FirstSym)) return R.FirstSym + (Key - R.FirstKey);
  return SDLK_UNKNOWN;
}

TShiftState ShiftState(std::uint16_t Mod) {
  TShiftState Shift;
  if (Mod & KMOD_SHIFT) Shift.insert(ssShift);
  if (Mod & KMOD_ALT) Shift.insert(ssAlt);
  if (Mod & KMOD_CTRL) Shift.insert(ssCtrl);
  return Shift;
}

std::uint16_t ButtonKey(std::uint8_t Button, bool DialogOpen) {
  for (const auto& B : Buttons)
    if (B.Button == Button) return B.DialogOnly && !DialogOpen ? 0 : B.Key;
  return 0;
}

std::vector<std::string> PadControls(const std::vector<std::uint16_t>& Keys, bool DialogOpen) {
  const auto Wanted = [&](std::uint16_t Key) { return std::find(Keys.begin(), Keys.end(), Key) != Keys.end(); };
  std::vector<std::string> Names;
  const auto Add = [&](const char* Name) {
    if (std::find(Names.begin(), Names.end(), Name) == Names.end()) Names.push_back(Name);
  };
  for (const auto& B : Buttons)
    if ((DialogOpen || !B.DialogOnly) && Wanted(B.Key)) Add(B.Name);
  for (const auto& [X, Y] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
    if (Wanted(StickKey(X, Y))) Add(StickName);
  return Names;
}

std::uint16_t StickKey(int AlongX, int AlongY) {
  if (AlongX != 0) return AlongX < 0 ? vkLeft : vkRight;
  if (AlongY != 0) return AlongY < 0 ? vkUp : vkDown;
  return 0;
}
