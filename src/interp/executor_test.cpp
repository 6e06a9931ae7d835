#include "interp/executor.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interp/console_output.hpp"
#include "platform/cp866.hpp"
#include "platform/memory_file_system_test_support.hpp"
#include "platform/scripted_platform.hpp"
#include "source/loader.hpp"

namespace zok {
namespace {

// The interpreter's parts as play composes them, over a platform and files.
struct Interpreter {
  Interpreter(Platform& platform, FileSystem& files, const RunOptions& options)
      : loader(options.source, files, platform, container, sources),
        console(platform, store),
        output(console),
        front_end(output, store, platform, 7),
        saver(options.paths.save_path, quest, files, platform, container),
        executor(ExecutorParts{platform, sources, locations, store, console, front_end, calls,
                               saver}) {}

  QuestFacts quest;
  Container container;
  SourceTable sources;
  QuestLoader loader;
  LocationTable locations;
  VariableStore store{locations};
  Console console;
  ConsoleOutput output;
  FrontEnd front_end;
  CallStack calls;
  GameSaver saver;
  Executor executor;
};

// One game played in process by the executor alone, in scripted play, over files held
// in memory: a quest and a key script go in; the transcript and the variables come
// out. The game starts as every game starts (the special variables at their first
// values, the location texts at the first label) and ends when the quest ends it or
// the key script runs out.
class Game {
 public:
  // The quest and the key script are written in UTF-8; the quest is held as a CP866
  // file with CR LF line ends.
  explicit Game(std::string_view quest_utf8, std::string_view keys = "") {
    std::string quest;
    for (char c : utf8_to_cp866(quest_utf8)) {
      if (c == '\n') quest += '\r';
      quest += c;
    }
    files.add_file("quest.qst", std::move(quest));
    keys_text = std::string(keys);
  }

  // Loads the quest and plays one game; 0 when the quest was loaded and played.
  int play() {
    options.source.charset = Charset::Cp866;
    options.paths.quest_path = "quest.qst";
    options.paths.save_path = "quest.qsv";
    platform = std::make_unique<ScriptedPlatform>(keys_text, ScriptedOptions{false, 100000},
                                                  transcript, errors);
    parts = std::make_unique<Interpreter>(*platform, files, options);
    Interpreter& p = *parts;
    if (p.loader.load_quest(options.paths.quest_path, &p.quest) != 0) return 1;
    p.console.set_authors_keys(true);
    const uint32_t common = p.locations.build(p.sources);
    p.store.create_visit_counters(options.play.count_prefix);
    p.store.create_specials(options.play.delay_default, 7, 15, 112);
    p.store.start_game(GameStart{options.play.delay_default, 7, 15, 112, common});
    p.executor.begin_game();
    p.executor.play(0, false);
    platform->finish();
    return 0;
  }

  // A variable as the game left it: its number, or (text) its string in UTF-8.
  double number(std::string_view name_utf8, bool item = false) const {
    const Variable* v = find(name_utf8, item);
    return v != nullptr ? v->value : -999;
  }
  std::string text(std::string_view name_utf8) const {
    const Variable* v = find(name_utf8, false);
    return v != nullptr ? cp866_to_utf8(v->text.get()) : "<none>";
  }
  // The transcript in UTF-8 (the rows that scrolled off, then the final screen).
  std::string output() const { return transcript.str(); }

  MemoryFileSystem files;
  RunOptions options;
  std::string keys_text;
  std::ostringstream transcript;
  std::ostringstream errors;
  std::unique_ptr<ScriptedPlatform> platform;
  std::unique_ptr<Interpreter> parts;

