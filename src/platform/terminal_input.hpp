#pragma once
// How the terminal's keyboard turns into BIOS key codes: the key codes that curses
// decodes itself, characters typed (UTF-8 decoded by curses) and the escape sequences
// that a terminal sends for keys its description does not know. Pure functions, so
// that the mapping can be tested without a terminal.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zok {

// BIOS codes of keys that the key scripts have no name for.
inline constexpr uint16_t kShiftTabCode = 0x0F00;
inline constexpr uint16_t kF11Code = 0x8500;
inline constexpr uint16_t kF12Code = 0x8600;
inline constexpr uint16_t kShiftF1Code = 0x5400;  // Shift+F1..F10 are 0x5400..0x5D00

// The BIOS code of a curses function-key code (KEY_UP, KEY_F(1), KEY_ENTER...), the
// keypad corner keys and shifted cursor keys as the plain ones. nullopt for a code
// that no PC key gives (mouse, resize, keys with modifiers that curses reports as
// codes of their own): the key is ignored.
std::optional<uint16_t> bios_key_for_curses(int key_code);

// The BIOS code of a key that curses names by its terminal description's extended
// name: cursor and editing keys with modifiers ("kUP5" Ctrl+Up, "kDC3" Alt+Delete)
// give the plain key. nullopt for any other name.
std::optional<uint16_t> bios_key_for_key_name(std::string_view name);

// The BIOS code of a character as the terminal delivers it: CR and LF are Enter, ^H
// and DEL are Backspace, Tab and Esc their keys, Ctrl with a letter the letter's key
// with the control character (Ctrl+A 0x1E01); every other character the PC key that
// types it (key_for_char). nullopt for a character that no key types.
std::optional<uint16_t> bios_key_for_char(char32_t ch);

// The characters that follow an Esc, read as an escape sequence.
struct EscapeResult {
  enum Status {
    NeedMore,  // a sequence has begun and is not complete: read on (briefly)
    Done,      // decided: `key` (nullopt: an unknown sequence, ignored as a whole)
  };
  Status status = NeedMore;
  std::optional<uint16_t> key;
  // How many of the characters after the Esc belong to it; the ones after them are
  // keys of their own, to be read again.
  size_t consumed = 0;
};

// Decides what an Esc followed by `after` means: CSI and SS3 sequences of cursor,
// editing and function keys (with or without modifier parameters, which are
// ignored), the Linux console's ESC [ [ A..E for F1-F5, Alt with a Latin letter as
// the BIOS Alt code of that letter key (scan code, character 0), and otherwise the
// Esc key itself (consumed 0). With `more_may_come` an empty `after` or a begun
// sequence needs more; without it (the wait for more ran out) an empty `after` is the
// Esc key, a lone [ or O is Esc or Alt with that key, and a begun sequence is unknown.
EscapeResult decode_escape(std::u32string_view after, bool more_may_come);

}  // namespace zok
