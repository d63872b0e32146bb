// The key tables read both ways: every code a pad sends is a key of the keyboard, and that key gives the code back.
#include "Keys.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The codes the pads send: their buttons' (B with a dialog open too) and the stick's four directions.
std::set<std::uint16_t> PadKeys() {
  std::set<std::uint16_t> Keys;
  for (int Button = 0; Button < SDL_CONTROLLER_BUTTON_MAX; ++Button)
    for (const bool DialogOpen : {false, true})
      if (const std::uint16_t Key = ButtonKey(static_cast<std::uint8_t>(Button), DialogOpen)) Keys.insert(Key);
  for (const auto& [X, Y] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) Keys.insert(StickKey(X, Y));
  return Keys;
}

TEST(KeyTables, EveryCodeAPadSendsIsAKeyOfTheKeyboardThatGivesItBack) {
  const std::set<std::uint16_t> Keys = PadKeys();
  EXPECT_EQ(Keys, (std::set<std::uint16_t>{vkReturn, vkEscape, vkSpace, vkLeft, vkUp, vkRight, vkDown, vkF1, vkF2, vkF3}));
  for (const std::uint16_t Key : Keys) {
    const std::int32_t Sym = KeySymbol(Key);
    EXPECT_NE(Sym, SDLK_UNKNOWN) << "code " << Key << " has no key to be sent as";
    EXPECT_EQ(VirtualKey(Sym, KMOD_NONE), Key) << SDL_GetKeyName(Sym);
  }
}

TEST(KeyTables, EveryCodeWithAKeyIsGivenBackByThatKey) {
  int WithKeys = 0;
  for (int Code = 1; Code < 256; ++Code) {
    const std::int32_t Sym = KeySymbol(static_cast<std::uint16_t>(Code));
    if (Sym == SDLK_UNKNOWN) continue;
    ++WithKeys;
    EXPECT_EQ(VirtualKey(Sym, KMOD_NONE), Code) << SDL_GetKeyName(Sym);
    EXPECT_EQ(VirtualKey(Sym, KMOD_NUM), Code) << "Num Lock changes " << SDL_GetKeyName(Sym);
  }
  // The named keys, F1 to F12, the letters and the digits.
  EXPECT_EQ(WithKeys, 15 + 12 + 26 + 10);
}

TEST(KeyTables, NoButtonButBIsTakenFromTheGameByADialog) {
  for (int Button = 0; Button < SDL_CONTROLLER_BUTTON_MAX; ++Button) {
    const auto B = static_cast<std::uint8_t>(Button);
    if (Button == SDL_CONTROLLER_BUTTON_B) {
      EXPECT_EQ(ButtonKey(B, false), 0);
      EXPECT_EQ(ButtonKey(B, true), vkEscape);
    } else {
      EXPECT_EQ(ButtonKey(B, false), ButtonKey(B, true)) << SDL_GameControllerGetStringForButton(SDL_GameControllerButton(Button));
    }
  }
}

// The names of the pad's controls, as the readmes list them beside the keys, come from the same table as what they
// send: each of its buttons once, in the table's order, the stick beside the D-pad, B only with a dialog open.
struct TControlsCase {
  const char* Name;
  std::vector<std::uint16_t> Keys;
  bool DialogOpen;
  std::vector<std::string> Controls;
};

class PadControlNames : public ::testing::TestWithParam<TControlsCase> {};

TEST_P(PadControlNames, AreThoseOfTheButtonsThatSendTheKeys) {
  const TControlsCase& C = GetParam();
  EXPECT_EQ(PadControls(C.Keys, C.DialogOpen), C.Controls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PadControlNames,
    ::testing::Values(TControlsCase{"Space", {vkSpace}, false, {"A"}},
                      TControlsCase{"Arrows", {vkLeft, vkUp, vkRight, vkDown}, false, {"D-pad", "left stick"}},
                      TControlsCase{"OneArrow", {vkDown}, true, {"D-pad", "left stick"}},
                      TControlsCase{"Escape", {vkEscape}, false, {"Back"}},
                      TControlsCase{"EscapeInADialog", {vkEscape}, true, {"Back", "B"}},
                      TControlsCase{"DialogsOk", {vkReturn, vkSpace, vkEscape}, true, {"A", "Start", "Back", "B"}},
                      TControlsCase{"Shoulders", {vkF3, vkF2}, false, {"left shoulder", "right shoulder"}},
                      TControlsCase{"NoButton", {vkF12, 'P'}, false, {}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
