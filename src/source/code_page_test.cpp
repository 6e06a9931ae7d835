#include "source/code_page.hpp"

#include <gtest/gtest.h>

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
