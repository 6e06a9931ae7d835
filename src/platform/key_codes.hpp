#pragma once
// The BIOS key codes of characters and named keys, as key scripts write them and as
// the terminal backend produces them: the scan code of the key on a PC keyboard (US
// layout for ASCII, the Russian ЙЦУКЕН layout for Cyrillic letters) in the high
// byte, the character's CP866 code in the low byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zok {

// The BIOS code of a character typed on a PC keyboard: the scan code of its key on
// the US layout for ASCII, on the Russian ЙЦУКЕН layout for Cyrillic letters (ё on
// the backquote key, № on the 3 key), with its CP866 code as the character byte;
// shifted characters sit on the same key as their unshifted ones. A blank is the
// space bar (0x3920), a tab character the Tab key (0x0F09). `u` is 0x1675, `U`
// 0x1655, '`' 0x2960, `b` 0x3062, `г` 0x16A3, `и` 0x30A8. nullopt for a character
// that no key types (control characters, box drawing, letters outside Russian).
std::optional<uint16_t> key_for_char(char32_t ch);

// The named keys of key scripts, in any case (enter is Enter): Enter Esc Tab Backspace
// Space Up Down Left Right Home End PgUp PgDn Insert Delete F1..F10. nullopt for any
// other.
std::optional<uint16_t> key_for_name(std::string_view name);

// The names of key_for_name as one line: "Enter Esc Tab ... Delete F1..F10".
std::string key_names();

// The key-script item that gives back exactly this code: the named key whose code it
// is, else the single character (UTF-8) whose key_for_char is exactly this code,
// else "key 0xHHHH" (four upper-case hex digits). `#` is written as a key code,
// since a line that starts with it is a comment.
std::string script_item_for(uint16_t code);

}  // namespace zok
