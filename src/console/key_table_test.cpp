#include "console/key_table.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/key_codes.hpp"
#include "platform/keys.hpp"

namespace zok {
namespace {

// The code a character gets when typed on a PC keyboard (either layout).
uint16_t typed(char32_t ch) { return key_for_char(ch).value(); }

// Letters act by their key: both cases, both layouts; the same letters elsewhere, or
// the key with Alt or Ctrl, are other keys.
TEST(KeyTable, LettersActByTheirKey) {
  struct Case {
    std::u32string letters;
    KeyPlace place;
    KeyAction action;
  };
  const Case cases[] = {
      {U"iIшШ", KeyPlace::Menu, KeyAction::Inventory},
      {U"uUгГ", KeyPlace::Menu, KeyAction::UseItem},
      {U"aAфФ", KeyPlace::Menu, KeyAction::AuthorsToggle},
      {U"bBиИ", KeyPlace::Question, KeyAction::PlayAgain},
      {U"rRкК", KeyPlace::Question, KeyAction::Restore},
      // Only in their own place.
      {U"bBиИrRкК", KeyPlace::Menu, KeyAction::None},
      {U"iIшШuUгГaA", KeyPlace::Question, KeyAction::None},
      {U"iшbиr", KeyPlace::PagePrompt, KeyAction::None},
      // Letters of other keys, and the backquote key's ё and Ё and ~.
      {U"oOщЩyYнНjJоОёЁ~", KeyPlace::Menu, KeyAction::None},
      {U"ёЁ~vV", KeyPlace::Question, KeyAction::None},
  };
  for (const Case& c : cases) {
    for (char32_t ch : c.letters) {
      SCOPED_TRACE(std::to_string(static_cast<uint32_t>(ch)) + " in place " +
                   std::to_string(static_cast<int>(c.place)));
      EXPECT_EQ(key_action(typed(ch), c.place), c.action);
    }
  }
  // Alt+I (scan code alone), Ctrl+I and a raw i without a scan code are not the I key.
  EXPECT_EQ(key_action(0x1700, KeyPlace::Menu), KeyAction::None);
  EXPECT_EQ(key_action(0x1709, KeyPlace::Menu), KeyAction::None);
  EXPECT_EQ(key_action(0x0069, KeyPlace::Menu), KeyAction::None);
  // The key is the one the platform read it from: the page gives the A key typing q on
  // a French keyboard as 0x1E71, and that is the authors' key; the Q key typing a is not.
  EXPECT_EQ(key_action(0x1E71, KeyPlace::Menu), KeyAction::AuthorsToggle);
  EXPECT_EQ(key_action(0x1061, KeyPlace::Menu), KeyAction::None);
  // The backquote key itself is the one way out at once.
  EXPECT_EQ(key_action(key::kBackquote, KeyPlace::Menu), KeyAction::LeaveNow);
}

TEST(KeyTable, NamedKeysAndDigits) {
  struct Case {
    uint16_t code;
    KeyAction menu, prompt, question, input, scroll;
  };
  using A = KeyAction;
  const Case cases[] = {
      {key::kEnter, A::Choose, A::None, A::None, A::None, A::None},
      {key::kTab, A::Next, A::None, A::None, A::None, A::None},
      {key::kDown, A::Next, A::None, A::None, A::None, A::None},
      {key::kRight, A::Next, A::None, A::None, A::None, A::None},
      {key::kUp, A::Previous, A::None, A::None, A::None, A::None},
      {key::kLeft, A::Previous, A::None, A::None, A::None, A::None},
      {key::kHome, A::First, A::None, A::None, A::None, A::None},
      {key::kEnd, A::Last, A::None, A::None, A::None, A::None},
      {key::kEsc, A::EndGame, A::None, A::None, A::None, A::None},
      {key::kF1, A::KeyHelp, A::KeyHelp, A::KeyHelp, A::KeyHelp, A::None},
      {0x3C00 /* F2 */, A::None, A::None, A::None, A::None, A::None},
      {key::kPgUp, A::ScrollBack, A::ScrollBack, A::ScrollBack, A::ScrollBack, A::ScrollBack},
      {key::kPgDn, A::None, A::None, A::None, A::None, A::ScrollForward},
      {0x0231 /* 1 */, A::ChooseNumber, A::None, A::None, A::None, A::None},
      {0x0A39 /* 9 */, A::ChooseNumber, A::None, A::None, A::None, A::None},
      {0x4F31 /* 1 on the keypad */, A::ChooseNumber, A::None, A::None, A::None, A::None},
      {0x0B30 /* 0 */, A::None, A::None, A::None, A::None, A::None},
      {0x0221 /* ! on the 1 key */, A::None, A::None, A::None, A::None, A::None},
      {0x1769 /* i */, A::Inventory, A::None, A::None, A::None, A::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(key_action(c.code, KeyPlace::Menu), c.menu);
    EXPECT_EQ(key_action(c.code, KeyPlace::PagePrompt), c.prompt);
    EXPECT_EQ(key_action(c.code, KeyPlace::Question), c.question);
    EXPECT_EQ(key_action(c.code, KeyPlace::Input), c.input);
    EXPECT_EQ(key_action(c.code, KeyPlace::ScrollBack), c.scroll);
  }
  EXPECT_EQ(key_number(0x0231), 1u);
  EXPECT_EQ(key_number(0x4F37), 7u);
}

}  // namespace
}  // namespace zok
