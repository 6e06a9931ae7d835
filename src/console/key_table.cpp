#include "console/key_table.hpp"

#include "platform/keys.hpp"

namespace zok {

namespace {

// How a table entry matches a key: its whole code (scan code and character); its
// character alone (a digit from either the top row or the keypad); or the key it was
// typed on, with any character it typed (a letter in either case and on either
// layout: the I key gives i, I, ш and Ш, all with scan code 0x17; Alt or Ctrl with the
// letter is not it).
enum class Match : uint8_t { Code, Character, Key };

// The places an entry belongs to, as bits.
constexpr uint8_t kMenu = 1 << static_cast<int>(KeyPlace::Menu);
constexpr uint8_t kPrompt = 1 << static_cast<int>(KeyPlace::PagePrompt);
constexpr uint8_t kQuestion = 1 << static_cast<int>(KeyPlace::Question);
constexpr uint8_t kInput = 1 << static_cast<int>(KeyPlace::Input);
constexpr uint8_t kScroll = 1 << static_cast<int>(KeyPlace::ScrollBack);

struct KeyBinding {
  Match match;
  uint16_t code;  // the whole code; the character in the low byte; a code of the key
  KeyAction action;
  uint8_t places;
};

// The backquote key is matched by its whole code: the same key in the Russian layout
// gives ё, which must not end the program. The key help screen and README.md list
// what these keys do; keep them in step with this table.
constexpr KeyBinding kKeys[] = {
    {Match::Code, key::kEnter, KeyAction::Choose, kMenu},
    {Match::Code, key::kTab, KeyAction::Next, kMenu},
    {Match::Code, key::kDown, KeyAction::Next, kMenu},
    {Match::Code, key::kRight, KeyAction::Next, kMenu},
    {Match::Code, key::kUp, KeyAction::Previous, kMenu},
    {Match::Code, key::kLeft, KeyAction::Previous, kMenu},
    {Match::Code, key::kHome, KeyAction::First, kMenu},
    {Match::Code, key::kEnd, KeyAction::Last, kMenu},
    {Match::Character, '1', KeyAction::ChooseNumber, kMenu},
    {Match::Character, '2', KeyAction::ChooseNumber, kMenu},
    {Match::Character, '3', KeyAction::ChooseNumber, kMenu},
    {Match::Character, '4', KeyAction::ChooseNumber, kMenu},
    {Match::Character, '5', KeyAction::ChooseNumber, kMenu},
    {Match::Character, '6', KeyAction::ChooseNumber, kMenu},
    {Match::Character, '7', KeyAction::ChooseNumber, kMenu},
    {Match::Character, '8', KeyAction::ChooseNumber, kMenu},
    {Match::Character, '9', KeyAction::ChooseNumber, kMenu},
    {Match::Key, key::kI, KeyAction::Inventory, kMenu},
    {Match::Key, key::kU, KeyAction::UseItem, kMenu},
    {Match::Code, key::kEsc, KeyAction::EndGame, kMenu},
    {Match::Code, key::kBackquote, KeyAction::LeaveNow, kMenu},
    // The authors' toggle (plain quests only: the console decides).
    {Match::Key, key::kA, KeyAction::AuthorsToggle, kMenu},
    {Match::Code, key::kF1, KeyAction::KeyHelp, kMenu | kPrompt | kQuestion | kInput},
    {Match::Code, key::kPgUp, KeyAction::ScrollBack,
     kMenu | kPrompt | kQuestion | kInput | kScroll},
    {Match::Code, key::kPgDn, KeyAction::ScrollForward, kScroll},
    {Match::Key, key::kB, KeyAction::PlayAgain, kQuestion},
    {Match::Key, key::kR, KeyAction::Restore, kQuestion},
};

// Whether the key typed a character on the key of `scan`. The scan code is the key as
// the platform read it (keys.hpp); the character must be one of text: Alt with the key
// gives none, Ctrl a control character.
bool typed_on(uint16_t code, uint8_t scan) {
  const uint8_t ch = key::char_of(code);
  return key::scan_of(code) == scan && ch >= 0x20 && ch != 0x7F;
}

bool matches(const KeyBinding& k, uint16_t code) {
  switch (k.match) {
    case Match::Code: return code == k.code;
    case Match::Character: return key::char_of(code) == k.code;
    case Match::Key: return typed_on(code, key::scan_of(k.code));
  }
  return false;
}

}  // namespace

KeyAction key_action(uint16_t code, KeyPlace place) {
  const uint8_t bit = static_cast<uint8_t>(1 << static_cast<int>(place));
  for (const KeyBinding& k : kKeys) {
    if ((k.places & bit) != 0 && matches(k, code)) return k.action;
  }
  return KeyAction::None;
}

}  // namespace zok
