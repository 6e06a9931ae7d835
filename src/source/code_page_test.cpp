#include "source/code_page.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/cp866.hpp"
#include "source/qs1.hpp"

namespace zok {
namespace {

struct Substitute {
  std::vector<uint8_t> from;
  uint8_t to;
};

// The look-alikes for the characters that one code page has and the other lacks.
TEST(CodePageTest, WinToDosSubstitutes) {
  const std::vector<Substitute> table = {
      {{0x80, 0x81, 0x83, 0x88, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x98, 0x9A,
        0x9C, 0x9D, 0x9E, 0x9F, 0xA3, 0xA5, 0xB2, 0xB3, 0xB4, 0xBC, 0xBD, 0xBE},
       0x5F},
      {{0x82, 0x91, 0x92}, 0x27},
      {{0x84, 0x93, 0x94}, 0x22},
      {{0x85}, 0x3A},
      {{0x86}, 0xC5},
      {{0x87}, 0xD8},
      {{0x89}, 0x25},
      {{0x8B, 0xAB}, 0x3C},
      {{0x9B, 0xBB}, 0x3E},
      {{0x95}, 0x07},
      {{0x96, 0x97, 0xAD}, 0x2D},
      {{0x99}, 0x54},
      {{0xA6}, 0xB3},
      {{0xA7}, 0x15},
      {{0xA9}, 0x63},
      {{0xAC}, 0xBF},
      {{0xAE}, 0x52},
      {{0xB1}, 0x2B},
      {{0xB5}, 0xE7},
      {{0xB6}, 0x14},
  };
  for (const auto& row : table) {
    for (uint8_t b : row.from) {
      SCOPED_TRACE(b);
      EXPECT_EQ(kWinToDos[b], row.to);
    }
  }
}

TEST(CodePageTest, DosToWinSubstitutes) {
  const std::vector<Substitute> table = {
      {{0x0F}, 0xA4},
      {{0x14}, 0xB6},
      {{0x15}, 0xA7},
      {{0xB0, 0xB1, 0xB2, 0xBC, 0xBD, 0xBE, 0xC4, 0xD5, 0xD9, 0xDA, 0xDB, 0xDC, 0xDF}, 0x2D},
      {{0xB3, 0xB5, 0xB6, 0xB9, 0xBA, 0xC6, 0xC7, 0xCA, 0xCC, 0xCF, 0xD0, 0xDD, 0xDE, 0xFE}, 0xA6},
      {{0xB4, 0xC1, 0xC3, 0xC5, 0xCE, 0xD7, 0xD8}, 0x2B},
      {{0xB7, 0xB8, 0xBB, 0xBF}, 0xAC},
      {{0xC0, 0xC8, 0xD3, 0xD4}, 0x4C},
      {{0xC2, 0xCB, 0xD1, 0xD2}, 0x54},
      {{0xC9, 0xD6}, 0xE3},
      {{0xCD}, 0x3D},
      {{0xF9}, 0x95},
      {{0xFB}, 0x76},
  };
  for (const auto& row : table) {
    for (uint8_t b : row.from) {
      SCOPED_TRACE(b);
      EXPECT_EQ(kDosToWin[b], row.to);
    }
  }
}

// The characters both code pages have: checked against the CP866 character table of
// the screen, independently of the conversion tables.
TEST(CodePageTest, SharedCharactersMapToTheirCodes) {
  // Windows-1251 А..я are C0..FF in alphabetical order.
  for (int w = 0xC0; w <= 0xFF; ++w) {
    SCOPED_TRACE(w);
    EXPECT_EQ(cp866_to_unicode(kWinToDos[w]), static_cast<char32_t>(0x0410 + (w - 0xC0)));
  }
  const std::vector<std::pair<uint8_t, char32_t>> others = {
      {0xA8, U'Ё'}, {0xB8, U'ё'}, {0xAA, U'Є'},      {0xBA, U'є'}, {0xAF, U'Ї'},
      {0xBF, U'ї'}, {0xA1, U'Ў'}, {0xA2, U'ў'},      {0xB0, U'°'}, {0xB7, U'·'},
      {0xB9, U'№'}, {0xA4, U'¤'}, {0xA0, U'\u00A0'},
  };
  for (auto [w, ch] : others) {
    SCOPED_TRACE(w);
    EXPECT_EQ(cp866_to_unicode(kWinToDos[w]), ch);
  }
  // Every 1251 byte that is not replaced by a look-alike comes back unchanged.
  std::set<uint8_t> substituted = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A,
                                   0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95,
                                   0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0xA3,
                                   0xA5, 0xA6, 0xA7, 0xA9, 0xAB, 0xAC, 0xAD, 0xAE, 0xB1, 0xB2, 0xB3,
                                   0xB4, 0xB5, 0xB6, 0xBB, 0xBC, 0xBD, 0xBE};
  for (int w = 0; w < 256; ++w) {
    // 0F, 14 and 15 are control bytes in 1251 but PC glyphs in CP866.
    if (substituted.count(static_cast<uint8_t>(w)) || w == 0x0F || w == 0x14 || w == 0x15) {
      continue;
    }
    SCOPED_TRACE(w);
    EXPECT_EQ(kDosToWin[kWinToDos[w]], w);
  }
  // ASCII is itself, except the three PC glyphs on the way back.
  for (int b = 0; b < 0x80; ++b) {
    EXPECT_EQ(kWinToDos[b], b);
    if (b != 0x0F && b != 0x14 && b != 0x15) {
      EXPECT_EQ(kDosToWin[b], b);
    }
  }
}

TEST(CodePageTest, ConvertModesFollowTheOptions) {
  struct Case {
    const char* what;
    ConvertMode mode;
    bool cp866;
    std::string in;
    std::string out;
  };
  // й is E9 in 1251 and A9 in CP866; the em dash 97 becomes "-".
  const std::vector<Case> cases = {
      {"from 1251", ConvertMode::FromFile, false, "\xE9\x97x", "\xA9-x"},
      {"option a keeps the bytes", ConvertMode::FromFile, true, "\xE9\x97x", "\xE9\x97x"},
      {"to 1251", ConvertMode::ToFile, false, "\xA9\xC4", "\xE9-"},
      {"option a writes as is", ConvertMode::ToFile, true, "\xA9\xC4", "\xA9\xC4"},
      {"file names always", ConvertMode::FileName, true, "\xA9.q", "\xE9.q"},
      {"NUL stays", ConvertMode::FromFile, false, std::string("\0\xE9", 2),
       std::string("\0\xA9", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string s = c.in;
    convert_text(s.data(), s.size(), c.mode, c.cp866 ? Charset::Cp866 : Charset::Windows1251);
    EXPECT_EQ(s, c.out);
  }
}

// Long texts are converted sixteen bytes at a time where they can be; every byte must
// still come out as the table says, wherever it stands.
TEST(CodePageTest, LongTextsFollowTheTable) {
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    std::string s(static_cast<size_t>(rng() % 300), '\0');
    for (char& c : s) {
      // Mostly letters and ASCII, now and then anything.
      uint32_t r = rng();
      c = static_cast<char>(r % 7 == 0 ? r >> 8
                                       : (r % 2 ? 0xC0 + (r >> 8) % 64 : 0x20 + (r >> 8) % 90));
    }
    std::string expected = s;
    for (char& c : expected) c = static_cast<char>(kWinToDos[static_cast<uint8_t>(c)]);
    convert_text(s.data(), s.size(), ConvertMode::FromFile, Charset::Windows1251);
    ASSERT_EQ(s, expected) << "round " << round;
  }
}

// The system's converter, to check the tables against: the characters of `bytes` in
// the code page `from`, or of UTF-8 `bytes` in `to`; nullopt when it refuses them.
std::optional<std::string> system_convert(const char* from, const char* to, std::string in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 4, '\0');
  char* src = in.data();
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

TEST(CodePageTest, Windows1251TableIsTheSystemsOne) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    std::optional<std::string> utf8 = system_convert("CP1251", "UTF-8", std::string(1, static_cast<char>(b)));
    if (b == 0x98) {
      EXPECT_EQ(kWin1251High[b - 0x80], 0u);
      continue;
    }
    ASSERT_TRUE(utf8);
    std::string ours;
    append_utf8(ours, kWin1251High[b - 0x80]);
    EXPECT_EQ(ours, *utf8);
  }
}

