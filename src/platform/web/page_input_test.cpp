#include "platform/web/page_input.hpp"

#include <gtest/gtest.h>

#include "platform/keys.hpp"

namespace zok {
namespace {

TEST(BiosKeyForEvent, KeysAsAPcKeyboardGivesThem) {
  struct Case {
    const char* code;
    const char* key;
    bool shift;
    std::optional<uint16_t> bios;
  } cases[] = {
      // Named keys, as key scripts name them.
      {"Enter", "Enter", false, key::kEnter},
      {"NumpadEnter", "Enter", false, key::kEnter},
      {"Escape", "Escape", false, key::kEsc},
      {"Tab", "Tab", false, key::kTab},
      {"Tab", "Tab", true, 0x0F00},
      {"Backspace", "Backspace", false, key::kBackspace},
      {"ArrowUp", "ArrowUp", false, key::kUp},
      {"ArrowDown", "ArrowDown", true, key::kDown},
      {"ArrowLeft", "ArrowLeft", false, key::kLeft},
      {"ArrowRight", "ArrowRight", false, key::kRight},
      {"Home", "Home", false, key::kHome},
      {"End", "End", false, key::kEnd},
      {"PageUp", "PageUp", false, key::kPgUp},
      {"PageDown", "PageDown", false, key::kPgDn},
      {"Insert", "Insert", false, key::kInsert},
      {"Delete", "Delete", false, key::kDelete},
      {"F1", "F1", false, key::kF1},
      {"F10", "F10", false, key::kF10},
      // Characters: the physical key's scan code, the character in CP866.
      {"KeyU", "u", false, key::kU},
      {"KeyU", "U", true, 0x1655},
      {"KeyI", "i", false, key::kI},
      {"Backquote", "`", false, key::kBackquote},
      {"Space", " ", false, key::kSpace},
      {"Digit3", "#", true, 0x0423},
      {"Slash", "?", true, 0x353F},
      // A Russian layout: the same keys give ЙЦУКЕН letters, as on a PC.
      {"KeyU", "г", false, 0x16A3},
      {"KeyB", "и", false, 0x30A8},
      {"KeyQ", "Й", true, 0x1089},
      {"Backquote", "ё", false, 0x29F1},
      {"Digit3", "№", true, 0x04FC},
      // Another layout puts other characters on the keys: the key's own scan code.
      {"KeyY", "z", false, 0x157A},
      // The keypad with Num Lock.
      {"Numpad7", "7", false, 0x4737},
      {"NumpadDecimal", ".", false, 0x532E},
      // An on-screen keyboard that names no physical key.
      {"", "b", false, key::kB},
      {"Unidentified", "и", false, 0x30A8},
      {"", "°", false, 0x00F8},
      // Nothing for the player.
      {"ShiftLeft", "Shift", true, std::nullopt},
      {"KeyE", "Dead", false, std::nullopt},
      {"KeyE", "é", false, std::nullopt},
      {"F11", "F11", false, std::nullopt},
      {"KeyA", "\x01", false, std::nullopt},
      {"KeyA", "", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " / " + c.key);
    EXPECT_EQ(bios_key_for_event(c.code, c.key, c.shift), c.bios);
  }
}

// Buttons on rows 10, 11 and 12; the highlight starts on row 10.
TEST(TapChooser, MovesTheHighlightToTheTappedRowThenChooses) {
  TapChooser t;
  EXPECT_FALSE(t.pending());
  t.tap(12);
  EXPECT_TRUE(t.pending());
  EXPECT_EQ(t.next_key(10), key::kDown);
  EXPECT_EQ(t.next_key(11), key::kDown);
  EXPECT_EQ(t.next_key(12), key::kEnter);
  EXPECT_FALSE(t.pending());
  EXPECT_EQ(t.next_key(12), std::nullopt);

  // Round the end of the list.
  t.tap(10);
  EXPECT_EQ(t.next_key(11), key::kDown);
  EXPECT_EQ(t.next_key(12), key::kDown);
  EXPECT_EQ(t.next_key(10), key::kEnter);

  // The highlighted button itself.
  t.tap(11);
  EXPECT_EQ(t.next_key(11), key::kEnter);
}

TEST(TapChooser, DropsATapWhereNoButtonIs) {
  TapChooser t;
  t.tap(3);
  EXPECT_EQ(t.next_key(10), key::kDown);
  EXPECT_EQ(t.next_key(11), key::kDown);
  EXPECT_EQ(t.next_key(12), key::kDown);
  EXPECT_EQ(t.next_key(10), std::nullopt);
  EXPECT_FALSE(t.pending());

  // Buttons scrolled off the screen: at most once round the 25 slots.
  t.tap(3);
  int downs = 0;
  while (t.next_key(0) == key::kDown) ++downs;
  EXPECT_EQ(downs, 25);
  EXPECT_FALSE(t.pending());

  t.tap(3);
  t.cancel();
  EXPECT_FALSE(t.pending());
}

}  // namespace
}  // namespace zok
