/*
 * Converts between CP866 bytes and Unicode code points, and between UTF-8 and CP866 text. Two
 * fixed tables give the characters of bytes 0x00-0x1F and 0x80-0xFF; a map built once from them
 * turns characters back into bytes. append_utf8 and decode_utf8 are the UTF-8 side, and the
 * whole-text functions chain a byte or character conversion with one of them.
 */
#include "platform/cp866.hpp"

#include <array>
#include <unordered_map>

namespace zok {

namespace {

// Bytes 0x00-0x1F as the PC shows them (0x00 as a blank), then 0x80-0xFF.
constexpr char32_t kLow[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};

// Indexed by byte - 0x80: byte 0x85 reads kHigh[5].
constexpr char32_t kHigh[128] = {
    U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З', U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О', U'П',
    U'Р', U'С', U'Т', U'У', U'Ф', U'Х', U'Ц', U'Ч', U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я',
    U'а', U'б', U'в', U'г', U'д', U'е', U'ж', U'з', U'и', U'й', U'к', U'л', U'м', U'н', U'о', U'п',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'р', U'с', U'т', U'у', U'ф', U'х', U'ц', U'ч', U'ш', U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я',
    U'Ё', U'ё', U'Є', U'є', U'Ї', U'ї', U'Ў', U'ў', U'°', U'∙', U'·', U'√', U'№', U'¤', U'■', U'\u00A0'};

// Built on its first use and kept for the program's life; the upper half goes in first, and since
// emplace keeps the first value stored, a character found in both tables would map to its
// upper-half byte.
const std::unordered_map<char32_t, uint8_t>& reverse_table() {
  static const std::unordered_map<char32_t, uint8_t> table = [] {
    std::unordered_map<char32_t, uint8_t> t;
    for (int b = 0; b < 128; ++b) t.emplace(kHigh[b], static_cast<uint8_t>(0x80 + b));
    // Starts at 1: the blank shown for 0x00 must not map back to byte 0, and characters below 0x80
    // never reach this map anyway.
    for (int b = 1; b < 32; ++b) t.emplace(kLow[b], static_cast<uint8_t>(b));
    t.emplace(U'⌂', 0x7F);
    return t;
  }();
  return table;
}

}  // namespace

char32_t cp866_to_unicode(uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte == 0x7F) return U'⌂';
  if (byte < 0x80) return byte;
  return kHigh[byte - 0x80];
}

std::optional<uint8_t> unicode_to_cp866(char32_t ch) {
  // Characters below 0x80 return as themselves, so a control character such as U+0001 gives byte
  // 0x01, and so does its PC glyph through the map.
  if (ch < 0x80) return static_cast<uint8_t>(ch);
  const auto& t = reverse_table();
  auto it = t.find(ch);
  if (it == t.end()) return std::nullopt;
  return it->second;
}

// Example: U+0410 is below 0x800 and takes two bytes, 0xC0 | (0x410 >> 6) = 0xD0 and 0x80 | (0x410
// & 0x3F) = 0x90.
void append_utf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

std::optional<char32_t> decode_utf8(std::string_view s, size_t& pos) {
  // Needs pos < s.size(); the callers' loops keep to it.
  const auto b0 = static_cast<uint8_t>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  // The lead byte gives the length and the range its second byte must lie in, so
  // that overlong forms, surrogates and values above U+10FFFF are refused: C0, C1
  // and F5..FF lead nothing, E0 needs A0..BF, ED 80..9F, F0 90..BF, F4 80..8F.
  size_t len = 0;
  char32_t ch = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    ch = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    ch = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    ch = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  }
  // len stays 0 for a byte that leads nothing (0x80-0xC1, 0xF5-0xFF); pos moves one byte so the
  // next call starts on the following byte.
  if (len == 0 || s.size() - pos < len) {
    ++pos;
    return std::nullopt;
  }
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<uint8_t>(s[pos + i]);
    // Only the second byte has the narrowed range: E0 9F 80 is refused because 9F is below A0,
    // which would spell a character that needs fewer bytes.
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) {
      ++pos;
      return std::nullopt;
    }
    // Each continuation byte adds six bits: D0 90 gives (0x10 << 6) | 0x10 = 0x410.
    ch = (ch << 6) | (b & 0x3F);
  }
  pos += len;
  return ch;
}

std::string cp866_to_utf8(std::string_view cp866) {
  std::string out;
  // Cyrillic letters take two UTF-8 bytes, but box and symbol glyphs take three, so this is only a
  // first size.
  out.reserve(cp866.size() * 2);
  for (char c : cp866) append_utf8(out, cp866_to_unicode(static_cast<uint8_t>(c)));
  return out;
}

std::string utf8_to_cp866(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    auto ch = decode_utf8(utf8, pos);
    auto b = ch ? unicode_to_cp866(*ch) : std::nullopt;
    // Malformed input gives one '?' per refused byte, since decode_utf8 moves only one byte past
    // it.
    out.push_back(b ? static_cast<char>(*b) : '?');
  }
  return out;
}

}  // namespace zok
