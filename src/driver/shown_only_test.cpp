#include "driver/shown_only.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/cp866.hpp"

namespace zok {
namespace {

// A quest text as loading leaves it: NUL first, CR LF line ends, "end" added.
std::string quest(std::string_view lines) {
  std::string out(1, '\0');
  for (char c : utf8_to_cp866(lines)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out + "\r\nend\r\n";
}

std::vector<std::string> found(std::string_view lines, const PlayerNames& player = {}) {
  std::vector<std::string> names;
  for (const std::string& n : names_deciding_nothing(quest(lines), player)) {
    names.push_back(cp866_to_utf8(n));
  }
  std::sort(names.begin(), names.end());
  return names;
}

using Names = std::vector<std::string>;

TEST(ShownOnly, NamesThatOnlyShowOrCountQualify) {
  struct Case {
    const char* what;
    const char* text;
    Names want;
  };
  const Case cases[] = {
      {"a move counter shown",
       "ходы = 0\n:a\nходы = ходы + 1\npln Ход #ходы$.\nbtn a, Дальше\nend", {"ходы"}},
      {"counted into another that is shown", "a = a + 1\nb = a * 2 + (a - 1)\npln #b$", {"a", "b"}},
      {"assigned in a branch", "if y then a = a + 1 else a = 0\npln #a$", {"a"}},
      {"a label built for a button", "a = a + 1\nbtn room#n$, Go #a$\nend", {}},
      {"a label built for goto", "a = a + 1\ngoto room#n$\n:room1\npln #a$", {"a"}},
      {"an item collected and shown",
       "inv+ 2, Камень\ninv- Камень\npln #inv_Камень$", {"Камень"}},
      {"an item's count from a counter", "a = a + 1\ninv+ a, Камень", {"a", "Камень"}},
      {"joined statements", "a = a + 1 & pln #a$ & b = 2", {"a", "b"}},
      {"an if that only chooses the text",
       "a = rnd3\nif a = 1 and b <> \"x\" then pln Тихо. else pln Ветер, #b$ & pln ##65$#/", {"a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.text), c.want) << c.what;
}

TEST(ShownOnly, AnythingThatMayDecideKeepsTheName) {
  const char* cases[] = {
      // A condition, directly or through another variable.
      "ходы = ходы + 1\nif ходы > 5 then goto b",
      "ходы = ходы + 1\nx = ходы * 2\nif x then goto b",
      // A division may fail, and a string or a comparison is no plain count.
      "a = 1\nb = 10 / a\npln #b$",
      "a = \"текст\"\npln #%a$",
      "a = b > 2\npln #a$",
      "instr s = x\npln #%s$",
      // A button's caption, a goto target, an input, tokens.
      "a = a + 1\nbtn b, Шаг #a$\nend",
      "a = 1\ngoto a",
      "a = 1\ninput a",
      // An item with an action, one tested, and all items when inv is read.
      "inv+ Камень\n:use_Камень_бросить\npln x",
      "inv+ Камень\nif Камень then goto b",
      "inv+ Камень\nif inv_Камень > 1 then goto b",
      "inv+ Камень\nif inv > 0 then goto b",
      // A name built at play time could be any name.
      "a = a + 1\nif #%n$ > 3 then goto b",
      "a = a + 1\nx#n$ = 2",
      // A name of two words, a line that is no statement, a substituted count.
      "мой счёт = 1\npln #мой счёт$",
      "a = 1\nчто-то про a",
      "a = 1\ninv+ #a$, Камень\npln x",
      // An if whose branch does more than print, or may fail.
      "a = rnd3\nif a = 1 then pln Тихо. & goto b",
      "a = rnd3\nif a = 1 then pln #10/a$",
      "a = rnd3\nif 6 / a > 2 then pln Тихо.",
  };
  for (const char* text : cases) {
    const Names names = found(text);
    EXPECT_TRUE(std::find(names.begin(), names.end(), "a") == names.end() &&
                std::find(names.begin(), names.end(), "ходы") == names.end() &&
                std::find(names.begin(), names.end(), "Камень") == names.end())
        << text;
  }
}

TEST(ShownOnly, ThePlayersOwnNames) {
  PlayerNames player;
  player.special = {"clrscr"};
  player.written = {"count_a", "count_b", "current_loc", "previous_loc"};
  player.flows = {{"current_loc", "previous_loc"}};
  // Special names never qualify; play's own qualify unless read; what play copies into
  // a name that decides decides too.
  EXPECT_EQ(found("clrscr = 1\n:a\nif count_a = 1 then goto b\n:b\npln #count_b$", player),
            (Names{"count_b", "current_loc", "previous_loc"}));
  EXPECT_EQ(found(":a\nif previous_loc = \"b\" then goto b", player), (Names{"count_a", "count_b"}));
}

}  // namespace
}  // namespace zok
