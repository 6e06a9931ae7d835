#include "driver/help_text.hpp"

#include <algorithm>

#include "driver/command_line.hpp"
#include "platform/cp866.hpp"

namespace zok {

namespace {

// Line 2 stays as it is: the key material of qs2 containers is its last 56 bytes,
// so another wording makes containers that only this wording opens.
constexpr std::string_view kLine2 = "Console player for text quests on an 80x25 screen, for today's terminals";
constexpr std::string_view kLine3 = "Long options (scripted play, recording, packing): zok_dos --help";
static_assert(kLine2.size() >= 56 && kLine2.size() <= 79);
static_assert(kLine3.size() <= 79);

constexpr std::string_view kHelpLines[] = {
    "%s (Nov 30 2004 21:48:14)  ZEVI* 1.22, 1.32",
    kLine2,
    kLine3,
    "",
    "zok_dos [-<ключ 1>] ... [-<ключ N>] <qst-файл>",
    "",
    "Ключи:",
    "a     qst-файл в DOS-кодировке",
    "c     qst-файл зашифрован методом из ZOK 1.22 (.qs1)",
    "      формат qs2 распознается автоматически",
    "l     вести текстовую запись игры",
    "nocp  не использовать приставку count_",
    "r     восстановить игру из qsv-файла",
    "      (имя отличается от имени qst-файла только расширением)",
    "",
    "Клавиши:",
    "i     просмотреть инвентарь",
    "u     использовать",
    "`     немедленный выход в DOS",
    "ESC   завершение текущей игры",
};

}  // namespace

const std::string& help_text() {
  static const std::string text = [] {
    std::string utf8;
    for (std::string_view line : kHelpLines) {
      utf8 += line;
      utf8 += "\r\n";
    }
    return utf8_to_cp866(utf8);
  }();
  return text;
}

std::string help_screen_text() {
  std::string text = help_text();
  text.replace(text.find("%s"), 2, kBanner);
  return text;
}

std::string_view help_key_material() {
  std::string_view text = help_text();
  size_t first_cr = text.find('\r');
  size_t second_cr = text.find('\r', first_cr + 1);
  return text.substr(second_cr - 56, 56);
}

void show_help_screen(ScreenModel& screen) {
  screen.write(help_screen_text());
  int y = screen.row();
  for (int row = y - 4; row <= y - 1; ++row) screen.paint(1, 4, row, 15);
  for (int row = y - 13; row <= y - 7; ++row) screen.paint(1, 4, row, 15);
}

std::string usage_text() {
  // Line by line: the line ends are CR LF here, and CP866's CR and LF are glyphs.
  std::string text = help_screen_text();
  std::string out;
  for (size_t pos = 0, end; (end = text.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
    out += cp866_to_utf8(std::string_view(text).substr(pos, end - pos));
    out += '\n';
  }
  // The long options from their table: each name with its value form, its help lines
  // from column 21.
  out += "\nOptions of this player (anywhere on the command line):\n";
  constexpr size_t kHelpColumn = 20;
  for (const LongOption& option : long_option_table()) {
    std::string head = "  --" + std::string(option.name);
    if (!option.value.empty()) head += "=" + std::string(option.value);
    head.resize(std::max(head.size() + 2, kHelpColumn), ' ');
    std::string_view help = option.help;
    for (bool first = true; !help.empty(); first = false) {
      const size_t end = help.find('\n');
      out += first ? head : std::string(kHelpColumn, ' ');
      out += help.substr(0, end);
      out += '\n';
      help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
    }
  }
  return out;
}

}  // namespace zok
