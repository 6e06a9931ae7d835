/*
 * Checks the pure key mappings of terminal_input against tables of cases: curses key codes,
 * extended key names, characters as the terminal delivers them, and the characters that follow an
 * Esc. Each table test loops over its cases under SCOPED_TRACE naming the input, so a failed
 * expectation shows which case broke. The escape test also checks the status and the consumed
 * count of each result.
 */
#include "platform/terminal_input.hpp"

#include <gtest/gtest.h>

#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif

#include <string>

#include "platform/keys.hpp"

namespace zok {
namespace {

TEST(TerminalInput, CursesKeyCodes) {
  struct Case {
    int code;
    std::optional<uint16_t> key;
  };
  // KEY_F(13)..KEY_F(22) are Shift+F1..F10, from kShiftF1Code 0x5400 up to 0x5D00. KEY_F(23) lies
  // past that range and gives nullopt, as do KEY_RESIZE and KEY_MOUSE, which no PC key gives.
  const Case cases[] = {
      {KEY_UP, key::kUp},           {KEY_DOWN, key::kDown},       {KEY_LEFT, key::kLeft},
      {KEY_RIGHT, key::kRight},     {KEY_HOME, key::kHome},       {KEY_END, key::kEnd},
      {KEY_PPAGE, key::kPgUp},      {KEY_NPAGE, key::kPgDn},      {KEY_IC, key::kInsert},
      {KEY_DC, key::kDelete},       {KEY_F(1), 0x3B00},           {KEY_F(5), 0x3F00},
      {KEY_F(10), 0x4400},          {KEY_F(11), 0x8500},          {KEY_F(12), 0x8600},
      {KEY_F(13), 0x5400},          {KEY_F(22), 0x5D00},          {KEY_ENTER, key::kEnter},
      {KEY_BACKSPACE, key::kBackspace}, {KEY_BTAB, 0x0F00},       {KEY_A1, key::kHome},
      {KEY_A3, key::kPgUp},         {KEY_C1, key::kEnd},          {KEY_C3, key::kPgDn},
      {KEY_SLEFT, key::kLeft},      {KEY_SDC, key::kDelete},      {KEY_RESIZE, std::nullopt},
      {KEY_MOUSE, std::nullopt},    {KEY_F(23), std::nullopt},    {KEY_B2, std::nullopt},
  };
  for (const Case& c : cases) {
    // The traced value is the raw curses number, not its macro name, so a failure report shows the
    // number.
    SCOPED_TRACE(c.code);
    EXPECT_EQ(bios_key_for_curses(c.code), c.key);
  }
}

// A name counts only with a modifier suffix after the key part: "kUP" alone, unrelated extended
// names and a bare digit all give nullopt.
TEST(TerminalInput, ExtendedKeyNamesGiveThePlainKey) {
  EXPECT_EQ(bios_key_for_key_name("kUP5"), key::kUp);
  EXPECT_EQ(bios_key_for_key_name("kLFT3"), key::kLeft);
  EXPECT_EQ(bios_key_for_key_name("kNXT6"), key::kPgDn);
  EXPECT_EQ(bios_key_for_key_name("kDC5"), key::kDelete);
  EXPECT_EQ(bios_key_for_key_name("kUP"), std::nullopt);  // no modifier: not one of these
  EXPECT_EQ(bios_key_for_key_name("kxOUT"), std::nullopt);
  EXPECT_EQ(bios_key_for_key_name("5"), std::nullopt);
}

TEST(TerminalInput, Characters) {
  struct Case {
    char32_t ch;
    std::optional<uint16_t> key;
  };
  // The control characters show both rules: 0x01 (Ctrl+A) gives 0x1E01, while 0x00 and 0x1C give
  // nullopt. A character that no PC key types, such as the euro sign, also gives nullopt.
  const Case cases[] = {
      {U'\r', key::kEnter},     {U'\n', key::kEnter},  {U'\t', key::kTab},
      {0x08, key::kBackspace},  {0x7F, key::kBackspace}, {0x1B, key::kEsc},
      {U' ', key::kSpace},      {U'u', key::kU},       {U'U', 0x1655},
      {U'`', key::kBackquote},  {U'г', 0x16A3},        {U'и', 0x30A8},
      {U'Ё', 0x29F0},           {0x01, 0x1E01},        {0x1A, 0x2C1A},
      {0x00, std::nullopt},     {0x1C, std::nullopt},  {U'€', std::nullopt},
  };
  for (const Case& c : cases) {
    // The cast makes the trace print the character's number, since C++20 deletes streaming a
    // char32_t to an ostream.
    SCOPED_TRACE(static_cast<uint32_t>(c.ch));
    EXPECT_EQ(bios_key_for_char(c.ch), c.key);
  }
}

// Here consumed counts only the characters after the Esc. In "[Dx" it is 2, and the x stays a key
// of its own, which read_escape pushes back onto unread_.
TEST(TerminalInput, EscapeSequences) {
  using S = EscapeResult::Status;
  struct Case {
    std::u32string after;
    bool more_may_come;
    S status;
    std::optional<uint16_t> key;
    size_t consumed;
  };
  // Once the wait runs out, a lone "[" is Esc with consumed 0, so the [ is read again as its own
  // key. A lone "O" is Alt+O and consumes 1.
  const Case cases[] = {
      // Waiting for what follows an Esc, and giving up.
      {U"", true, S::NeedMore, std::nullopt, 0},
      {U"", false, S::Done, key::kEsc, 0},
      {U"[", true, S::NeedMore, std::nullopt, 0},
      {U"[1;5", true, S::NeedMore, std::nullopt, 0},
      {U"O", true, S::NeedMore, std::nullopt, 0},
      {U"[", false, S::Done, key::kEsc, 0},       // Esc, then [ as a key
      {U"O", false, S::Done, 0x1800, 1},          // Alt+O
      {U"[1;", false, S::Done, std::nullopt, 3},  // cut short: dropped
      // CSI and SS3 keys, modifiers ignored, characters after them left alone.
      {U"[A", true, S::Done, key::kUp, 2},
      {U"OB", true, S::Done, key::kDown, 2},
      {U"[1;5C", true, S::Done, key::kRight, 5},
      {U"[Dx", true, S::Done, key::kLeft, 2},
      {U"[H", true, S::Done, key::kHome, 2},
      {U"OF", true, S::Done, key::kEnd, 2},
      {U"[1~", true, S::Done, key::kHome, 3},
      {U"[7~", true, S::Done, key::kHome, 3},
      {U"[2~", true, S::Done, key::kInsert, 3},
      {U"[3;2~", true, S::Done, key::kDelete, 5},
      {U"[4~", true, S::Done, key::kEnd, 3},
      {U"[5~", true, S::Done, key::kPgUp, 3},
      {U"[6~", true, S::Done, key::kPgDn, 3},
      {U"OP", true, S::Done, 0x3B00, 2},
      {U"O5S", true, S::Done, 0x3E00, 3},
      {U"[11~", true, S::Done, 0x3B00, 4},
      {U"[15~", true, S::Done, 0x3F00, 4},
      {U"[17~", true, S::Done, 0x4000, 4},
      {U"[21~", true, S::Done, 0x4400, 4},
      {U"[24~", true, S::Done, 0x8600, 4},
      {U"[[A", true, S::Done, 0x3B00, 3},  // the Linux console's F1..F5
      {U"[[E", true, S::Done, 0x3F00, 3},
      {U"[[", true, S::NeedMore, std::nullopt, 0},
      {U"OM", true, S::Done, key::kEnter, 2},
      {U"[Z", true, S::Done, 0x0F00, 2},
      // Unknown sequences are dropped whole, not taken for Esc.
      {U"[99~", true, S::Done, std::nullopt, 4},
      {U"[200~", true, S::Done, std::nullopt, 5},
      {U"Oz", true, S::Done, std::nullopt, 2},
      {U"[\u0416", true, S::Done, std::nullopt, 1},
      // Alt with a letter; Esc before anything else.
      {U"x", true, S::Done, 0x2D00, 1},
      {U"X", true, S::Done, 0x2D00, 1},
      {U"\x1b", true, S::Done, key::kEsc, 0},
      {U"1", true, S::Done, key::kEsc, 0},
      {U"ж", true, S::Done, key::kEsc, 0},
  };
  for (const Case& c : cases) {
    // Each char32_t is narrowed to a char for the trace, so only ASCII shows faithfully. The
    // suffix marks the cases where no more characters may come.
    SCOPED_TRACE(std::string(c.after.begin(), c.after.end()) + (c.more_may_come ? "" : " (no more)"));
    EscapeResult r = decode_escape(c.after, c.more_may_come);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.consumed, c.consumed);
    // Checked for every case: read_escape pushes back after[consumed..], which needs consumed to
    // be no more than the characters given.
    EXPECT_LE(r.consumed, c.after.size());
  }
}

}  // namespace
}  // namespace zok
