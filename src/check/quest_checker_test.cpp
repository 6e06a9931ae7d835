#include "check/quest_checker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/cp866.hpp"
#include "platform/memory_file_system_test_support.hpp"
#include "source/code_page.hpp"
#include "source/container.hpp"
#include "source/qs1.hpp"

namespace zok {
namespace {

std::string test_key() {
  std::string key;
  for (int i = 0; i < 56; ++i) key.push_back(static_cast<char>(7 + i * 5));
  return key;
}

// Lines of UTF-8 text as a Windows-1251 quest file with CR LF line ends holds them.
std::string quest_file(std::string_view utf8) {
  std::string text;
  for (char c : utf8) {
    if (c == '\n') text += '\r';
    text += c;
  }
  std::string s = utf8_to_cp866(text);
  convert_text(s.data(), s.size(), ConvertMode::FileName, Charset::Windows1251);
  return s;
}

class CheckerTest : public ::testing::Test {
 protected:
  std::vector<std::string> check(const std::string& path = "q.qst") {
    report = check_quest(path, options, files, test_key());
    std::vector<std::string> lines;
    for (const Finding& f : report.findings) lines.push_back(format_finding(f));
    return lines;
  }
  std::vector<std::string> check_text(std::string_view utf8) {
    files.files.clear();
    files.add_file("q.qst", quest_file(utf8));
    return check();
  }

