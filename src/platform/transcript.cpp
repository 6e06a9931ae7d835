/*
 * Turns screen rows into UTF-8 text: row_text_utf8 converts every cell and trims trailing blanks,
 * and screen_text_utf8 converts all rows first so it can stop at the last non-empty one.
 */
#include "platform/transcript.hpp"

#include "platform/cp866.hpp"

namespace zok {

std::string row_text_utf8(const ScreenRow& row) {
  std::string out;
  for (const Cell& c : row) append_utf8(out, cp866_to_unicode(c.ch));
  size_t end = out.find_last_not_of(' ');
  out.erase(end == std::string::npos ? 0 : end + 1);
  return out;
}

std::string screen_text_utf8(const ScreenModel& screen) {
  std::string rows[kScreenRows];
  // Stays 0 for an empty screen, so the result is "".
  int last = 0;
  for (int r = 1; r <= kScreenRows; ++r) {
    rows[r - 1] = row_text_utf8(screen.row_cells(r));
    if (!rows[r - 1].empty()) last = r;
  }
  std::string out;
  for (int r = 1; r <= last; ++r) {
    out += rows[r - 1];
    out.push_back('\n');
  }
  return out;
}

}  // namespace zok