TEST(CodePageTest, RecognisingUtf8) {
  struct Case {
    const char* what;
    std::string bytes;
    bool utf8;
  };
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"ASCII only", ":start\r\npln Hello\r\nend\r\n", false},
      {"Cyrillic in UTF-8", "pln \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n", true},
      {"Cyrillic in Windows-1251", "pln \xCF\xF0\xE8\xE2\xE5\xF2\r\n", false},
      {"one letter in Windows-1251", "pln \xE9", false},
      {"the byte order mark, whatever follows", "\xEF\xBB\xBF\xCF\xF0", true},
      {"the byte order mark alone", "\xEF\xBB\xBF", true},
      {"an em dash in UTF-8", "pln a \xE2\x80\x94 b", true},
      {"a character of four bytes", "\xF0\x9F\x98\x80", true},
      {"an overlong form", "\xC0\x80", false},
      {"an overlong form of three bytes", "\xE0\x80\xAF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut off at the end", "pln \xD0", false},
      {"a stray continuation byte", "pln \x80 \xD0\x96", false},
      {"UTF-8, then one Windows-1251 letter", "\xD0\x96 \xE9", false},
      {"NUL bytes are ASCII", std::string("\0\xD0\x96\0", 4), true},
      // Windows-1251 text cannot always be told apart: an upper-case letter followed
      // by Ё (Л Ё here) is a well-formed pair when nothing else is Cyrillic.
      {"a capital and Ё in Windows-1251", "\xCB\xA8", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(looks_like_utf8(c.bytes), c.utf8);
    EXPECT_EQ(file_charset(c.bytes, std::nullopt), c.utf8 ? Charset::Utf8 : Charset::Windows1251);
    EXPECT_EQ(file_charset(c.bytes, Charset::Cp866), Charset::Cp866);
  }
}

