#include "driver/engine.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/command_line.hpp"
#include "platform/cp866.hpp"
#include "platform/memory_file_system_test_support.hpp"
#include "platform/scripted_platform.hpp"

namespace zok {
namespace {

// Games played in process by the engine, as the program plays them in scripted play,
// over files held in memory: a quest and a key script go in; the transcript and the
// variables come out. (The executor's own tests are interp/executor_test.cpp.)
class Game {
 public:
  // The quest and the key script are written in UTF-8; the quest is held as a CP866
  // file (option a) with CR LF line ends. dos_options: option arguments such as "-l".
  explicit Game(std::string_view quest_utf8, std::string_view keys = "",
                std::string_view dos_options = "") {
    std::string quest;
    for (char c : utf8_to_cp866(quest_utf8)) {
      if (c == '\n') quest += '\r';
      quest += c;
    }
    files.add_file("quest.qst", std::move(quest));
    options_text = std::string(dos_options);
    keys_text = std::string(keys);
  }

  // Plays until the player leaves or the key script runs out; returns the status.
  int play(bool snapshots = false) {
    RunOptions options;
    options.source.charset = Charset::Cp866;
    std::istringstream words(options_text);
    for (std::string word; words >> word;) parse_option_argument(word, options);
    options.paths.quest_path = "quest.qst";
    derive_paths(options);
    platform = std::make_unique<ScriptedPlatform>(keys_text, ScriptedOptions{snapshots, 100000},
                                                  transcript, errors);
    engine = std::make_unique<Engine>(*platform, files, options, 7, std::string(56, 'k'));
    status = engine->run_games();
    platform->finish();
    return status;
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
  bool exists(std::string_view name_utf8, bool item = false) const {
    return find(name_utf8, item) != nullptr;
  }
  // The transcript in UTF-8 (the rows that scrolled off, then the final screen).
  std::string output() const { return transcript.str(); }

  MemoryFileSystem files;
  std::string options_text;
  std::string keys_text;
  std::ostringstream transcript;
  std::ostringstream errors;
  std::unique_ptr<ScriptedPlatform> platform;
  std::unique_ptr<Engine> engine;
  int status = -1;

 private:
  const Variable* find(std::string_view name_utf8, bool item) const {
    // The store's lookups create quoted literals; a test only reads.
    VariableStore& store = const_cast<VariableStore&>(engine->store());
    return store.find_variable(utf8_to_cp866(name_utf8), item);
  }
};

constexpr std::string_view kMenuAtTheEnd = "btn конец, Конец\nend\n:конец\nend\n";

TEST(Engine, SaveAndRestore) {
  const std::string quest =
      ":start\ngold = gold + 5\ninstr s=abc\nsave\nbtn room, Дальше\nend\n"
      ":room\ngold = 7\nbtn конец, Конец\nend\n:конец\nend\n";
  Game game(quest, "Enter\nEsc\nr\n");
  ASSERT_EQ(game.play(), 0);
  ASSERT_NE(game.files.find("quest.qsv"), nullptr);
  // Restored at start, which is shown again without running its statements again.
  EXPECT_EQ(game.number("gold"), 5);
  EXPECT_EQ(game.text("s"), "abc");
  EXPECT_EQ(game.number("count_start"), 1);
  EXPECT_EQ(game.number("count_room"), 0);  // not visited when the game was saved

  // Option r restores at once; b plays again from the start.
  Game again(quest, "Esc\nb\n", "-r");
  again.files.add_file("quest.qsv", *game.files.find("quest.qsv"));
  ASSERT_EQ(again.play(), 0);
  EXPECT_EQ(again.number("gold"), 5);
  EXPECT_EQ(again.number("count_start"), 1);
}

TEST(Engine, QuitEndsTheGameAndAsksTheQuestion) {
  Game game("proc p\npln после вызова\n" + std::string(kMenuAtTheEnd) +
            ":p\npln в процедуре\nbtn конец, Конец\nquit\npln после quit\nend\n");
  ASSERT_EQ(game.play(), 0);
  const std::string out = game.output();
  EXPECT_NE(out.find("в процедуре"), std::string::npos) << out;
  EXPECT_EQ(out.find("после"), std::string::npos) << out;
  // The game ended without a menu: the question after it was asked.
  EXPECT_NE(out.find("[b - начать с начала"), std::string::npos) << out;
}

}  // namespace
}  // namespace zok
