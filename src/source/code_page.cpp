#include "source/code_page.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cp866.hpp"

namespace zok {

// Windows-1251 to CP866. ASCII maps to itself; every character the two code pages
// share maps to its CP866 code; the characters CP866 lacks get a look-alike (a low
// line, quotes, a dash, a box-drawing line). Kept in step with kDosToWin: a shared
// character maps back to where it came from.
const std::array<uint8_t, 256> kWinToDos = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  // 00
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,  // 10
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,  // 20
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,  // 30
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,  // 40
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,  // 50
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,  // 60
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,  // 70
    0x5F, 0x5F, 0x27, 0x5F, 0x22, 0x3A, 0xC5, 0xD8, 0x5F, 0x25, 0x5F, 0x3C, 0x5F, 0x5F, 0x5F, 0x5F,  // 80
    0x5F, 0x27, 0x27, 0x22, 0x22, 0x07, 0x2D, 0x2D, 0x5F, 0x54, 0x5F, 0x3E, 0x5F, 0x5F, 0x5F, 0x5F,  // 90
    0xFF, 0xF6, 0xF7, 0x5F, 0xFD, 0x5F, 0xB3, 0x15, 0xF0, 0x63, 0xF2, 0x3C, 0xBF, 0x2D, 0x52, 0xF4,  // A0
    0xF8, 0x2B, 0x5F, 0x5F, 0x5F, 0xE7, 0x14, 0xFA, 0xF1, 0xFC, 0xF3, 0x3E, 0x5F, 0x5F, 0x5F, 0xF5,  // B0
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,  // C0
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,  // D0
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,  // E0
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,  // F0
};

// CP866 to Windows-1251. ASCII maps to itself except the three PC glyphs 0F, 14 and
// 15 (sun, pilcrow, section); the pseudo-graphics get a dash, a bar, a plus, a corner
// letter and so on. Kept in step with kWinToDos.
const std::array<uint8_t, 256> kDosToWin = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xA4,  // 00
    0x10, 0x11, 0x12, 0x13, 0xB6, 0xA7, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,  // 10
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,  // 20
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,  // 30
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,  // 40
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,  // 50
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,  // 60
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,  // 70
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,  // 80
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,  // 90
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,  // A0
    0x2D, 0x2D, 0x2D, 0xA6, 0x2B, 0xA6, 0xA6, 0xAC, 0xAC, 0xA6, 0xA6, 0xAC, 0x2D, 0x2D, 0x2D, 0xAC,  // B0
    0x4C, 0x2B, 0x54, 0x2B, 0x2D, 0x2B, 0xA6, 0xA6, 0x4C, 0xE3, 0xA6, 0x54, 0xA6, 0x3D, 0x2B, 0xA6,  // C0
    0xA6, 0x54, 0x54, 0x4C, 0x4C, 0x2D, 0xE3, 0x2B, 0x2B, 0x2D, 0x2D, 0x2D, 0x2D, 0xA6, 0xA6, 0x2D,  // D0
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,  // E0
    0xA8, 0xB8, 0xAA, 0xBA, 0xAF, 0xBF, 0xA1, 0xA2, 0xB0, 0x95, 0xB7, 0x76, 0xB9, 0xA4, 0xA6, 0xA0,  // F0
};

