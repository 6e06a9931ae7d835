#include "platform/svg_picture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/cp866.hpp"

namespace zok {
namespace {

// The tests run in the folder of this file.
std::string read_expected(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A small screen with what a picture must show: text in the default colour with
// characters XML reserves, Cyrillic and a PC glyph; a menu whose first button is
// highlighted (black on light grey) beside a button in white; yellow on blue; a
// blinking word; a blank run on a coloured background; the cursor shown on row 4.
ScreenModel small_screen() {
  ScreenModel s;
  s.write(utf8_to_cp866("a<b & c>d \"Привет\" \x03"));
  s.write("\r\n");
  s.set_attr(15);
  s.write(utf8_to_cp866(" Идти в лес \r\n Домой \r\n"));
  s.paint(1, 12, 2, 112);
  s.set_attr(0x1E);
  s.write("yes");
  s.set_attr(0x7);
  s.write(" ");
  s.set_attr(0x8C);
  s.write("blink");
  s.set_attr(0x40);
  s.write("   ");
  s.set_attr(7);
  s.write("\r\n");
  s.set_cursor_shape(CursorShape::Underline);
  s.move_to(3, 4);
  return s;
}

TEST(SvgPicture, SmallScreenAsExpected) {
  const std::string expected = read_expected("testdata/small_screen.svg");
  ASSERT_FALSE(expected.empty()) << "testdata/small_screen.svg is missing";
  EXPECT_EQ(screen_svg(small_screen()), expected);
}

TEST(SvgPicture, HiddenCursorIsNotDrawn) {
  ScreenModel s = small_screen();
  const std::string shown = screen_svg(s);
  s.set_cursor_shape(CursorShape::Hidden);
  const std::string hidden = screen_svg(s);
  EXPECT_NE(shown.find("<rect x=\"20\" y=\"76\" width=\"10\" height=\"3\""), std::string::npos);
  EXPECT_EQ(hidden.find("y=\"76\""), std::string::npos);
  EXPECT_EQ(shown.size() > hidden.size(), true);
}

// Every byte a cell may hold ends as a character XML allows, the reserved ones
// escaped: no control character but the line ends, no stray < or &.
TEST(SvgPicture, EveryByteIsValidXmlText) {
  ScreenModel s;
  for (int b = 0; b < 256; ++b) s.put(static_cast<uint8_t>(b));
  const std::string svg = screen_svg(s);
  for (char c : svg) {
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u >= 0x20 || c == '\n') << "byte " << int(u);
  }
  for (size_t pos = 0; (pos = svg.find('&', pos)) != std::string::npos; ++pos) {
    const std::string_view rest = std::string_view(svg).substr(pos);
    EXPECT_TRUE(rest.starts_with("&amp;") || rest.starts_with("&lt;") || rest.starts_with("&gt;"))
        << rest.substr(0, 10);
  }
  // Inside the text elements a < only opens the blink animation or the closing tag.
  for (size_t pos = svg.find("<text"); pos != std::string::npos; pos = svg.find("<text", pos)) {
    const size_t open_end = svg.find('>', pos);
    const size_t close = svg.find("</text>", open_end);
    const std::string_view body = std::string_view(svg).substr(open_end + 1, close - open_end - 1);
    EXPECT_EQ(body.find('<'), std::string_view::npos) << body;
    pos = close;
  }
  EXPECT_NE(svg.find("☺☻♥"), std::string::npos);   // bytes 1 to 3 as PC glyphs
  EXPECT_NE(svg.find("&lt;=&gt;"), std::string::npos);
  EXPECT_NE(svg.find("АБВ"), std::string::npos);
}

}  // namespace
}  // namespace zok