  SourceOptions options;
  MemoryFileSystem files;
  CheckReport report;
};

using Lines = std::vector<std::string>;

// One quest for each kind of finding (and the quests that look like one but are not):
// what is found, at which line, with which words.
TEST_F(CheckerTest, EachKindOfFinding) {
  struct Case {
    const char* what;
    std::string quest;  // UTF-8, LF line ends
    Lines found;
  };
  const std::vector<Case> cases = {
      {"a clean quest", ":a\nx = 1\nif x = 1 then pln да else pln нет\nbtn a, Снова\nend\n", {}},
      {"the analyser's error, as play shows it",
       ":a\nbtn лес Идти\nend\n",
       {"q.qst:2: ошибка: слишком мало параметров (btn лес Идти): после метки кнопки "
        "нужна запятая"}},
      {"too many parameters", ":a\ncls 1\nend\n",
       {"q.qst:2: ошибка: слишком много параметров (cls 1)"}},
      {"a line that does nothing, a keyword mistyped",
       ":a\n  pnl Привет\nend\n",
       {"q.qst:2: ошибка: строка ничего не делает: это не метка, не оператор и не присваивание "
        "(pnl Привет): может быть, pln?"}},
      {"a keyword run into what follows",
       ":a\nif(1) then end\nend\n",
       {"q.qst:2: ошибка: строка ничего не делает: это не метка, не оператор и не присваивание "
        "(if(1) then end): после if нужен пробел"}},
      {"what follows an ampersand",
       ":a\npln Том & Джерри\nend\n",
       {"q.qst:2: ошибка: строка ничего не делает: это не метка, не оператор и не присваивание "
        "(Джерри): «&» делит строку на операторы (знак & пишется ##38$)"}},
      {"instr without =", ":a\ninstr имя\nend\n",
       {"q.qst:2: ошибка: instr без знака = ничего не делает (instr имя)"}},
      {"jumps to labels that do not exist",
       ":a\ngoto нет\nproc нет2\nbtn нет3, Туда\nsave нет4\nbtn , Туда\nend\n",
       {"q.qst:2: ошибка: goto: нет метки «нет»", "q.qst:3: ошибка: proc: нет метки «нет2»",
        "q.qst:4: ошибка: btn: нет метки «нет3»", "q.qst:5: ошибка: save: нет метки «нет4»",
        "q.qst:6: ошибка: btn: метка не указана"}},
      {"labels found in any case", ":Лес\ngoto лЕС\n", {}},
      {"targets built by #...$: one note for all",
       ":a\nn = 1\ngoto к#n$\nbtn к#n$, Туда\nend\n:к1\nend\n",
       {"q.qst:3: предупреждение: цели goto, proc, btn и save, собранные подстановкой #...$, не "
        "проверены (всего: 2)"}},
      {"a label defined twice",
       ":a\nbtn b, Б\nend\n:b\ngoto a\n:a\nend\n",
       {"q.qst:6: ошибка: метка «a» уже есть в q.qst:1, сюда по ней не попасть"}},
      {"if without then, then at the line end",
       ":a\nif 1 then\nend\n",
       {"q.qst:2: ошибка: if без then (if 1 then): за then в той же строке должен стоять "
        "оператор, if занимает одну строку"}},
      {"if without then", ":a\nif 1 pln да\nend\n",
       {"q.qst:2: ошибка: if без then (if 1 pln да)"}},
      {"an unclosed quote in a condition, not an if without then",
       ":a\nif s = \"да then pln да\nend\n",
       {"q.qst:2: ошибка: незакрытая кавычка (if s = \"да then pln да): в игре это ошибка «if "
        "без then»"}},
      {"an ampersand inside quotes leaves one open",
       ":a\ns = \"Том & Джерри\"\nend\n",
       {"q.qst:2: ошибка: незакрытая кавычка (s = \"Том)",
        "q.qst:2: ошибка: строка ничего не делает: это не метка, не оператор и не присваивание "
        "(Джерри\"): «&» делит строку на операторы (знак & пишется ##38$)"}},
      {"an escaped quote closes nothing", ":a\ns = \"a\\\"b\"\nend\n", {}},
      {"else without if", ":a\nelse pln нет\nend\n",
       {"q.qst:2: ошибка: else без if (else pln нет): else стоит в одной строке со своим if"}},
      {"else of an if on its line, after &",
       ":a\nif 1 then pln да & else pln нет\nif 0 then pln да else if 1 then pln а else pln б\nend\n",
       {}},
      {"the then and else branches are both read",
       ":a\nif 1 then pnl да else pnl нет\nend\n",
       {"q.qst:2: ошибка: строка ничего не делает: это не метка, не оператор и не присваивание "
        "(pnl да): может быть, pln?",
        "q.qst:2: ошибка: строка ничего не делает: это не метка, не оператор и не присваивание "
        "(pnl нет): может быть, pln?"}},
      {"a statement with #...$ of the game's values is not judged",
       ":a\nk = 1\n#k$ x\nbtn #k$ z\nx = #k$ +\nend\n", {}},
      {"a count without its comma",
       ":a\ninv+ 2 Яблоко\ninv- 3 Яблоко\ninv 1 Лампа\ninv+ 2, Груша\ninv+ 7up\nend\n",
       {"q.qst:2: предупреждение: вещь получит имя «2 Яблоко»: может быть, пропущена запятая "
        "после числа (inv+ 2, Яблоко)?",
        "q.qst:3: предупреждение: вещь получит имя «3 Яблоко»: может быть, пропущена запятая "
        "после числа (inv- 3, Яблоко)?",
        "q.qst:4: предупреждение: вещь получит имя «1 Лампа»: может быть, пропущена запятая "
        "после числа (inv 1, Лампа)?"}},
      {"a location nothing reaches",
       ":a\nbtn b, Б\nend\n:b\ngoto d\n:c\nend\n:d\nproc e\nend\n:e\nend\n:f\nbtn c, В\nend\n",
       {"q.qst:6: предупреждение: локация «c» недостижима: к ней не ведут ни btn, ни goto, ни "
        "proc, и предыдущая локация в неё не переходит",
        "q.qst:13: предупреждение: локация «f» недостижима: к ней не ведут ни btn, ни goto, ни "
        "proc, и предыдущая локация в неё не переходит"}},
      {"flow runs on past a label unless something ends it",
       ":a\nif 1 then end\n:b\nif 1 then goto a\n:c\npause 100\n:d\nproc a\n:e\nend\n", {}},
      {"the common location, common_N and item actions are reached",
       ":a\ninv+ 2, Лампа\ncommon = 1\nend\n:common\nend\n:common_1\nend\n:use_лампа_зажечь\nend\n"
       ":use_inv\nend\n:use_Ключ\nend\n",
       {"q.qst:13: предупреждение: действие «use_Ключ»: вещь для него нигде не добавляется (нет "
        "inv с таким именем)"}},
      {"a ; right after printed text",
       ":a\npln Цена; 5 рублей\npln Цена ; примечание\nbtn a, Да;нет\nend\n",
       {"q.qst:2: предупреждение: «;» в тексте начинает комментарий: «; 5 рублей» не будет "
        "показано (точка с запятой пишется ##59$)",
        "q.qst:4: предупреждение: «;» в тексте начинает комментарий: «;нет» не будет показано "
        "(точка с запятой пишется ##59$)"}},
      {"lines counted through comments and continued lines",
       "/* два\nряда */ :a\npln раз\n  _ два\n; комментарий\npnl три\nend\n",
       {"q.qst:6: ошибка: строка ничего не делает: это не метка, не оператор и не присваивание "
        "(pnl три): может быть, pln?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check_text(c.quest), c.found);
    EXPECT_TRUE(report.loaded);
    bool error = false;
    for (const std::string& line : c.found) error |= line.find(": ошибка: ") != std::string::npos;
    EXPECT_EQ(report.has_errors(), error);
  }
}

// Expressions play cannot evaluate, whatever the values: each reported at its line
// with play's message, in assignments, conditions, branches and #...$.
TEST_F(CheckerTest, ExpressionsPlayRejects) {
  struct Case {
    const char* statement;
    const char* message;  // "" when play shows no error
  };
  const std::vector<Case> cases = {
      {"x = (1 + 2", "в выражении: не хватает закрывающей скобки (x = (1 + 2)"},
      {"y = 5 +", "в выражении (y = 5 +)"},
      {"z = 2 * * 3", "в выражении (z = 2 * * 3)"},
      {"if x > then pln a", "в выражении (if x > then pln a)"},
      {"pln #1 +$", "в выражении (pln #1 +$)"},
      {"w = )3(", "в выражении (w = )3()"},
      {"t = 3 /", "в выражении (t = 3 /)"},
      {"r = ((2)", "в выражении: не хватает закрывающей скобки (r = ((2))"},
      {"if (1 then pln a", "в выражении: не хватает закрывающей скобки (if (1 then pln a)"},
      {"pln #(1+$", "в выражении (pln #(1+$)"},
      {"x = rnd (", "в выражении (x = rnd ()"},
      {"x = 1 = = 2", "в выражении (x = 1 = = 2)"},
      {"x = not", ""},  // a bare not is read as a name
      {"x = 2 )", "в выражении: не хватает открывающей скобки (x = 2 ))"},
      {"if 1 then x = 1 +", "в выражении (x = 1 +)"},
      {"if 0 then pln a else x = (", "в выражении (x = ()"},
      {"x = #2 * 3$ +", "в выражении (x = 6 +)"},
      {"pln #a +$", "в выражении (#a +$)"},
      {"x = #(2$ + 1", "в выражении: не хватает закрывающей скобки (x = #(2$ + 1)"},
      {"x = \"a\" + (", ""},
      {"x = (1 + 2) * -3 and not 0 or a == \"b\" <> 2", ""},
      {"pln #3 * (2 + 1)$ #%s$ ##65$ #/$ #$", ""},
      {"x = 3 / 0", ""},  // a division by zero: known only when the values are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const Lines found = check_text(std::string(":a\n") + c.statement + "\nend\n");
    if (*c.message == 0) {
      EXPECT_EQ(found, Lines{});
    } else {
      EXPECT_EQ(found, Lines{std::string("q.qst:2: ошибка: ") + c.message});
    }
  }
}

// An assignment whose first operand is a string variable copies its text and reads
// no further: where the quest makes the name a string variable anywhere (play's
// location variables, instr, a quoted text, tokens' parts, an assignment from a
// string, before or after in the text), the rest is not reported; elsewhere it is.
TEST_F(CheckerTest, AssignmentsFromStringVariablesReadNoFurther) {
  EXPECT_EQ(check_text(":a\n"
                       "x = current_loc + (\n"
                       "y = s * (\n"
                       "z = t * (\n"
                       "w = u + (\n"
                       "q = token2 - (\n"
                       "n = m + (\n"
                       "instr s = abc\n"
                       "if \"t\" = 1 then u = v\n"
                       "v = \"k\"\n"
                       "tokens s\n"
                       "end\n"),
            Lines{"q.qst:7: ошибка: в выражении (n = m + ()"});
}

TEST_F(CheckerTest, IncludedFilesGoByTheirOwnNamesAndLines) {
  files.add_file("dir/q.qst", quest_file(":a\ninclude \"Часть.inc\"\ninclude \"нет.inc\"\npnl 4\nend\n"));
  files.add_file("dir/Часть.inc", quest_file("btn a, А\npnl 2\ninclude \"часть.inc\"\n"));
  Lines found = check("dir/q.qst");
  const Lines expected = {
      "dir/q.qst:3: предупреждение: include \"нет.inc\": файл не найден, строка осталась в тексте "
      "как есть",
      "dir/q.qst:4: ошибка: строка ничего не делает: это не метка, не оператор и не присваивание "
      "(pnl 4): может быть, pln?",
      "dir/Часть.inc:2: ошибка: строка ничего не делает: это не метка, не оператор и не "
      "присваивание (pnl 2): может быть, pln?",
      "dir/Часть.inc:3: предупреждение: include \"часть.inc\": включения вложены глубже 64 уровней, "
      "файл не вставлен"};
  EXPECT_EQ(found, expected);
}

TEST_F(CheckerTest, CharactersTheCodePageLacks) {
  // The first on a line is named: the em dash becomes a hyphen, the euro sign "_".
  files.add_file("q.qst", ":a\r\npln \x88 \x88 \x97\r\npln \x98\r\npln \x97\r\nend\r\n");
  EXPECT_EQ(check(), (Lines{"q.qst:2: предупреждение: в кодировке CP866 нет знака «€», он заменён на "
                            "«_» (таких знаков в строке: 3)",
                            "q.qst:3: предупреждение: в кодировке CP866 нет знака с кодом 98 в "
                            "Windows-1251, он заменён на «_»",
                            "q.qst:4: предупреждение: в кодировке CP866 нет знака «—», он заменён на "
                            "«-»"}));
  options.charset = Charset::Cp866;  // every byte is a character of CP866
  EXPECT_EQ(check(), Lines{});
  options.charset.reset();
  // ¶ § • have no place in CP866's upper half, but the screen shows the PC glyphs that
  // stand in for them as the same characters.
  files.add_file("q.qst", ":a\r\npln \xB6 \xA7 \x95\r\nend\r\n");
  EXPECT_EQ(check(), Lines{});

  // A UTF-8 quest (its byte order mark tells): a character CP866 lacks, a byte that is
  // no UTF-8; the lines are the file's own.
  files.add_file("q.qst", "\xEF\xBB\xBF:a\r\npln Привет, €\r\npln \xFF\r\nend\r\n");
  EXPECT_EQ(check(), (Lines{"q.qst:2: предупреждение: в кодировке CP866 нет знака «€», он заменён на "
                            "«_»",
                            "q.qst:3: предупреждение: байт FF не читается как UTF-8, он заменён на "
                            "«_»"}));
}

TEST_F(CheckerTest, ScrambledAndContainedQuests) {
  const std::string plain = quest_file(":a\npnl 2\nend\n");
  std::string scrambled = plain;
  qs1_scramble(scrambled.data(), scrambled.size());
  files.add_file("q.qs1", scrambled);
  options.qs1 = true;
  const Lines qs1_found = check("q.qs1");
  ASSERT_EQ(qs1_found.size(), 1u);
  EXPECT_TRUE(qs1_found[0].starts_with("q.qs1:2: ошибка: ")) << qs1_found[0];
  options.qs1 = false;

  // A container's lines are those of the text inside it.
  Container container;
  container.prepare(test_key());
  files.add_file("q.qs2", container.wrap_container(plain));
  const Lines qs2_found = check("q.qs2");
  ASSERT_EQ(qs2_found.size(), 1u);
  EXPECT_TRUE(qs2_found[0].starts_with("q.qs2:2: ошибка: ")) << qs2_found[0];

  std::string damaged = container.wrap_container(plain);
  damaged.back() ^= 1;
  files.add_file("bad.qs2", damaged);
  EXPECT_EQ(check("bad.qs2"), Lines{});
  EXPECT_FALSE(report.loaded);
  EXPECT_TRUE(report.has_errors());
  EXPECT_EQ(report.problems, Lines{"bad.qs2: qs2-файл поврежден"});
}

// Quests made of random pieces of the language and of bytes of every kind: the check
// reads them all, and every finding names a line of the file it names.
TEST_F(CheckerTest, GeneratedQuestsAreReadWithoutHarm) {
  const std::vector<std::string> tokens = {
      ":", ":a", ":use_", "use_", "\r\n", "\n", "\r", "\r\n _", " ", "\t", "&", ";", "/*", "*/",
      "\"", "\\\"", "#", "$", "##", "#/", "if ", " then ", "then", " else ", "else", "btn ", ",",
      "goto ", "proc ", "save ", "inv+ ", "inv- ", "2, ", "pln ", "p ", "x = ", "instr ", "=",
      "include \"a.q\"", "common", "a", "b", std::string(1, '\0'), "\x88", "\xE9", "(", ")"};
  std::mt19937 rng(15);
  // The included file includes nothing: a file that includes itself twice grows the
  // text to the loader's limit, which is the loader's test.
  auto generate = [&](int max_tokens, bool includes) {
    std::string s;
    for (int i = static_cast<int>(rng() % max_tokens); i > 0; --i) {
      const std::string& t = tokens[rng() % tokens.size()];
      if (includes || t.find("include") == std::string::npos) s += t;
    }
    return s;
  };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    files.files.clear();
    files.add_file("q.qst", generate(60, true));
    files.add_file("a.q", generate(20, false));
    check();
    ASSERT_TRUE(report.loaded);
    for (const Finding& f : report.findings) {
      const std::string* file = files.find(f.file);
      ASSERT_NE(file, nullptr) << f.file;
      // A line ends at an LF and at a CR that no LF follows.
      uint32_t lines = 1;
      for (size_t i = 0; i < file->size(); ++i) {
        if ((*file)[i] == '\n' || ((*file)[i] == '\r' && (*file)[i + 1] != '\n')) ++lines;
      }
      ASSERT_GE(f.line, 1u);
      // The appended end counts as the line after the quest's last one.
      ASSERT_LE(f.line, lines + 1) << format_finding(f);
    }
  }
}

TEST_F(CheckerTest, AQuestThatCannotBeRead) {
  EXPECT_EQ(check("nowhere.qst"), Lines{});
  EXPECT_FALSE(report.loaded);
  EXPECT_TRUE(report.has_errors());
  EXPECT_EQ(report.problems, Lines{"nowhere.qst: No such file or directory"});
}

}  // namespace
}  // namespace zok
