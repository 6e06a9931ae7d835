/*
 * Tests the command-line functions by comparing results field by field. split_command_line is run
 * on good argument lists and on bad ones, whose exact error texts are checked.
 * parse_option_argument is checked letter by letter, derive_paths against expected names and log
 * field positions, and read_environment and delay_from_text through a map-backed Environment and
 * many number forms.
 */
#include "driver/command_line.hpp"

#include <gtest/gtest.h>

#include <map>

#include "platform/cp866.hpp"

namespace zok {
namespace {

TEST(SplitCommandLine, LongOptionsAreTakenOutWhereverTheyStand) {
  std::string error;
  // Long options are mixed with DOS arguments. This first list fails only because --record is
  // combined with --keys.
  auto line = split_command_line({"--seed=42", "-a", "--keys=walk.txt", "/l", "--snapshots",
                                  "quest.qst", "--step-limit=0", "--record=x", "--record=y"},
                                 &error);
  // --record with --keys is an error; without the --record pair the rest is good.
  EXPECT_FALSE(line);
  // The second list drops both --record options and adds a second --keys, so the later "--keys=-"
  // must be the one kept.
  line = split_command_line({"--seed=42", "-a", "--keys=walk.txt", "/l", "--snapshots",
                             "quest.qst", "--step-limit=0", "--keys=-", "--svg=shots"},
                            &error);
  ASSERT_TRUE(line) << error;
  // With the long options removed, the DOS arguments keep their relative order.
  EXPECT_EQ(line->dos_arguments, (std::vector<std::string>{"-a", "/l", "quest.qst"}));
  const LongOptions& o = line->long_options;
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.keys_path, "-");  // the later one wins
  EXPECT_TRUE(o.snapshots);
  EXPECT_EQ(o.svg_dir, "shots");
  // "--step-limit=0" must stay an engaged 0, so it still counts as given to the --keys check.
  EXPECT_EQ(o.step_limit, 0u);
  EXPECT_FALSE(o.help || o.version || o.pack_form || o.record_path);

  // 4294967295 is the largest seed accepted. --help and --version only set flags and are checked
  // against no other option.
  line = split_command_line({"--record=game.keys", "--seed=4294967295", "--pack=qs1:out.qs1",
                             "--help", "--version", "q.qst"},
                            &error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->long_options.record_path, "game.keys");
  EXPECT_EQ(line->long_options.seed, 4294967295u);
  EXPECT_EQ(line->long_options.pack_form, "qs1");
  EXPECT_EQ(line->long_options.pack_path, "out.qs1");
  EXPECT_TRUE(line->long_options.help && line->long_options.version);
  EXPECT_FALSE(line->long_options.check);

  line = split_command_line({"-a", "--check", "q.qst"}, &error);
  ASSERT_TRUE(line) << error;
  EXPECT_TRUE(line->long_options.check);
  EXPECT_EQ(line->dos_arguments, (std::vector<std::string>{"-a", "q.qst"}));

  // An empty list is valid and yields an empty CommandLine.
  line = split_command_line({}, &error);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->dos_arguments.empty());
  // A single dash or sign is a DOS argument, not a long option.
  line = split_command_line({"-", "/", "-keys=x"}, &error);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->dos_arguments.size(), 3u);
}

