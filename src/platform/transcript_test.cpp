#include "platform/transcript.hpp"

#include <gtest/gtest.h>

#include "platform/cp866.hpp"

namespace zok {
namespace {

TEST(Transcript, RowAsUtf8WithoutTrailingBlanks) {
  ScreenModel s;
  s.write(utf8_to_cp866("Привет, мир  "));
  s.write(std::string("\x01\x03\x07\x00x", 5));
  EXPECT_EQ(row_text_utf8(s.row_cells(1)), "Привет, мир  ☺♥• x");
  // Byte 0 is a blank, so a row ending in it loses it like any blank.
  s.move_to(1, 2);
  s.write(std::string("a\0\0", 3));
  EXPECT_EQ(row_text_utf8(s.row_cells(2)), "a");
  EXPECT_EQ(row_text_utf8(s.row_cells(3)), "");
  // Attributes are not shown.
  s.paint(1, 80, 1, 0x1F);
  EXPECT_EQ(row_text_utf8(s.row_cells(1)), "Привет, мир  ☺♥• x");
}

TEST(Transcript, ScreenDownToItsLastRowThatIsNotEmpty) {
  ScreenModel s;
  EXPECT_EQ(screen_text_utf8(s), "");
  s.write("one\r\n\r\nthree\r\n\r\n");
  EXPECT_EQ(screen_text_utf8(s), "one\n\nthree\n");
  // A full row of 80 characters on row 25: writing the 80th character moves the
  // cursor down and scrolls "one" away.
  s.move_to(1, 25);
  s.write(std::string(80, 'z'));
  EXPECT_EQ(screen_text_utf8(s), "\nthree\n" + std::string(21, '\n') + std::string(80, 'z') + "\n");
}

}  // namespace
}  // namespace zok
