/*
 * Checks the key-code tables against fixed codes and whole-alphabet properties, and checks that
 * script_item_for's text always reads back to the code it was made from. The final test runs every
 * 16-bit code through the same three readings a key script uses: the hex form, a key name, and a
 * single character.
 */
#include "platform/key_codes.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/cp866.hpp"
#include "platform/keys.hpp"

namespace zok {
namespace {

TEST(KeyForChar, KnownCodes) {
  struct Case {
    char32_t ch;
    uint16_t code;
  } cases[] = {
      {U'u', 0x1675},  {U'U', 0x1655},  {U'`', 0x2960},  {U'~', 0x297E},  {U'b', 0x3062},
      {U'1', 0x0231},  {U'!', 0x0221},  {U'0', 0x0B30},  {U')', 0x0B29},  {U'=', 0x0D3D},
      {U'q', 0x1071},  {U'p', 0x1970},  {U'{', 0x1A7B},  {U'a', 0x1E61},  {U'L', 0x264C},
      {U':', 0x273A},  {U'"', 0x2822},  {U'\\', 0x2B5C}, {U'z', 0x2C7A},  {U'M', 0x324D},
      {U'?', 0x353F},  {U' ', 0x3920},  {U'\t', 0x0F09}, {U'i', key::kI}, {U'r', key::kR},
      {U'г', 0x16A3},  {U'и', 0x30A8},  {U'й', 0x10A9},  {U'Й', 0x1089},  {U'ъ', 0x1BEA},
      {U'ф', 0x1EE4},  {U'э', 0x28ED},  {U'я', 0x2CEF},  {U'Я', 0x2C9F},  {U'ю', 0x34EE},
      {U'Б', 0x3381},  {U'ё', 0x29F1},  {U'Ё', 0x29F0},  {U'№', 0x04FC},
  };
  for (const Case& c : cases) {
    std::string s;
    append_utf8(s, c.ch);
    SCOPED_TRACE(s);
    EXPECT_EQ(key_for_char(c.ch), std::optional<uint16_t>(c.code));
  }
}

TEST(KeyForChar, EveryCyrillicLetterHasItsOwnKeyAndCase) {
  // 33 letters in two cases: each lower-case letter shares its key with its capital
  // and with no other letter.
  std::u32string lower = U"абвгдеёжзийклмнопрстуфхцчшщъыьэюя";
  std::u32string upper = U"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
  ASSERT_EQ(lower.size(), 33u);
  std::set<uint8_t> scans;
  for (size_t i = 0; i < lower.size(); ++i) {
    auto lo = key_for_char(lower[i]);
    auto up = key_for_char(upper[i]);
    ASSERT_TRUE(lo && up) << i;
    // A capital shares its lower-case letter's key, so the two high bytes must be equal while the
    // low bytes keep their separate CP866 codes.
    EXPECT_EQ(*lo >> 8, *up >> 8) << i;
    EXPECT_EQ(*lo & 0xFF, *unicode_to_cp866(lower[i])) << i;
    EXPECT_EQ(*up & 0xFF, *unicode_to_cp866(upper[i])) << i;
    scans.insert(static_cast<uint8_t>(*lo >> 8));
  }
  // Thirty-three distinct scan codes prove that no two letters share a key.
  EXPECT_EQ(scans.size(), 33u);
}

TEST(KeyForChar, CharactersNoKeyTypes) {
  // These cover control characters, DEL, box drawing, and letters or signs outside the Russian
  // layout, each of which lacks either a key or a CP866 byte.
  for (char32_t ch : {U'\0', U'\r', U'\n', U'\x01', U'\x7F', U'═', U'€', U'Є', U'ў', U'°'}) {
    EXPECT_FALSE(key_for_char(ch)) << static_cast<uint32_t>(ch);
  }
}

TEST(KeyForName, NamesAndTheirCodes) {
  struct Case {
    const char* name;
    uint16_t code;
  } cases[] = {
      {"Enter", 0x1C0D}, {"Esc", 0x011B},  {"Tab", 0x0F09},    {"Backspace", 0x0E08},
      {"Space", 0x3920}, {"Up", 0x4800},   {"Down", 0x5000},   {"Left", 0x4B00},
      {"Right", 0x4D00}, {"Home", 0x4700}, {"End", 0x4F00},    {"PgUp", 0x4900},
      {"PgDn", 0x5100},  {"Insert", 0x5200}, {"Delete", 0x5300}, {"F1", 0x3B00},
      {"F5", 0x3F00},    {"F9", 0x4300},   {"F10", 0x4400},
  };
  for (const Case& c : cases) EXPECT_EQ(key_for_name(c.name), std::optional<uint16_t>(c.code)) << c.name;
  // Any case will do.
  EXPECT_EQ(key_for_name("enter"), key_for_name("Enter"));
  EXPECT_EQ(key_for_name("ENTER"), key_for_name("Enter"));
  EXPECT_EQ(key_for_name("pgup"), key_for_name("PgUp"));
  EXPECT_EQ(key_for_name("f1"), key_for_name("F1"));
  // These cover the empty string, misspellings, F numbers out of range, trailing blanks, plain
  // letters, and a non-ASCII letter that case folding does not touch.
  for (const char* bad : {"", "Entr", "F0", "F11", "Enter ", "u", "wait", "Ёnter"}) {
    EXPECT_FALSE(key_for_name(bad)) << bad;
  }
}

TEST(ScriptItemFor, GivesTheItemThatMapsBack) {
  struct Case {
    uint16_t code;
    const char* item;
  } cases[] = {
      {0x1C0D, "Enter"},      {0x3920, "Space"},      {0x0F09, "Tab"},   {0x4400, "F10"},
      {0x1675, "u"},          {0x1655, "U"},          {0x2960, "`"},     {0x16A3, "г"},
      {0x29F0, "Ё"},          {0x04FC, "№"},          {0x0423, "key 0x0423"},  // '#' starts a comment
      {0x0075, "key 0x0075"},  // u without its scan code
      {0x1E75, "key 0x1E75"},  // u on the wrong key
      {0x0000, "key 0x0000"},  {0x2C1A, "key 0x2C1A"}, {0xFFFF, "key 0xFFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(script_item_for(c.code), c.item) << c.code;
}

TEST(ScriptItemFor, RoundTripsEveryCode) {
  // Whatever the item, reading it back gives the same code.
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    std::string item = script_item_for(static_cast<uint16_t>(code));
    uint16_t back = 0;
    // The item is parsed in the same order that script_item_for writes it: hex form, then name,
    // then character. A code that was given a name is never read as a character.
    if (item.rfind("key 0x", 0) == 0) {
      back = static_cast<uint16_t>(std::stoul(item.substr(6), nullptr, 16));
    } else if (auto named = key_for_name(item)) {
      back = *named;
    } else {
      size_t pos = 0;
      auto ch = decode_utf8(item, pos);
      // A character item must be exactly one UTF-8 character that fills the whole item.
      ASSERT_TRUE(ch && pos == item.size()) << item;
      // A character that no key types reads back as 0. Code 0 is always written in hex, so this
      // can never pass by accident.
      back = key_for_char(*ch).value_or(0);
    }
    ASSERT_EQ(back, code) << item;
  }
}

}  // namespace
}  // namespace zok