// Each case compares the exact message, so changing a message in command_line.cpp means changing
// its case here.
TEST(SplitCommandLine, UsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"--frobnicate", "q.qst"}, "unknown option --frobnicate"},
      {{"--", "q.qst"}, "unknown option --"},
      {{"--Keys=x"}, "unknown option --Keys=x"},
      {{"--seed=x"}, "--seed=x: not a whole number from 0 to 4294967295"},
      {{"--seed=-1"}, "--seed=-1: not a whole number from 0 to 4294967295"},
      {{"--seed=4294967296"}, "--seed=4294967296: not a whole number from 0 to 4294967295"},
      {{"--seed=1x"}, "--seed=1x: not a whole number from 0 to 4294967295"},
      {{"--seed"}, "--seed needs a value: --seed=N"},
      {{"--seed="}, "--seed needs a value: --seed=N"},
      {{"--keys"}, "--keys needs a value: --keys=FILE"},
      {{"--keys=x", "--step-limit=+5"}, "--step-limit=+5: not a whole number"},
      {{"--keys=x", "--step-limit=18446744073709551616"},
       "--step-limit=18446744073709551616: not a whole number"},
      {{"--snapshots", "q.qst"}, "--snapshots needs --keys=FILE"},
      {{"--keys=x", "--snapshots=yes"}, "--snapshots takes no value"},
      {{"--svg=shots", "q.qst"}, "--svg needs --keys=FILE"},
      {{"--keys=x", "--svg="}, "--svg needs a value: --svg=DIR"},
      {{"--keys=x", "--svg"}, "--svg needs a value: --svg=DIR"},
      {{"--help=me"}, "--help takes no value"},
      {{"--version="}, "--version takes no value"},
      {{"--step-limit=5", "q.qst"},
       "--step-limit is for scripted play: it needs --keys=FILE or --explore"},
      {{"--record=r", "--keys=k"}, "--record is for terminal play: it cannot be used with --keys"},
      {{"--pack=qs2:out"}, "--pack needs the quest file to pack"},
      {{"--pack=qs3:out", "q"}, "--pack=qs3:out: the form is qs1 or qs2"},
      {{"--pack=qs2", "q"}, "--pack=qs2: write --pack=FORM:FILE"},
      {{"--pack=qs2:", "q"}, "--pack=qs2:: write --pack=FORM:FILE"},
      {{"--check"}, "--check needs the quest file to check"},
      {{"--map=x.png", "q"}, "--map=x.png: the map's file name ends in .svg or .dot"},
      {{"--map=x.svg", "--check", "q"},
       "--map reads the quest without playing it: it cannot be used with --check"},
      {{"--explore", "--keys=k", "q"},
       "--explore plays the quest by itself: it cannot be used with --keys"},
      {{"--explore"}, "--explore needs the quest file to explore"},
      {{"--answers=a", "q"}, "--answers and --explore-... are for --explore"},
      {{"--explore", "--explore-seeds=0", "q"}, "--explore-seeds=0: at least 1"},
      {{"--check=yes", "q"}, "--check takes no value"},
      {{"--check", "--keys=k", "q"},
       "--check reads the quest without playing it: it cannot be used with --keys"},
      {{"--record=r", "--check", "q"},
       "--check reads the quest without playing it: it cannot be used with --record"},
      {{"--check", "--pack=qs2:out", "q"},
       "--check reads the quest without playing it: it cannot be used with --pack"},
  };
  for (const Case& c : cases) {
    // Only the first argument is traced, and several cases start with "--keys=x" or "--explore",
    // so a failure there is told apart by the expected message.
    SCOPED_TRACE(c.arguments[0]);
    std::string error;
    EXPECT_FALSE(split_command_line(c.arguments, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(ParseOptionArgument, LettersAndStrangeArguments) {
  struct Case {
    std::string text;
    bool strange;
    RunOptions want;
  };
  // This builds the expected RunOptions from a default one with the given changes applied.
  auto with = [](auto change) {
    RunOptions o;
    change(o);
    return o;
  };
  const Case cases[] = {
      {"-a", false, with([](RunOptions& o) { o.source.charset = Charset::Cp866; })},
      {"/A", false, with([](RunOptions& o) { o.source.charset = Charset::Cp866; })},
      {"-c", false, with([](RunOptions& o) { o.source.qs1 = true; })},
      {"-D", false, with([](RunOptions& o) { o.play.trace = true; })},
      {"-l", false, with([](RunOptions& o) { o.play.write_log = true; })},
      {"-r", false, with([](RunOptions& o) { o.play.restore_at_start = true; })},
      {"-nocp", false, with([](RunOptions& o) { o.play.count_prefix = false; })},
      {"-NOCP", false, with([](RunOptions& o) { o.play.count_prefix = false; })},
      {"-nocpr", false, with([](RunOptions& o) { o.play.count_prefix = false, o.play.restore_at_start = true; })},
      {"-al", false, with([](RunOptions& o) { o.source.charset = Charset::Cp866, o.play.write_log = true; })},
      {"-nocpl", false, with([](RunOptions& o) { o.play.count_prefix = false, o.play.write_log = true; })},
      {"-", false, RunOptions{}},
      {"/", false, RunOptions{}},
      {"-x", true, RunOptions{}},
      {"-axl", true, with([](RunOptions& o) { o.source.charset = Charset::Cp866, o.play.write_log = true; })},
      {"-no", true, RunOptions{}},
      {"-n", true, RunOptions{}},
      // The letter after a failed n is read again: "-nr" restores.
      {"-nr", true, with([](RunOptions& o) { o.play.restore_at_start = true; })},
      {"-nocp-", true, with([](RunOptions& o) { o.play.count_prefix = false; })},
      {"a", true, RunOptions{}},
      {"quest.qst", true, RunOptions{}},
      {"", true, RunOptions{}},
      {"+a", true, RunOptions{}},
      {utf8_to_cp866("-Аa"), true, with([](RunOptions& o) { o.source.charset = Charset::Cp866; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts from a fresh default RunOptions, and only the six fields the letters can
    // touch are compared.
    RunOptions o;
    EXPECT_EQ(parse_option_argument(c.text, o), c.strange);
    EXPECT_EQ(o.source.charset, c.want.source.charset);
    EXPECT_EQ(o.source.qs1, c.want.source.qs1);
    EXPECT_EQ(o.play.trace, c.want.play.trace);
    EXPECT_EQ(o.play.write_log, c.want.play.write_log);
    EXPECT_EQ(o.play.count_prefix, c.want.play.count_prefix);
    EXPECT_EQ(o.play.restore_at_start, c.want.play.restore_at_start);
  }
}

// The field column is the index of the first blank in the log name; for the empty path it is 1.
TEST(DerivePaths, ExtensionReplaced) {
  struct Case {
    const char* quest;
    const char* save;
    const char* log;  // with write_log
    size_t field;
  } cases[] = {
      {"GAME.QST", "GAME.qsv", "GAME.   ", 5},
      {"QUEST.QST", "QUEST.qsv", "QUEST.   ", 6},
      {"C:\\Q.D\\GAME", "C:\\Q.D\\GAME.qsv", "C:\\Q.D\\GAME.   ", 12},
      {"A.B\\QUEST", "A.B\\QUEST.qsv", "A.B\\QUEST.   ", 10},
      {"a.b/quest", "a.b/quest.qsv", "a.b/quest.   ", 10},
      {"games/a.b/quest.qst", "games/a.b/quest.qsv", "games/a.b/quest.   ", 16},
      {".QST", ".QST.qsv", ".QST.   ", 5},
      {"x.", "x.qsv", "x.   ", 2},
      {"a.tar.gz", "a.tar.qsv", "a.tar.   ", 6},
      {"dir/.hidden", "dir/.qsv", "dir/.   ", 5},
      {"q", "q.qsv", "q.   ", 2},
      {"", ".qsv", ".   ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quest);
    // Both calls use the same RunOptions: first without write_log, checking that the log name
    // stays empty, then with it. The quest path must come through unchanged.
    RunOptions o;
    o.paths.quest_path = c.quest;
    derive_paths(o);
    EXPECT_EQ(o.paths.save_path, c.save);
    EXPECT_EQ(o.paths.log_path, "");
    o.play.write_log = true;
    derive_paths(o);
    EXPECT_EQ(o.paths.save_path, c.save);
    EXPECT_EQ(o.paths.log_path, c.log);
    EXPECT_EQ(o.paths.log_number_field, c.field);
    EXPECT_EQ(o.paths.quest_path, c.quest);
  }
}

class MapEnvironment : public Environment {
 public:
  std::map<std::string, std::string> values;
  // A name missing from the map is unset; a name mapped to an empty string is set, which is how
  // the empty ZOK_DELAY case reaches delay_from_text.
  std::optional<std::string> get(const std::string& name) const override {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

TEST(ReadEnvironment, CodingAndDelay) {
  struct Case {
    std::optional<std::string> coding, delay;
    std::optional<Charset> charset;
    double delay_default;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, 10},
      {"dos", "25.9", Charset::Cp866, 25},
      {"DOS", "", Charset::Cp866, 0},
      {"Dos", "abc", Charset::Cp866, 0},
      {"DOS866", "-1", std::nullopt, 4294967295.0},
      {"", "4294967296", std::nullopt, 0},
      {" dos", "  +7e2ms", std::nullopt, 700},
      {"utf8", std::nullopt, Charset::Utf8, 10},
      {"UTF-8", std::nullopt, Charset::Utf8, 10},
      {"utf16", std::nullopt, std::nullopt, 10},
  };
  for (const Case& c : cases) {
    MapEnvironment env;
    if (c.coding) env.values["ZOK_CODING"] = *c.coding;
    if (c.delay) env.values["ZOK_DELAY"] = *c.delay;
    RunOptions o;
    read_environment(env, o);
    SCOPED_TRACE(c.delay.value_or("(unset)"));
    EXPECT_TRUE(o.source.charset == c.charset);
    EXPECT_EQ(o.play.delay_default, c.delay_default);
  }
  // The environment never undoes option a.
  for (const char* coding : {"win", "utf8"}) {
    SCOPED_TRACE(coding);
    MapEnvironment env;
    env.values["ZOK_CODING"] = coding;
    RunOptions o;
    o.source.charset = Charset::Cp866;
    read_environment(env, o);
    EXPECT_TRUE((o.source.charset == Charset::Cp866));
  }
}

// Worked wraps: "-25.9" gives 4294967271, "4294967297.7" gives 1 and "1e10" gives 1410065408.
// "1e400" and "1e-400" are out of range and give 0, and reading stops at 'x' in "0x10" and at ','
// in "1,5".
TEST(ReadEnvironment, DelayNumbers) {
  struct Case {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"10", 10},          {"25.9", 25},        {"-25.9", 4294967271u}, {"  \t42", 42},
      {"+3", 3},           {".5", 0},           {"7.", 7},              {"1e3", 1000},
      {"1.5E+2", 150},     {"2e-1", 0},         {"12abc", 12},          {"3e", 3},
      {"3e+", 3},          {"1e", 1},           {"-", 0},               {".", 0},
      {"+.e1", 0},         {"abc", 0},          {"", 0},                {" ", 0},
      {"4294967295", 4294967295u},              {"4294967296", 0},      {"4294967297.7", 1},
      {"-4294967296", 0},  {"1e10", 1410065408}, {"1e400", 0},          {"1e-400", 0},
      {"inf", 0},          {"nan", 0},          {"0x10", 0},            {"1,5", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(delay_from_text(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace zok