 private:
  const Variable* find(std::string_view name_utf8, bool item) const {
    // The store's lookups create quoted literals; a test only reads.
    return parts->store.find_variable(utf8_to_cp866(name_utf8), item);
  }
};

// Every quest below ends at a menu; the key script then runs out, and the game ends
// there with its variables as they are.
constexpr std::string_view kMenuAtTheEnd = "btn конец, Конец\nend\n:конец\nend\n";

struct Case {
  const char* name;
  std::string quest;
  std::string keys;
  std::vector<std::pair<std::string, double>> numbers;  // variables and their values
  std::vector<std::pair<std::string, std::string>> texts;  // string variables
  std::vector<std::pair<std::string, double>> items;
};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  Game game(c.quest, c.keys);
  ASSERT_EQ(game.play(), 0) << game.errors.str();
  for (const auto& [name, value] : c.numbers) EXPECT_EQ(game.number(name), value) << name;
  for (const auto& [name, value] : c.texts) EXPECT_EQ(game.text(name), value) << name;
  for (const auto& [name, value] : c.items) EXPECT_EQ(game.number(name, true), value) << name;
  EXPECT_EQ(game.errors.str(), "");
}

TEST(Executor, IfThenElse) {
  const std::string menu(kMenuAtTheEnd);
  const Case cases[] = {
      {"a condition that holds runs its branch to the else",
       "x = 1\nif x = 1 then a = 1 else a = 2\nif x = 2 then b = 1 else b = 2\n"
       "if x = 1 then c = 1 & d = 1 else c = 2\nif x = 2 then e = 1 & f = 1\ng = 5\n" + menu,
       "", {{"a", 1}, {"b", 2}, {"c", 1}, {"d", 1}, {"g", 5}}, {}, {}},
      {"nested ifs find their own else",
       "x = 1\nif x = 1 then if x = 2 then a = 1 else a = 2\n"
       "if x = 2 then if x = 1 then b = 1 else b = 2 else b = 3\n" + menu,
       "", {{"a", 2}, {"b", 3}}, {}, {}},
      {"a condition in a substituted copy, holding and failing",
       "n = 2\nif #n$ = 2 then a = #n$ else a = 9\nif #n$ = 3 then b = 1 else b = #n$+1\n"
       "c = 7\n" + menu,
       "", {{"a", 2}, {"b", 3}, {"c", 7}}, {}, {}},
      {"fractions and NaN hold, zero does not",
       "if 0.5 then a = 1\nif 0 then b = 1 else b = 2\nif 256 then c = 1\n" + menu,
       "", {{"a", 1}, {"b", 2}, {"c", 1}}, {}, {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Executor, JumpsCallsAndReturns) {
  const std::string menu(kMenuAtTheEnd);
  const Case cases[] = {
      {"goto and a goto built by substitution",
       "t = 2\ngoto место#t$\n:место1\nx = 1\n" + menu + ":место2\nx = 2\n" + menu,
       "", {{"x", 2}}, {}, {}},
      {"proc returns behind the call, also from a copy",
       "x = 0\ninstr name=p2\nproc p1\nx = x + 10\nproc #%name$\nx = x + 100\n" + menu +
           ":p1\nx = x + 1\nend\n:p2\nx = x + 2\nend\n",
       "", {{"x", 113}}, {}, {}},
      {"a missing label is passed over",
       "goto нигде\nproc нигде\nx = 1\n" + menu, "", {{"x", 1}}, {}, {}},

      {"forget_procs drops them too, and end then ends the game",
       "x = 0\nproc p\nx = 5\n" + menu + ":p\nx = 1\nforget_procs\n" + menu,
       "", {{"x", 1}}, {}, {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Executor, ButtonsAndTheCommonLocation) {
  const std::string menu(kMenuAtTheEnd);
  const Case cases[] = {
      {"a chosen button enters its location after the common one",
       ":start\nbtn room, В комнату\nend\n:common\nc = c + 1\nend\n:room\nr = 1\n" + menu,
       "Enter\n", {{"c", 1}, {"r", 1}, {"count_room", 1}, {"count_start", 1}},
       {{"current_loc", "room"}, {"previous_loc", "start"}, {"last_btn_caption", "В комнату"}},
       {}},
      {"a phantom cannot be chosen; the next button can",
       ":start\nbtn нет, Фантом\nbtn room, В комнату\nend\n:room\nr = 1\n" + menu,
       "Enter\nDown\nEnter\n", {{"r", 1}}, {}, {}},
      {"a location's menu starts at the button highlighted when it last ended",
       ":start\nbtn a, A\nbtn b, B\nend\n:a\nx = 1\n" + menu + ":b\nx = 2\n" + menu,
       "Down\ni\nEsc\nEnter\n", {{"x", 2}}, {}, {}},
      {"common_2 is chosen by assigning common",
       ":start\ncommon = 2\nbtn room, Дальше\nend\n:common\nc = 1\nend\n:common_2\nc = 2\nend\n"
       ":room\n" + menu,
       "Enter\n", {{"c", 2}}, {}, {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Executor, PausesAndTimedMenus) {
  const std::string menu(kMenuAtTheEnd);
  const Case cases[] = {
      {"a pause without buttons goes on in the same location, counted once",
       ":start\nn = n + 1\npause 1000\nafter = 1\n" + menu, "",
       {{"n", 1}, {"after", 1}, {"count_start", 1}}, {}, {}},
      {"a timed menu that runs out goes on after the pause",
       ":start\nbtn room, Дальше\npause 2000\nt = 1\n" + menu + ":room\nr = 1\n" + menu,
       "wait\n", {{"t", 1}, {"count_start", 1}}, {}, {}},
      {"a button chosen before the time runs out",
       ":start\nbtn room, Дальше\npause 2000\nt = 1\n" + menu + ":room\nr = 1\n" + menu,
       "Enter\n", {{"r", 1}}, {}, {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Executor, TheInventoryAndItemActionsReplayTheLocation) {
  const std::string menu(kMenuAtTheEnd);
  const std::string quest =
      ":start\ninv+ Спички\nn = n + 1\nperkill\n" + menu + ":use_Спички_зажечь\nlit = lit + 1\nend\n";
  const Case cases[] = {
      {"the inventory view: nothing is done twice", quest, "i\nEsc\n", {}, {}, {{"Спички", 1}}},
      {"an item action runs, then the location is shown again", quest, "u\nEnter\nEnter\n",
       {{"lit", 1}}, {}, {{"Спички", 1}}},
      {"leaving the item menu without an action", quest, "u\nEsc\n", {{"lit", -999}}, {},
       {{"Спички", 1}}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Executor, TextStatementsInputAndAnykey) {
  const std::string menu(kMenuAtTheEnd);
  const Case cases[] = {
      {"tokens", "instr s=a,b  c!\ntokens s\n" + menu, "", {{"tokens_num", 3}},
       {{"token1", "a"}, {"token2", "b"}, {"token3", "c"}}, {}},
      {"input into a string and a number, anykey",
       "instr name=x\ninput name\ninput age\nanykey k\nanykey f\n" + menu,
       "type Bob\nEnter\ntype 42 лет\nEnter\nx\nF1\n", {{"age", 42}, {"k", 120}, {"f", 0x3B}},
       {{"name", "Bob"}}, {}},
      {"inv and invkill of one item", "inv+ 3, нож\ninv- нож\ninv+ лампа\ninvkill лампа\n" + menu,
       "", {}, {}, {{"нож", 2}, {"лампа", -999}}},
      {"invkill of every item", "inv+ 2, ключ\ninvkill\ninv+ яблоко\n" + menu, "", {}, {},
       {{"ключ", -999}, {"яблоко", 1}}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Executor, TheKeyboardGoingEndsTheRunAtOnce) {
  // A quest that only jumps meets the step limit; one that waits for a key meets the
  // end of the key script.
  Game loop(":a\nx = x + 1\ngoto a\n");
  EXPECT_EQ(loop.play(), 0);
  EXPECT_GT(loop.number("x"), 1000);
  EXPECT_NE(loop.errors.str().find("step limit"), std::string::npos);

  Game menu(":a\nbtn a, A\nend\n", "Enter\nEnter\n");
  EXPECT_EQ(menu.play(), 0);
  EXPECT_EQ(menu.number("count_a"), 3);
}

TEST(Executor, ErrorLinesShowOnTheScreen) {
  Game game("btn room\nx = (1\ngoto room\n:room\n" + std::string(kMenuAtTheEnd));
  ASSERT_EQ(game.play(), 0);
  const std::string out = game.output();
  EXPECT_NE(out.find("  Ошибка : слишком мало параметров"), std::string::npos) << out;
  EXPECT_NE(out.find("  Ошибка в выражении: не хватает закрывающей скобки"), std::string::npos)
      << out;
}

}  // namespace
}  // namespace zok