// The standard Windows-1251 table above 7F. Kept in step with kWinToDos and kDosToWin.
const std::array<char32_t, 128> kWin1251High = [] {
  std::array<char32_t, 128> t = {
      0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
      0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
      0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
      0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
      0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
      0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
      0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
      0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
  };
  for (int b = 0xC0; b <= 0xFF; ++b) t[b - 0x80] = static_cast<char32_t>(0x0410 + (b - 0xC0));
  return t;
}();

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The PC glyphs of •, ¶ and § that quest texts hold for those characters (Windows-1251
// 95, B6 and A7 become them, and so do the characters in a UTF-8 file).
constexpr uint8_t kBulletGlyph = 0x07;
constexpr uint8_t kPilcrowGlyph = 0x14;
constexpr uint8_t kSectionGlyph = 0x15;

// Characters to bytes of one code page's upper half, sorted for a binary search.
using ReverseTable = std::array<std::pair<char32_t, uint8_t>, 128>;

ReverseTable make_reverse(char32_t (*char_of)(uint8_t)) {
  ReverseTable t{};
  for (int b = 0x80; b <= 0xFF; ++b) {
    t[b - 0x80] = {char_of(static_cast<uint8_t>(b)), static_cast<uint8_t>(b)};
  }
  std::sort(t.begin(), t.end());
  return t;
}

std::optional<uint8_t> find_reverse(const ReverseTable& t, char32_t ch) {
  auto it = std::lower_bound(t.begin(), t.end(), std::make_pair(ch, uint8_t{0}));
  if (it == t.end() || it->first != ch) return std::nullopt;
  return it->second;
}

const ReverseTable& cp866_reverse() {
  static const ReverseTable t = make_reverse(cp866_to_unicode);
  return t;
}

const ReverseTable& win1251_reverse() {
  static const ReverseTable t = make_reverse([](uint8_t b) { return kWin1251High[b - 0x80]; });
  return t;
}

// One well-formed UTF-8 character of two bytes or more at p (n bytes available);
// its length goes to *length. nullopt when the bytes there are not one (decode_utf8
// says which are: overlong forms, surrogates and values above U+10FFFF are not), and
// *length is left as it was.
std::optional<char32_t> decode_multibyte(const unsigned char* p, size_t n, size_t* length) {
  size_t pos = 0;
  std::optional<char32_t> ch = decode_utf8(std::string_view(reinterpret_cast<const char*>(p), n), pos);
  if (ch) *length = pos;
  return ch;
}

void map_bytes(char* bytes, size_t length, const std::array<uint8_t, 256>& table) {
  auto* p = reinterpret_cast<unsigned char*>(bytes);
  for (size_t i = 0; i < length; ++i) p[i] = table[p[i]];
}

// kWinToDos over a whole text. Russian text is mostly ASCII and the letters А..я
// (C0..FF), which move in two runs: А..п (C0..EF) down by 40h, р..я (F0..FF) down by
// 10h. Blocks of sixteen bytes holding nothing else are converted arithmetically, the
// others through the table.
void win_to_dos(char* bytes, size_t length) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i below_c0 = _mm_set1_epi8(static_cast<char>(0xC0));  // compared as signed
  const __m128i above_ef = _mm_set1_epi8(static_cast<char>(0xEF));
  for (; i + 16 <= length; i += 16) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    if (_mm_movemask_epi8(_mm_cmplt_epi8(b, below_c0)) != 0) {  // some byte in 80..BF
      map_bytes(bytes + i, 16, kWinToDos);
      continue;
    }
    __m128i letter = _mm_cmplt_epi8(b, _mm_setzero_si128());  // C0..FF
    __m128i from_f0 = _mm_and_si128(letter, _mm_cmpgt_epi8(b, above_ef));  // F0..FF
    __m128i down = _mm_sub_epi8(_mm_and_si128(letter, _mm_set1_epi8(0x40)),
                                _mm_and_si128(from_f0, _mm_set1_epi8(0x30)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), _mm_sub_epi8(b, down));
  }
#endif
  map_bytes(bytes + i, length - i, kWinToDos);
}

}  // namespace

void convert_text(char* bytes, size_t length, ConvertMode mode, Charset charset) {
  // UTF-8 is no one-byte set: file_text_to_cp866 and cp866_to_file_text convert it.
  switch (mode) {
    case ConvertMode::FromFile:
      if (charset == Charset::Windows1251) win_to_dos(bytes, length);
      break;
    case ConvertMode::ToFile:
      if (charset == Charset::Windows1251) map_bytes(bytes, length, kDosToWin);
      break;
    case ConvertMode::FileName:
      map_bytes(bytes, length, kDosToWin);
      break;
  }
}

