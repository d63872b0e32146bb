// The virtual-key codes the game sees, and every mapping onto them and back: the keyboard's keys, a pad's buttons.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Virtual-key codes, numbered as the original platform numbers them. Letters and digits are their own capitals and
// digits ('A' 65 .. 'Z' 90, '0' 48 .. '9' 57).
constexpr std::uint16_t vkBack = 8, vkTab = 9, vkClear = 12, vkReturn = 13, vkEscape = 27, vkSpace = 32,
                        vkPrior = 33, vkNext = 34, vkEnd = 35, vkHome = 36, vkLeft = 37, vkUp = 38, vkRight = 39,
                        vkDown = 40, vkInsert = 45, vkDelete = 46, vkNumpad0 = 96, vkDecimal = 110, vkF1 = 112,
                        vkF2 = 113, vkF3 = 114, vkF12 = 123;

enum TShiftStateItem { ssShift, ssAlt, ssCtrl };
using TShiftState = std::set<TShiftStateItem>;

// The code of a key of the keyboard (an SDL key symbol with the modifiers held); 0 for a key that has none. Both
// Enter keys are vkReturn; the keypad's keys are its cursor keys while Num Lock is off and its digits while it is on.
std::uint16_t VirtualKey(std::int32_t Sym, std::uint16_t Mod);
// The other way: the SDL key symbol whose press gives Key with no modifier held, 0 (SDLK_UNKNOWN) for none.
std::int32_t KeySymbol(std::uint16_t Key);
// The modifiers held, as the handlers get them.
TShiftState ShiftState(std::uint16_t Mod);

// The key a pad's button (an SDL game-controller button) stands in for, 0 for none. B is the dialog's OK alone:
// as Esc it would end the game, so it is a key only while a dialog is open.
std::uint16_t ButtonKey(std::uint8_t Button, bool DialogOpen);
// The key of the left stick's direction, from its two axes as -1, 0 or +1; 0 when it rests.
std::uint16_t StickKey(int AlongX, int AlongY);
// The names the player's readme gives the pad's controls whose press is one of Keys (with a dialog open, or not):
// its buttons in the order of the table, each name once, then the left stick where the keys are arrows.
std::vector<std::string> PadControls(const std::vector<std::uint16_t>& Keys, bool DialogOpen);
