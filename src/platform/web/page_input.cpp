#include "platform/web/page_input.hpp"

#include <algorithm>
#include <array>

#include "platform/cp866.hpp"
#include "platform/key_codes.hpp"
#include "platform/keys.hpp"

namespace zok {

namespace {

// The browser's names of the named keys and the key scripts' names of the same keys.
struct NamedKey {
  std::string_view browser;
  std::string_view script;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", "Enter"},   {"Escape", "Esc"},      {"Tab", "Tab"},
    {"Backspace", "Backspace"}, {"ArrowUp", "Up"}, {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"}, {"ArrowRight", "Right"}, {"Home", "Home"},
    {"End", "End"},       {"PageUp", "PgUp"},     {"PageDown", "PgDn"},
    {"Insert", "Insert"}, {"Delete", "Delete"},   {"F1", "F1"},
    {"F2", "F2"},         {"F3", "F3"},           {"F4", "F4"},
    {"F5", "F5"},         {"F6", "F6"},           {"F7", "F7"},
    {"F8", "F8"},         {"F9", "F9"},           {"F10", "F10"},
};

// Keys that type a character, by the browser's name of the physical key: the
// character the key types on the US layout, whose scan code key_for_char knows.
struct CharacterKey {
  std::string_view code;
  char us;
};

constexpr CharacterKey kCharacterKeys[] = {
    {"Backquote", '`'}, {"Minus", '-'},     {"Equal", '='},       {"BracketLeft", '['},
    {"BracketRight", ']'}, {"Backslash", '\\'}, {"Semicolon", ';'}, {"Quote", '\''},
    {"Comma", ','},     {"Period", '.'},    {"Slash", '/'},       {"Space", ' '},
};

// The keypad's keys and the one key of European keyboards that the US layout lacks,
// with their PC scan codes.
struct ScanKey {
  std::string_view code;
  uint8_t scan;
};

constexpr ScanKey kScanKeys[] = {
    {"Numpad7", 0x47}, {"Numpad8", 0x48}, {"Numpad9", 0x49}, {"NumpadSubtract", 0x4A},
    {"Numpad4", 0x4B}, {"Numpad5", 0x4C}, {"Numpad6", 0x4D}, {"NumpadAdd", 0x4E},
    {"Numpad1", 0x4F}, {"Numpad2", 0x50}, {"Numpad3", 0x51}, {"Numpad0", 0x52},
    {"NumpadDecimal", 0x53}, {"NumpadMultiply", 0x37}, {"NumpadDivide", 0x35},
    {"NumpadEnter", 0x1C}, {"IntlBackslash", 0x56},
};

// The scan code of a physical key that types characters; nullopt for one the page
// does not know.
std::optional<uint8_t> scan_of_code(std::string_view code) {
  char us = 0;
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    us = static_cast<char>(code[3] - 'A' + 'a');
  } else if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    us = code[5];
  } else {
    for (const CharacterKey& k : kCharacterKeys) {
      if (k.code == code) us = k.us;
    }
    for (const ScanKey& k : kScanKeys) {
      if (k.code == code) return k.scan;
    }
  }
  if (us == 0) return std::nullopt;
  std::optional<uint16_t> typed = key_for_char(static_cast<unsigned char>(us));
  if (!typed) return std::nullopt;
  return key::scan_of(*typed);
}

// The one character of `key`; nullopt when it holds more (a key's name) or none.
std::optional<char32_t> single_character(std::string_view key) {
  size_t pos = 0;
  std::optional<char32_t> ch = decode_utf8(key, pos);
  if (!ch || pos != key.size()) return std::nullopt;
  return ch;
}

}  // namespace

std::optional<uint16_t> bios_key_for_event(std::string_view code, std::string_view key,
                                           bool shift) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.browser != key) continue;
    std::optional<uint16_t> named = key_for_name(k.script);
    if (named == key::kTab && shift) return static_cast<uint16_t>(key::kTab & 0xFF00);
    return named;
  }
  std::optional<char32_t> ch = single_character(key);
  if (!ch) return std::nullopt;
  std::optional<uint8_t> byte = unicode_to_cp866(*ch);
  // Control characters come only from named keys.
  if (!byte || *byte < 0x20 || *byte == 0x7F) return std::nullopt;
  if (std::optional<uint8_t> scan = scan_of_code(code)) {
    return static_cast<uint16_t>(*scan << 8 | *byte);
  }
  if (std::optional<uint16_t> typed = key_for_char(*ch)) return typed;
  // A character no PC key types, as when typed with Alt and the keypad.
  return *byte;
}

std::optional<size_t> button_at_row(std::span<const MenuButton> buttons, int row,
                                    int cursor_row) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].row < 1 || row < buttons[i].row) continue;
    const int end = i + 1 < buttons.size() ? buttons[i + 1].row : cursor_row;
    if (row < std::max(end, buttons[i].row + 1)) return i;
  }
  return std::nullopt;
}

void ButtonChooser::choose(size_t index) {
  pending_ = true;
  index_ = index;
  moves_ = 0;
}

std::optional<uint16_t> ButtonChooser::next_key(size_t count, size_t highlighted) {
  if (!pending_) return std::nullopt;
  if (index_ < count && highlighted == index_) {
    pending_ = false;
    return key::kEnter;
  }
  if (index_ >= count || moves_ >= count) {
    pending_ = false;
    return std::nullopt;
  }
  ++moves_;
  return key::kDown;
}

std::vector<uint16_t> keys_for_line(std::string_view text, size_t room) {
  std::vector<uint16_t> keys;
  size_t pos = 0;
  while (pos < text.size() && keys.size() < room) {
    std::optional<char32_t> ch = decode_utf8(text, pos);
    // Malformed bytes and control characters type nothing.
    if (!ch || *ch < 0x20 || *ch == 0x7F) continue;
    if (std::optional<uint16_t> k = key_for_char(*ch)) keys.push_back(*k);
  }
  if (keys.size() < room) keys.push_back(key::kEnter);
  return keys;
}

}  // namespace zok