namespace {

// The position of the first byte from `i` on that is not ASCII, or `n`: eight bytes at
// a time while they are all ASCII.
size_t next_high_byte(const unsigned char* p, size_t i, size_t n) {
  while (i + 8 <= n) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (word & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

}  // namespace

bool looks_like_utf8(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) return true;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  bool multibyte = false;
  size_t i = 0;
  while (i < n) {
    i = next_high_byte(p, i, n);
    if (i >= n) break;
    size_t length = 0;
    if (!decode_multibyte(p + i, n - i, &length)) return false;
    multibyte = true;
    i += length;
  }
  return multibyte;
}

uint32_t stray_byte_line(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t well_formed = 0;
  size_t stray = 0;
  size_t first = 0;
  size_t i = 0;
  while (i < n) {
    i = next_high_byte(p, i, n);
    if (i >= n) break;
    size_t length = 0;
    if (decode_multibyte(p + i, n - i, &length)) {
      ++well_formed;
      i += length;
      continue;
    }
    if (stray == 0) first = i;
    if (++stray > kMaxStrayBytes) return 0;
    ++i;
  }
  if (stray == 0 || well_formed <= stray) return 0;
  uint32_t line = 1;
  for (size_t k = 0; k < first; ++k) {
    if (p[k] == '\n' || (p[k] == '\r' && p[k + 1] != '\n')) ++line;
  }
  return line;
}

Charset file_charset(std::string_view bytes, std::optional<Charset> forced) {
  if (forced) return *forced;
  return looks_like_utf8(bytes) ? Charset::Utf8 : Charset::Windows1251;
}

uint8_t cp866_for_char(char32_t ch, bool* substituted) {
  if (ch < 0x80) return static_cast<uint8_t>(ch);
  // А..п and р..я, the usual case.
  if (ch >= 0x0410 && ch <= 0x043F) return static_cast<uint8_t>(0x80 + (ch - 0x0410));
  if (ch >= 0x0440 && ch <= 0x044F) return static_cast<uint8_t>(0xE0 + (ch - 0x0440));
  if (auto b = find_reverse(cp866_reverse(), ch)) return *b;
  if (auto w = find_reverse(win1251_reverse(), ch)) {
    const uint8_t b = kWinToDos[*w];
    // ¶, § and the bullet become the PC glyphs below 0x20 that show them as they are:
    // nothing is lost.
    if (substituted && cp866_to_unicode(b) != ch) *substituted = true;
    return b;
  }
  if (substituted) *substituted = true;
  return '_';
}

namespace {

// Rewrites UTF-8 text in place, one byte per character, dropping a byte order mark:
// ASCII stays, every other character (nullopt for bytes that are no UTF-8) becomes
// the byte that to_byte gives, which sets its flag when it had to substitute one.
// Returns the line of the first substitution (1-based), or 0.
template <class ToByte>
uint32_t recode_utf8(std::string& bytes, const ToByte& to_byte) {
  auto* p = reinterpret_cast<unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = std::string_view(bytes).starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  size_t w = 0;
  uint32_t line = 1;
  uint32_t first_substituted = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      if (b == '\n') ++line;
      p[w++] = b;
      ++i;
      continue;
    }
    size_t length = 1;
    bool substituted = false;
    p[w++] = to_byte(decode_multibyte(p + i, n - i, &length), substituted);
    if (substituted && first_substituted == 0) first_substituted = line;
    i += length;
  }
  bytes.resize(w);
  return first_substituted;
}

}  // namespace

uint32_t file_text_to_cp866(std::string& bytes, Charset charset) {
  if (charset != Charset::Utf8) {
    convert_text(bytes.data(), bytes.size(), ConvertMode::FromFile, charset);
    return 0;
  }
  return recode_utf8(bytes, [](std::optional<char32_t> ch, bool& substituted) {
    if (!ch) {
      substituted = true;
      return uint8_t{'_'};
    }
    return static_cast<uint8_t>(cp866_for_char(*ch, &substituted));
  });
}

std::vector<LackingCharacter> lacking_characters(std::string_view bytes, Charset charset) {
  std::vector<LackingCharacter> found;
  if (charset == Charset::Cp866) return found;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  const bool utf8 = charset == Charset::Utf8;
  size_t i = utf8 && bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  uint32_t line = 1;
  size_t column = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++column;
      if (b == '\n') {
        ++line;
        column = 0;
      }
      ++i;
      continue;
    }
    size_t length = 1;
    std::optional<char32_t> ch;
    if (utf8) {
      ch = decode_multibyte(p + i, n - i, &length);
    } else if (kWin1251High[b - 0x80] != 0) {
      ch = kWin1251High[b - 0x80];
    }
    bool substituted = !ch;
    const uint8_t replacement = ch ? cp866_for_char(*ch, &substituted) : '_';
    if (substituted) found.push_back({line, column, ch.value_or(0), b, utf8 && !ch, replacement});
    ++column;
    i += length;
  }
  return found;
}

std::string cp866_to_file_text(std::string_view cp866, Charset charset) {
  if (charset != Charset::Utf8) {
    std::string out(cp866);
    convert_text(out.data(), out.size(), ConvertMode::ToFile, charset);
    return out;
  }
  std::string out;
  out.reserve(cp866.size() * 2);
  for (char c : cp866) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x80 || b == kBulletGlyph || b == kPilcrowGlyph || b == kSectionGlyph) {
      append_utf8(out, cp866_to_unicode(b));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

uint32_t utf8_to_1251(std::string& bytes) {
  return recode_utf8(bytes, [](std::optional<char32_t> ch, bool& substituted) {
    std::optional<uint8_t> out;
    if (ch && *ch >= 0x0410 && *ch <= 0x044F) {
      out = static_cast<uint8_t>(0xC0 + (*ch - 0x0410));
    } else if (ch) {
      out = find_reverse(win1251_reverse(), *ch);
    }
    if (out) return *out;
    substituted = true;
    std::optional<uint8_t> dos = ch ? find_reverse(cp866_reverse(), *ch) : std::nullopt;
    return dos ? kDosToWin[*dos] : uint8_t{'_'};
  });
}

}  // namespace zok