// A file read as Windows-1251 that is UTF-8 but for a stray byte gives that byte's line.
TEST(CodePageTest, StrayBytesInUtf8) {
  const std::string cyrillic_1251 = "pln \xCF\xF0\xE8\xE2\xE5\xF2\r\n";  // Привет
  const std::string cyrillic_utf8 = "pln \xD0\x9F\xD1\x80\xD0\xB8\r\n";  // При
  const std::pair<std::string, uint32_t> cases[] = {
      {cyrillic_utf8 + cyrillic_utf8 + "pln \xE9\r\n", 3},
      {cyrillic_utf8 + "\xFF\r\n" + cyrillic_utf8, 2},
      {"a\rb\r\xD0\x96\xD0\x96 \x80", 3},  // a CR alone ends a line too
      {cyrillic_1251 + cyrillic_1251, 0},    // Windows-1251
      {cyrillic_utf8, 0},                    // UTF-8 whole
      {":start\r\npln \xE9\r\n", 0},        // nothing of UTF-8 in it
      {"\xD0\x96 \xE9 \xE9", 0},              // no more UTF-8 than stray bytes
      {cyrillic_utf8 + cyrillic_utf8 + cyrillic_utf8 + cyrillic_utf8 + std::string(9, '\xE9'), 0},
  };
  for (const auto& [bytes, line] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(stray_byte_line(bytes), line);
  }
}

