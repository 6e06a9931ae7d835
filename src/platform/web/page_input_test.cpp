#include "platform/web/page_input.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/cp866.hpp"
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

// Three buttons; the middle one's caption takes rows 11 and 12, the cursor stands on
// row 14 below the list.
TEST(ButtonAtRow, EachButtonHoldsItsRowsDownToTheNext) {
  const MenuButton buttons[] = {{"a", 10, 1, 3}, {"b", 11, 1, 80}, {"c", 13, 1, 3}};
  const std::pair<int, std::optional<size_t>> cases[] = {
      {9, std::nullopt}, {10, 0}, {11, 1}, {12, 1}, {13, 2}, {14, std::nullopt}, {25, std::nullopt},
  };
  for (auto [row, index] : cases) {
    SCOPED_TRACE(row);
    EXPECT_EQ(button_at_row(buttons, row, 14), index);
  }
  // The first button scrolled off the top: its rows are not on the screen.
  const MenuButton scrolled[] = {{"a", 0, 1, 3}, {"b", 1, 1, 3}};
  EXPECT_EQ(button_at_row(scrolled, 1, 2), 1u);
  EXPECT_EQ(button_at_row(scrolled, 2, 2), std::nullopt);
}

TEST(ButtonChooser, MovesTheHighlightToTheButtonThenChooses) {
  ButtonChooser c;
  EXPECT_FALSE(c.pending());
  EXPECT_EQ(c.next_key(3, 0), std::nullopt);
  c.choose(2);
  EXPECT_TRUE(c.pending());
  EXPECT_EQ(c.next_key(3, 0), key::kDown);
  EXPECT_EQ(c.next_key(3, 1), key::kDown);
  EXPECT_EQ(c.next_key(3, 2), key::kEnter);
  EXPECT_FALSE(c.pending());
  EXPECT_EQ(c.next_key(3, 2), std::nullopt);

  // Round the end of the list.
  c.choose(0);
  EXPECT_EQ(c.next_key(3, 1), key::kDown);
  EXPECT_EQ(c.next_key(3, 2), key::kDown);
  EXPECT_EQ(c.next_key(3, 0), key::kEnter);

  // The highlighted button itself; and Enter once only, also where it did nothing
  // (a phantom), so that the menu is not asked for ever.
  c.choose(1);
  EXPECT_EQ(c.next_key(3, 1), key::kEnter);
  EXPECT_EQ(c.next_key(3, 1), std::nullopt);
}

TEST(ButtonChooser, DropsAChoiceTheMenuCannotReach) {
  ButtonChooser c;
  c.choose(5);  // no such button
  EXPECT_EQ(c.next_key(3, 0), std::nullopt);
  EXPECT_FALSE(c.pending());

  // A highlight that does not move (the menu has changed meanwhile): once round, then
  // the choice is dropped.
  c.choose(2);
  int downs = 0;
  while (c.next_key(3, 0) == key::kDown) ++downs;
  EXPECT_EQ(downs, 3);
  EXPECT_FALSE(c.pending());

  c.choose(1);
  c.cancel();
  EXPECT_FALSE(c.pending());
}

TEST(KeysForLine, TypesTheLineAsAKeyScriptWould) {
  using V = std::vector<uint16_t>;
  // Enter ends a line that leaves room.
  EXPECT_EQ(keys_for_line("bu", 10), (V{key::kB, 0x1675, key::kEnter}));
  EXPECT_EQ(keys_for_line("", 10), (V{key::kEnter}));
  // Russian letters on the ЙЦУКЕН keys, a blank on the space bar.
  EXPECT_EQ(keys_for_line("и г", 10), (V{0x30A8, key::kSpace, 0x16A3, key::kEnter}));
  // What no key types is left out: a control character, a character CP866 lacks,
  // bytes that are not UTF-8.
  EXPECT_EQ(keys_for_line("b\x01\xC3\xA9\xFF" "b", 10), (V{key::kB, key::kB, key::kEnter}));
  // A line that fills the room has no Enter: the line input ends by itself there, and
  // an Enter would go to whatever reads the next key.
  EXPECT_EQ(keys_for_line("bbb", 3), (V{key::kB, key::kB, key::kB}));
  EXPECT_EQ(keys_for_line("bbbb", 3), (V{key::kB, key::kB, key::kB}));
  EXPECT_EQ(keys_for_line("bb", 3), (V{key::kB, key::kB, key::kEnter}));
}

// The page's font is cut down to the characters page/screen_glyphs.txt lists
// ("U+XXXX" or "U+XXXX-YYYY", "#" comments): every character the screen can show
// must be among them.
TEST(ScreenGlyphs, TheFontKeepsEveryCharacterTheScreenShows) {
  std::ifstream file("src/platform/web/page/screen_glyphs.txt");
  ASSERT_TRUE(file) << "run from the source folder";
  std::set<char32_t> kept;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word;
    while (words >> word) {
      ASSERT_EQ(word.rfind("U+", 0), 0u) << word;
      const size_t dash = word.find('-');
      const unsigned long first = std::stoul(word.substr(2, dash - 2), nullptr, 16);
      const unsigned long last =
          dash == std::string::npos ? first : std::stoul(word.substr(dash + 1), nullptr, 16);
      for (unsigned long c = first; c <= last; ++c) kept.insert(static_cast<char32_t>(c));
    }
  }
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t ch = cp866_to_unicode(static_cast<uint8_t>(byte));
    EXPECT_TRUE(kept.count(ch)) << "byte " << byte << ": U+" << std::hex
                                << static_cast<uint32_t>(ch);
  }
}

}  // namespace
}  // namespace zok
