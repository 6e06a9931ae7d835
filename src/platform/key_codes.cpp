/*
 * Maps characters and key names to BIOS key codes and back. key_for_char looks printable ASCII up
 * in the US key table and everything else in the Russian rows, taking its low byte from the CP866
 * converter. script_item_for turns a code into key-script text by trying, in order, the named
 * keys, a single character that maps back to exactly the same code, and a hex fallback, so that
 * reading any item back gives the code it came from.
 */
#include "platform/key_codes.hpp"

#include <array>
#include <cstdio>

#include "platform/cp866.hpp"
#include "platform/keys.hpp"

namespace zok {

namespace {

struct NamedKey {
  std::string_view name;
  uint16_t code;
};

// F2..F9 have no constants in keys.hpp, so their codes are written out here; key_names relies on
// F1 and F10 standing at the two ends of this run.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", key::kEnter},   {"Esc", key::kEsc},       {"Tab", key::kTab},
    {"Backspace", key::kBackspace}, {"Space", key::kSpace}, {"Up", key::kUp},
    {"Down", key::kDown},     {"Left", key::kLeft},     {"Right", key::kRight},
    {"Home", key::kHome},     {"End", key::kEnd},       {"PgUp", key::kPgUp},
    {"PgDn", key::kPgDn},     {"Insert", key::kInsert}, {"Delete", key::kDelete},
    {"F1", 0x3B00},           {"F2", 0x3C00},           {"F3", 0x3D00},
    {"F4", 0x3E00},           {"F5", 0x3F00},           {"F6", 0x4000},
    {"F7", 0x4100},           {"F8", 0x4200},           {"F9", 0x4300},
    {"F10", key::kF10},
};

// The keys of the US layout that type a character: scan code, unshifted and shifted.
struct UsKey {
  uint8_t scan;
  char plain;
  char shifted;
};

// An entry with no shifted character (tab, space) holds 0 there; key_for_char skips that 0 so it
// can never match.
constexpr UsKey kUsKeys[] = {
    {0x29, '`', '~'},  {0x02, '1', '!'},  {0x03, '2', '@'},  {0x04, '3', '#'},
    {0x05, '4', '$'},  {0x06, '5', '%'},  {0x07, '6', '^'},  {0x08, '7', '&'},
    {0x09, '8', '*'},  {0x0A, '9', '('},  {0x0B, '0', ')'},  {0x0C, '-', '_'},
    {0x0D, '=', '+'},  {0x0F, '\t', 0},   {0x10, 'q', 'Q'},  {0x11, 'w', 'W'},
    {0x12, 'e', 'E'},  {0x13, 'r', 'R'},  {0x14, 't', 'T'},  {0x15, 'y', 'Y'},
    {0x16, 'u', 'U'},  {0x17, 'i', 'I'},  {0x18, 'o', 'O'},  {0x19, 'p', 'P'},
    {0x1A, '[', '{'},  {0x1B, ']', '}'},  {0x1E, 'a', 'A'},  {0x1F, 's', 'S'},
    {0x20, 'd', 'D'},  {0x21, 'f', 'F'},  {0x22, 'g', 'G'},  {0x23, 'h', 'H'},
    {0x24, 'j', 'J'},  {0x25, 'k', 'K'},  {0x26, 'l', 'L'},  {0x27, ';', ':'},
    {0x28, '\'', '"'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'},  {0x2D, 'x', 'X'},
    {0x2E, 'c', 'C'},  {0x2F, 'v', 'V'},  {0x30, 'b', 'B'},  {0x31, 'n', 'N'},
    {0x32, 'm', 'M'},  {0x33, ',', '<'},  {0x34, '.', '>'},  {0x35, '/', '?'},
    {0x39, ' ', 0},
};

// The Russian layout: the letters of each key row from its first letter key on,
// lower and upper case in step, one letter per key.
struct RussianRow {
  uint8_t first_scan;
  std::u32string_view lower;
  std::u32string_view upper;
};

constexpr RussianRow kRussianRows[] = {
    {0x10, U"йцукенгшщзхъ", U"ЙЦУКЕНГШЩЗХЪ"},
    {0x1E, U"фывапролджэ", U"ФЫВАПРОЛДЖЭ"},
    {0x2C, U"ячсмитьбю", U"ЯЧСМИТЬБЮ"},
    {0x29, U"ё", U"Ё"},
};

// A letter's scan code is its row's first scan plus its index in the row: г is index 6 of the row
// starting at 0x10, which gives 0x16.
std::optional<uint8_t> russian_scan(char32_t ch) {
  // № is not in any row; it sits on the 3 key.
  if (ch == U'№') return 0x04;
  for (const RussianRow& row : kRussianRows) {
    for (size_t i = 0; i < row.lower.size(); ++i) {
      if (row.lower[i] == ch || row.upper[i] == ch) return static_cast<uint8_t>(row.first_scan + i);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint16_t> key_for_char(char32_t ch) {
  if (ch < 0x80) {
    // A NUL is typed by no key, and a low byte of 0 means a key that has no character.
    if (ch == 0) return std::nullopt;
    for (const UsKey& k : kUsKeys) {
      if (static_cast<char32_t>(k.plain) == ch || (k.shifted && static_cast<char32_t>(k.shifted) == ch)) {
        // Below 0x80 the character is its own CP866 byte, so it goes straight into the low byte: u
        // on scan 0x16 gives 0x1675.
        return static_cast<uint16_t>(k.scan << 8 | ch);
      }
    }
    return std::nullopt;
  }
  // Outside ASCII, a character needs both a key on the Russian layout and a CP866 byte. Lacking
  // either one, as with letters of other alphabets or box drawing, it gets nullopt.
  std::optional<uint8_t> scan = russian_scan(ch);
  if (!scan) return std::nullopt;
  std::optional<uint8_t> byte = unicode_to_cp866(ch);
  if (!byte) return std::nullopt;
  return static_cast<uint16_t>(*scan << 8 | *byte);
}

std::optional<uint16_t> key_for_name(std::string_view name) {
  // Case folding covers only A..Z, so a name containing non-ASCII letters never matches.
  auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
      if (x != y) return false;
    }
    return true;
  };
  for (const NamedKey& k : kNamedKeys) {
    if (same(k.name, name)) return k.code;
  }
  return std::nullopt;
}

std::string key_names() {
  std::string names;
  for (const NamedKey& k : kNamedKeys) {
    // F2..F9 are left out, and F10 is joined to F1 with "..", which gives "... Delete F1..F10".
    if (k.name.size() > 1 && k.name[0] == 'F' && k.name != "F1" && k.name != "F10") continue;
    if (!names.empty()) names += k.name == "F10" ? ".." : " ";
    names += k.name;
  }
  return names;
}

std::string script_item_for(uint16_t code) {
  // Names are tried first, so 0x3920 becomes "Space" and 0x0F09 becomes "Tab", never a blank or a
  // tab character.
  for (const NamedKey& k : kNamedKeys) {
    if (k.code == code) return std::string(k.name);
  }
  uint8_t byte = key::char_of(code);
  if (byte != 0) {
    char32_t ch = cp866_to_unicode(byte);
    // A blank or a tab would vanish from the line, and `#` would start a comment.
    if (ch != U' ' && ch != U'\t' && ch != U'#' && key_for_char(ch) == code) {
      std::string item;
      append_utf8(item, ch);
      return item;
    }
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "key 0x%04X", static_cast<unsigned>(code));
  return buf;
}

}  // namespace zok