TEST(CodePageTest, ReadingUtf8Files) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string cp866;
    uint32_t first_substituted_line;
  };
  const std::vector<Case> cases = {
      {"Cyrillic, Ё and ё", "pln Ёжик ёлка Ялта\r\n", utf8_to_cp866("pln Ёжик ёлка Ялта\r\n"), 0},
      {"the byte order mark is dropped", "\xEF\xBB\xBFpln a", "pln a", 0},
      {"box drawing, the degree and the no-break space are CP866's",
       "\u2500\u2551\u00B0\u00A0\u2116", "\xC4\xBA\xF8\xFF\xFC", 0},
      {"control bytes and line ends stay", "a\tb\r\nc\nd\x01", "a\tb\r\nc\nd\x01", 0},
      {"an em dash becomes the table's dash, on line 2", "a\r\nb \u2014 c", "a\r\nb - c", 2},
      {"quotes and the ellipsis", "\u00ABa\u00BB\u2026", "<a>:", 1},
      {"the euro sign is Windows-1251's but not CP866's", "\u20AC", "_", 1},
      {"\u00B6 \u00A7 \u2022 are the PC glyphs that show them: nothing is substituted",
       "\u00B6\u00A7\u2022", "\x14\x15\x07", 0},
      {"a character of neither code page", "x\nx\nx\U0001F600", "x\nx\nx_", 3},
      {"the first of several counts", "\n\n\u2014\n\u2014", "\n\n-\n-", 3},
      {"a malformed byte", "a\nb\xFF", "a\nb_", 2},
      {"a sequence cut off", "ab\xD0", "ab_", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = c.utf8;
    EXPECT_EQ(file_text_to_cp866(bytes, Charset::Utf8), c.first_substituted_line);
    EXPECT_EQ(bytes, c.cp866);
  }
  // The one-byte sets never report.
  std::string text = "\x97";
  EXPECT_EQ(file_text_to_cp866(text, Charset::Windows1251), 0u);
  EXPECT_EQ(text, "-");
}

// Every CP866 byte goes to UTF-8 and comes back; above 7F it is the character the
// system's CP866 table gives, the PC glyphs of the bullet, the pilcrow and the section
// sign are those characters (as a Windows-1251 file holds the last two), any other
// byte below 80 is itself.
TEST(CodePageTest, WritingUtf8FilesRoundTrips) {
  std::string all;
  std::string expected;
  for (int b = 0; b < 256; ++b) {
    all.push_back(static_cast<char>(b));
    if (b == 0x07) {
      expected += "\u2022";
    } else if (b == 0x14) {
      expected += "\u00B6";
    } else if (b == 0x15) {
      expected += "\u00A7";
    } else {
      std::optional<std::string> system =
          system_convert("CP866", "UTF-8", std::string(1, static_cast<char>(b)));
      ASSERT_TRUE(system);
      expected += *system;
    }
  }
  std::string utf8 = cp866_to_file_text(all, Charset::Utf8);
  EXPECT_EQ(utf8, expected);
  EXPECT_TRUE(looks_like_utf8(utf8));
  std::string back = utf8;
  EXPECT_EQ(file_text_to_cp866(back, Charset::Utf8), 0u);
  EXPECT_EQ(back, all);
  EXPECT_EQ(cp866_to_file_text("\xA9\xC4", Charset::Windows1251), "\xE9-");
  EXPECT_EQ(cp866_to_file_text("\xA9\xC4", Charset::Cp866), "\xA9\xC4");
}

// Packing a UTF-8 quest: Windows-1251 as the system writes it, and what only CP866 has
// as the table turns it into.
TEST(CodePageTest, Utf8ToWindows1251) {
  const std::string text = "pln \u00ABПривет\u00BB \u2014 \u2116 5, \u20AC\r\n";
  std::string bytes = "\xEF\xBB\xBF" + text;
  EXPECT_EQ(utf8_to_1251(bytes), 0u);
  EXPECT_EQ(bytes, system_convert("UTF-8", "CP1251", text));
  std::string box = "a\n\u2500\u2502\U0001F600";
  EXPECT_EQ(utf8_to_1251(box), 2u);
  EXPECT_EQ(box, "a\n-\xA6_");
}

TEST(Qs1Test, ScramblerIsItsOwnInverseAndKeepsLines) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string s = all;
  qs1_scramble(s.data(), s.size());
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    auto out = static_cast<uint8_t>(s[b]);
    if (b <= kQs1Threshold) {
      EXPECT_EQ(out, b);  // NUL, TAB, LF, CR among them
    } else {
      EXPECT_GT(out, kQs1Threshold);  // text never becomes a line end or a NUL
      EXPECT_NE(out, b);
    }
  }
  qs1_scramble(s.data(), s.size());
  EXPECT_EQ(s, all);
  std::string line = "\r\n\t";
  qs1_scramble(line.data(), line.size());
  EXPECT_EQ(line, "\r\n\t");
}

}  // namespace
}  // namespace zok
