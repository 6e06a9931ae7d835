#include "platform/terminal_input.hpp"

#include <array>

#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif

#include "platform/key_codes.hpp"
#include "platform/keys.hpp"

namespace zok {

namespace {

uint16_t function_key(int n) { return static_cast<uint16_t>(key::kF1 + ((n - 1) << 8)); }

// The letter key's scan code, for Ctrl and Alt with a Latin letter.
std::optional<uint8_t> letter_scan(char32_t ch) {
  if (ch >= U'A' && ch <= U'Z') ch += U'a' - U'A';
  if (ch < U'a' || ch > U'z') return std::nullopt;
  std::optional<uint16_t> code = key_for_char(ch);
  if (!code) return std::nullopt;
  return key::scan_of(*code);
}

// The numbers of a CSI sequence's parameters ("1;5" gives 1 and 5); the first is 0
// when there is none.
std::array<int, 2> csi_params(std::u32string_view params) {
  std::array<int, 2> out{0, 0};
  size_t index = 0;
  for (char32_t c : params) {
    if (c == U';') {
      if (++index >= out.size()) break;
    } else if (c >= U'0' && c <= U'9') {
      out[index] = out[index] * 10 + static_cast<int>(c - U'0');
      if (out[index] > 9999) out[index] = 9999;
    }
  }
  return out;
}

// The key of a final letter shared by CSI and SS3 sequences (ESC [ A, ESC O A).
std::optional<uint16_t> final_letter_key(char32_t final) {
  switch (final) {
    case U'A': return key::kUp;
    case U'B': return key::kDown;
    case U'C': return key::kRight;
    case U'D': return key::kLeft;
    case U'H': return key::kHome;
    case U'F': return key::kEnd;
    case U'P': return function_key(1);
    case U'Q': return function_key(2);
    case U'R': return function_key(3);
    case U'S': return function_key(4);
    default: return std::nullopt;
  }
}

// ESC [ n ~ as the VT220 and xterm number their editing and function keys.
std::optional<uint16_t> tilde_key(int n) {
  switch (n) {
    case 1: case 7: return key::kHome;
    case 2: return key::kInsert;
    case 3: return key::kDelete;
    case 4: case 8: return key::kEnd;
    case 5: return key::kPgUp;
    case 6: return key::kPgDn;
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 10);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 11);
    case 23: return kF11Code;
    case 24: return kF12Code;
    default: return std::nullopt;
  }
}

// Esc followed by one character: Alt with a Latin letter gives the letter key's scan
// code alone; anything else is the Esc key, and the character a key of its own.
EscapeResult decode_alt(char32_t ch) {
  EscapeResult r;
  r.status = EscapeResult::Done;
  if (std::optional<uint8_t> scan = letter_scan(ch)) {
    r.consumed = 1;
    r.key = static_cast<uint16_t>(*scan << 8);
    return r;
  }
  r.key = key::kEsc;
  return r;
}

// A sequence that begins after an Esc; NeedMore while it is not complete.
EscapeResult decode_sequence(std::u32string_view after) {
  EscapeResult r;
  r.status = EscapeResult::Done;
  char32_t lead = after[0];

  if (lead == U'[') {
    // The Linux console's F1-F5: ESC [ [ A..E.
    if (after.size() >= 2 && after[1] == U'[') {
      if (after.size() < 3) {
        r.status = EscapeResult::NeedMore;
        return r;
      }
      r.consumed = 3;
      if (after[2] >= U'A' && after[2] <= U'E') r.key = function_key(static_cast<int>(after[2] - U'A') + 1);
      return r;
    }
    // CSI: parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte.
    size_t i = 1;
    while (i < after.size() && after[i] >= 0x20 && after[i] <= 0x3F) ++i;
    if (i == after.size()) {
      r.status = EscapeResult::NeedMore;
      return r;
    }
    char32_t final = after[i];
    if (final < 0x40 || final > 0x7E) {
      // Not a sequence after all: what was read is dropped, the odd character stays.
      r.consumed = i;
      return r;
    }
    r.consumed = i + 1;
    std::u32string_view params = after.substr(1, i - 1);
    if (final == U'~') {
      r.key = tilde_key(csi_params(params)[0]);
    } else if (final == U'Z') {
      r.key = kShiftTabCode;
    } else {
      r.key = final_letter_key(final);
    }
    return r;
  }

  if (lead == U'O') {
    // SS3, perhaps with a modifier digit (ESC O 5 P).
    size_t i = 1;
    while (i < after.size() && after[i] >= U'0' && after[i] <= U'9') ++i;
    if (i == after.size()) {
      r.status = EscapeResult::NeedMore;
      return r;
    }
    r.consumed = i + 1;
    if (after[i] == U'M') {
      r.key = key::kEnter;  // the keypad's Enter in application mode
    } else {
      r.key = final_letter_key(after[i]);
    }
    return r;
  }

  return decode_alt(lead);
}

}  // namespace

std::optional<uint16_t> bios_key_for_curses(int key_code) {
  if (key_code >= KEY_F(1) && key_code <= KEY_F(10)) return function_key(key_code - KEY_F0);
  if (key_code == KEY_F(11)) return kF11Code;
  if (key_code == KEY_F(12)) return kF12Code;
  // Terminals that have no shifted function keys of their own number Shift+F1 as F13.
  if (key_code >= KEY_F(13) && key_code <= KEY_F(22)) {
    return static_cast<uint16_t>(kShiftF1Code + ((key_code - KEY_F(13)) << 8));
  }
  switch (key_code) {
    case KEY_UP: case KEY_SR: return key::kUp;
    case KEY_DOWN: case KEY_SF: return key::kDown;
    case KEY_LEFT: case KEY_SLEFT: return key::kLeft;
    case KEY_RIGHT: case KEY_SRIGHT: return key::kRight;
    case KEY_HOME: case KEY_SHOME: case KEY_A1: return key::kHome;
    case KEY_END: case KEY_SEND: case KEY_C1: return key::kEnd;
    case KEY_PPAGE: case KEY_SPREVIOUS: case KEY_A3: return key::kPgUp;
    case KEY_NPAGE: case KEY_SNEXT: case KEY_C3: return key::kPgDn;
    case KEY_IC: case KEY_SIC: return key::kInsert;
    case KEY_DC: case KEY_SDC: return key::kDelete;
    case KEY_ENTER: return key::kEnter;
    case KEY_BACKSPACE: return key::kBackspace;
    case KEY_BTAB: return kShiftTabCode;
    default: return std::nullopt;
  }
}

std::optional<uint16_t> bios_key_for_key_name(std::string_view name) {
  size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  if (end == name.size() || end == 0) return std::nullopt;  // the modifier number
  std::string_view base = name.substr(0, end);
  struct Named {
    std::string_view base;
    uint16_t code;
  };
  static constexpr Named kModified[] = {
      {"kUP", key::kUp},     {"kDN", key::kDown},  {"kLFT", key::kLeft}, {"kRIT", key::kRight},
      {"kHOM", key::kHome},  {"kEND", key::kEnd},  {"kPRV", key::kPgUp}, {"kNXT", key::kPgDn},
      {"kIC", key::kInsert}, {"kDC", key::kDelete},
  };
  for (const Named& n : kModified) {
    if (n.base == base) return n.code;
  }
  return std::nullopt;
}

std::optional<uint16_t> bios_key_for_char(char32_t ch) {
  switch (ch) {
    case U'\r': case U'\n': return key::kEnter;
    case U'\t': return key::kTab;
    case 0x08: case 0x7F: return key::kBackspace;
    case 0x1B: return key::kEsc;
    default: break;
  }
  if (ch >= 1 && ch <= 26) {
    std::optional<uint8_t> scan = letter_scan(U'a' + ch - 1);
    if (!scan) return std::nullopt;
    return static_cast<uint16_t>((*scan << 8) | ch);
  }
  if (ch < 0x20) return std::nullopt;
  return key_for_char(ch);
}

EscapeResult decode_escape(std::u32string_view after, bool more_may_come) {
  EscapeResult r;
  if (after.empty()) {
    if (!more_may_come) {
      r.status = EscapeResult::Done;
      r.key = key::kEsc;
    }
    return r;
  }
  r = decode_sequence(after);
  if (r.status == EscapeResult::Done || more_may_come) return r;
  r.status = EscapeResult::Done;
  if (after.size() == 1) return decode_alt(after[0]);
  r.consumed = after.size();  // a sequence cut short: nothing of it is a key
  r.key = std::nullopt;
  return r;
}

}  // namespace zok
