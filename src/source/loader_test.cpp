#include "source/loader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/cp866.hpp"
#include "platform/fake_platform_test_support.hpp"
#include "platform/memory_file_system_test_support.hpp"
#include "source/code_page.hpp"
#include "source/line_ends.hpp"
#include "source/pack.hpp"
#include "source/qs1.hpp"
#include "source/reference_loading_test_support.hpp"

namespace zok {
namespace {

std::string test_key() {
  std::string key;
  for (int i = 0; i < 56; ++i) key.push_back(static_cast<char>(200 - i * 3));
  return key;
}

// Russian text as a Windows-1251 quest file holds it.
std::string cp1251(std::string_view utf8) {
  std::string s = utf8_to_cp866(utf8);
  convert_text(s.data(), s.size(), ConvertMode::FileName, Charset::Windows1251);
  return s;
}

std::string prepared(const std::string& cp866_text) {
  return std::string(1, '\0') + cp866_text + "\r\nend\r\n";
}

class LoaderTest : public ::testing::Test {
 protected:
  LoaderTest() { container.prepare(test_key()); }

  int load(const std::string& path = "quest.qst", SourceMap* map = nullptr) {
    QuestLoader loader(options, files, platform, container, sources);
    loader.set_limits(max_depth, kMaxTextSize);
    return loader.load_quest(path, &facts, map);
  }
  // "file:line" of the first occurrence of `what` in the prepared text.
  std::string place_of(const SourceMap& map, std::string_view what) const {
    const size_t at = text().find(what);
    if (at == std::string::npos) return "<not in the text>";
    const SourcePlace p = map.locate(static_cast<uint32_t>(at));
    return map.file_name(p.file) + ":" + std::to_string(p.line);
  }
  // Loads a saved game of a quest known by `quest`.
  int load_save(const std::string& path) {
    QuestLoader loader(options, files, platform, container, sources);
    return loader.load_save_script(path, quest);
  }
  std::string text() const {
    return sources.entries.empty() ? std::string("<none>") : sources.entries[0].bytes;
  }
  // The screen rows that hold anything, and their attributes.
  std::vector<std::string> screen_lines() const {
    std::vector<std::string> lines;
    for (int r = 1; r <= kScreenRows; ++r) {
      std::string row = platform.row_text(r);
      if (!row.empty()) lines.push_back(row);
    }
    return lines;
  }

  SourceOptions options;
  QuestFacts facts;  // what the last load of a quest found out
  QuestFacts quest;  // the quest whose saved games load_save reads
  MemoryFileSystem files;
  FakePlatform platform;
  Container container;
  SourceTable sources;
  int max_depth = kMaxIncludeDepth;
};

TEST_F(LoaderTest, PlainQuests) {
  struct Case {
    const char* what;
    std::string file;
    bool cp866;
    std::string text;  // prepared, without byte 0 and the appended end
  };
  const std::vector<Case> cases = {
      {"empty file", "", false, ""},
      {"comment in printed text", cp1251("pln Цена; 5 рублей\r\n"), false,
       utf8_to_cp866("pln Цена\r\n")},
      {"й and an em dash", "\xE9\x97", false, "\xA9-"},
      {"option a converts nothing", "\xE9\x97", true, "\xE9\x97"},
      {"last line without a line end", ":a\r\npln x", false, ":a\r\npln x"},
      {"continued line", "pln Hello,\r\n  _ world\r\n", false, "pln Hello, world\r\n"},
      {"LF line ends become CR LF", ":a\npln x ; c\npln y\n", false,
       ":a\r\npln x \r\npln y\r\n"},
      {"LF line ends: continued line", "pln Hello,\n  _ world\n", false, "pln Hello, world\r\n"},
      {"a lone CR stays", ":a\rpln x\r\n", false, ":a\rpln x\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    files.add_file("quest.qst", c.file);
    options.charset = c.cp866 ? Charset::Cp866 : Charset::Windows1251;
    ASSERT_EQ(load(), kLoaded);
    EXPECT_EQ(text(), prepared(c.text));
    EXPECT_EQ(sources.count(), 1u);
  }
  EXPECT_EQ(prepared("").size(), 8u);
  EXPECT_FALSE(facts.container);
  EXPECT_TRUE(screen_lines().empty());
}

// Each file's line ends are settled on their own, whatever its form: an LF quest, a
// CR LF file included in it and an LF file included in that, in a container and in
// the qs1 form, come out with CR LF everywhere.
TEST_F(LoaderTest, LineEndsAreSettledInEveryFile) {
  files.add_file("quest.qst", ":a\npln 1 ; one\ninclude \"b.qst\"\nend\n");
  files.add_file("b.qst", "pln 2\r\ninclude \"c.qst\"\r\n");
  files.add_file("c.qst", container.wrap_container("pln 3\n  _ 4\n"));
  const std::string expected = prepared(":a\r\npln 1 \r\npln 2\r\npln 3 4\r\n\r\n\r\nend\r\n");
  ASSERT_EQ(load(), kLoaded);
  EXPECT_EQ(text(), expected);

  // The same files in the qs1 form.
  std::string error;
  files.add_file("c.qst", "pln 3\n  _ 4\n");
  for (const char* name : {"quest", "b", "c"}) {
    const std::string plain = std::string(name) + ".qst";
    ASSERT_EQ(pack_quest(plain, "qs1", std::string(name) + ".qs1", files, test_key(), &error), 0);
    if (plain != "quest.qst") files.add_file(plain, *files.find(std::string(name) + ".qs1"));
  }
  options.qs1 = true;
  ASSERT_EQ(load("quest.qs1"), kLoaded);
  EXPECT_EQ(text(), expected);
}

TEST_F(LoaderTest, IncludesAreSplicedAndSearchedAgain) {
  files.add_file("quest.qst", cp1251(":start\r\npln Начало\r\ninclude \"part2.qst\"\r\nend\r\n"));
  files.add_file("part2.qst", cp1251(":part2\r\npln Вторая ; comment\r\ninclude\t\"part3.qst\""));
  files.add_file("part3.qst", "pln three\r\n");
  ASSERT_EQ(load(), kLoaded);
  EXPECT_EQ(text(), prepared(utf8_to_cp866(":start\r\npln Начало\r\n:part2\r\npln Вторая \r\n"
                                           "pln three\r\n\r\nend\r\n")));
}

TEST_F(LoaderTest, AMissingIncludeStaysAsWritten) {
  files.add_file("quest.qst",
                 cp1251("include \"nowhere.qst\"\r\nx include\"\r\ninclude \"Нет.qst\"\r\n"));
  ASSERT_EQ(load(), kLoaded);
  // The name in the text is mapped back to Windows-1251 bytes.
  EXPECT_EQ(text(), prepared("include \"nowhere.qst\"\r\nx include\"\r\ninclude \"" +
                             cp1251("Нет") + ".qst\"\r\n"));
  EXPECT_TRUE(screen_lines().empty());
  EXPECT_TRUE(platform.reports.empty());
}

TEST_F(LoaderTest, IncludeNamesFollowDosHabits) {
  struct Case {
    const char* what;
    std::string quest_path;
    std::string name;                                       // as the quest writes it (Windows-1251)
    std::vector<std::pair<std::string, std::string>> disk;  // path (UTF-8), content
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"backslash separates folders", "quest.qst", "sub\\part.qst", {{"sub/part.qst", "P"}}, "P"},
      {"case ignored", "quest.qst", "SUB\\Part.QST", {{"sub/part.qst", "P"}}, "P"},
      {"beside the quest", "q/quest.qst", "part.qst", {{"q/part.qst", "Q"}}, "Q"},
      {"beside the quest first, then the current folder",
       "q/quest.qst",
       "part.qst",
       {{"part.qst", "C"}, {"q/part.qst", "Q"}},
       "Q"},
      {"the current folder when the quest's has none",
       "q/quest.qst",
       "part.qst",
       {{"part.qst", "C"}, {"q/other.qst", "Q"}},
       "C"},
      {"ignoring case: beside the quest first",
       "q/quest.qst",
       "PART.QST",
       {{"part.qst", "C"}, {"q/Part.qst", "Q"}},
       "Q"},
      {"an exact name beside the quest before a case-insensitive one here",
       "q/quest.qst",
       "Part.qst",
       {{"part.qst", "C"}, {"q/Part.qst", "Q"}},
       "Q"},
      {"UTF-8 file name", "quest.qst", cp1251("Глава.qst"), {{"Глава.qst", "G"}}, "G"},
      {"UTF-8 file name in another case",
       "quest.qst",
       cp1251("ГЛАВА.qst"),
       {{"глава.qst", "g"}},
       "g"},
      {"Windows-1251 file name",
       "quest.qst",
       cp1251("Глава.qst"),
       {{cp1251("Глава.qst"), "W"}},
       "W"},
      {"absolute", "q/quest.qst", "\\abs\\p.qst", {{"/abs/p.qst", "A"}}, "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    files.files.clear();
    for (const auto& [path, content] : c.disk) files.add_file(path, content);
    files.add_file(c.quest_path, "include \"" + c.name + "\"\r\n");
    ASSERT_EQ(load(c.quest_path), kLoaded);
    EXPECT_EQ(text(), prepared(c.expected + "\r\n"));
  }
}

TEST_F(LoaderTest, SelfIncludeStopsAt64LevelsAndIsReportedOnce) {
  files.add_file("quest.qst", "include \"loop.qst\"\r\n");
  files.add_file("loop.qst", "x\r\ninclude \"loop.qst\"");
  platform.screen().set_attr(0x1E);
  ASSERT_EQ(load(), kLoaded);
  std::string expected;
  for (int i = 0; i < 64; ++i) expected += "x\r\n";
  expected += "include \"loop.qst\"\r\n";
  EXPECT_EQ(text(), prepared(expected));
  std::vector<std::string> lines = screen_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "include \"loop.qst\"" +
                          utf8_to_cp866(": включения вложены глубже 64 уровней, файл не вставлен"));
  EXPECT_EQ(platform.screen().at(1, 1).attr, kIncludeReportAttr);
  EXPECT_EQ(platform.screen().attr(), 0x1E);
}

TEST_F(LoaderTest, AFileThatIncludesItselfTwiceStopsAtTheGrowthLimit) {
  // Each level would double the text: 2^64 copies without a limit on the growth.
  files.add_file("quest.qst", ":start\r\ninclude \"twice.qst\"\r\nend\r\n");
  files.add_file("twice.qst", "x include \"twice.qst\" include \"twice.qst\"\r\n");
  QuestLoader loader(options, files, platform, container, sources);
  loader.set_limits(kMaxIncludeDepth, kMaxTextSize, 1000);
  ASSERT_EQ(loader.load_quest("quest.qst"), kLoaded);
  const std::string& t = text();
  const size_t quest_size = files.find("quest.qst")->size();
  EXPECT_LE(t.size(), 1 + quest_size + 7 + 1000);
  EXPECT_GT(t.size(), 1 + quest_size + 7 + 1000 - 60);  // filled up to the limit
  EXPECT_EQ(t.substr(0, 10), std::string("\0:start\r\nx ", 10));
  EXPECT_EQ(t.substr(t.size() - 7), "\r\nend\r\n");
  std::vector<std::string> lines = screen_lines();
  ASSERT_EQ(lines.size(), 1u);  // once, though many directives stay
  EXPECT_EQ(lines[0], "include \"twice.qst\"" +
                          utf8_to_cp866(": текст квеста стал бы слишком длинным, файл не вставлен"));
}

TEST_F(LoaderTest, ContainersAsIncludes) {
  std::string good = container.wrap_container(cp1251("pln Тайна\r\n"));
  std::string damaged = good;
  damaged[damaged.size() - 1] ^= 1;
  std::string other_version = good;
  other_version[46] = 7;
  files.add_file("good.qs2", good);
  files.add_file("bad.qs2", damaged);
  files.add_file("new.qs2", other_version);
  files.add_file("quest.qst",
                 "include \"good.qs2\"\r\ninclude \"bad.qs2\"\r\ninclude \"bad.qs2\"\r\n"
                 "include \"new.qs2\"\r\n");
  ASSERT_EQ(load(), kLoaded);
  EXPECT_EQ(text(),
            prepared(utf8_to_cp866("pln Тайна\r\n\r\n") +
                     "include \"bad.qs2\"\r\ninclude \"bad.qs2\"\r\ninclude \"new.qs2\"\r\n"));
  EXPECT_FALSE(facts.container);  // only the quest file itself counts
  std::vector<std::string> lines = screen_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "include \"bad.qs2\"" + utf8_to_cp866(": qs2-файл поврежден, файл не вставлен"));
  EXPECT_EQ(lines[1],
            "include \"new.qs2\"" +
                utf8_to_cp866(": эта версия формата qs2 не поддерживается, файл не вставлен"));
}

TEST_F(LoaderTest, TextLongerThanTheLimitKeepsTheInclude) {
  files.add_file("quest.qst", "include \"big.qst\"\r\ninclude \"small.qst\"\r\n");
  files.add_file("big.qst", std::string(100, 'b'));
  files.add_file("small.qst", "s");
  QuestLoader loader(options, files, platform, container, sources);
  loader.set_limits(kMaxIncludeDepth, 90);
  ASSERT_EQ(loader.load_quest("quest.qst"), kLoaded);
  EXPECT_EQ(text(), prepared("include \"big.qst\"\r\ns\r\n"));
  ASSERT_EQ(screen_lines().size(), 1u);
  EXPECT_EQ(screen_lines()[0].substr(0, 18), "include \"big.qst\":");
}

TEST_F(LoaderTest, AQuestLongerThanPositionsReachIsRefused) {
  // The real limit is 4 GiB; the rule is the same at 100 bytes.
  files.add_file("quest.qst", std::string(100, 'q'));
  QuestLoader loader(options, files, platform, container, sources);
  loader.set_limits(kMaxIncludeDepth, 100);
  EXPECT_EQ(loader.load_quest("quest.qst"), kLoadFailed);
  EXPECT_EQ(platform.reports, std::vector<std::string>{"quest.qst: File too large"});
  EXPECT_TRUE(sources.entries.empty());
  // 92 bytes and the 8 of the leading NUL and the appended end fit exactly.
  files.add_file("quest.qst", std::string(92, 'q'));
  EXPECT_EQ(loader.load_quest("quest.qst"), kLoaded);
  EXPECT_EQ(text().size(), 100u);
}

// A saved game has a limit of its own (256 MiB), far below the text's: the rule at 100.
TEST_F(LoaderTest, ASavedGameLongerThanItsLimitIsRefused) {
  QuestLoader loader(options, files, platform, container, sources);
  loader.set_save_limit(100);
  files.add_file("quest.qsv", std::string(101, 'q'));
  EXPECT_EQ(loader.load_save_script("quest.qsv", quest), kLoadFailed);
  EXPECT_EQ(platform.reports, std::vector<std::string>{"quest.qsv: File too large"});
  EXPECT_FALSE(sources.restore_buffer);
  files.add_file("quest.qsv", std::string(100, 'q'));
  EXPECT_EQ(loader.load_save_script("quest.qsv", quest), kLoaded);
}

TEST_F(LoaderTest, UnreadableQuests) {
  files.add_file("dir/inside.qst", "x");
  files.add_file("locked.qst", "x");
  files.unreadable.insert("locked.qst");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"dir", "dir: not a regular file"},
      {"locked.qst", "locked.qst: Permission denied"},
      {"missing.qst", "missing.qst: No such file or directory"},
  };
  for (const auto& [path, report] : cases) {
    SCOPED_TRACE(path);
    platform.reports.clear();
    EXPECT_EQ(load(path), kLoadFailed);
    ASSERT_EQ(platform.reports.size(), 1u);
    EXPECT_EQ(platform.reports[0], report);
    EXPECT_TRUE(sources.entries.empty());
  }
}

TEST_F(LoaderTest, DamagedQuestContainers) {
  std::string good = container.wrap_container(":a\r\npln x\r\n");
  std::string version = good;
  version[46] = 2;
  const std::vector<std::tuple<const char*, std::string, int, std::string>> cases = {
      {"cut short", good.substr(0, good.size() - 1), kDamagedContainer, "qs2-файл поврежден"},
      {"a changed byte", good.substr(0, 60) + char(good[60] ^ 1) + good.substr(61),
       kDamagedContainer, "qs2-файл поврежден"},
      {"header that does not fit", good.substr(0, 50), kDamagedContainer, "qs2-файл поврежден"},
      {"wrong version", version, kUnsupportedVersion, "эта версия формата qs2 не поддерживается"},
  };
  for (const auto& [what, data, result, message] : cases) {
    SCOPED_TRACE(what);
    platform.screen().clear_screen();
    files.add_file("quest.qs2", data);
    EXPECT_EQ(load("quest.qs2"), result);
    EXPECT_EQ(screen_lines(), std::vector<std::string>{utf8_to_cp866(message)});
    EXPECT_EQ(platform.screen().col(), 1);  // the message ends with CR LF
    EXPECT_TRUE(sources.entries.empty());
  }
}

TEST_F(LoaderTest, GarbageAndHugeLinesLoadWithoutHarm) {
  std::mt19937 rng(7);
  std::string garbage(1 << 16, '\0');
  for (size_t i = 0; i < garbage.size(); i += 3) garbage[i] = static_cast<char>(rng());
  files.add_file("garbage.qst", garbage);
  ASSERT_EQ(load("garbage.qst"), kLoaded);
  auto expected = reference::prepare_quest(
      garbage, options, container, [](const std::string&) { return std::nullopt; },
      kMaxIncludeDepth);
  EXPECT_EQ(text(), *expected);

  files.add_file("nul.qst", std::string(1 << 20, '\0'));
  ASSERT_EQ(load("nul.qst"), kLoaded);
  EXPECT_EQ(text(), prepared(std::string(1 << 20, '\0')));

  // 100 MB in one line, with a comment that runs to the appended line end.
  std::string line(100u << 20, 'a');
  line[50] = ';';
  files.add_file("line.qst", std::move(line));
  ASSERT_EQ(load("line.qst"), kLoaded);
  EXPECT_EQ(text(), prepared(std::string(50, 'a')));
}

TEST_F(LoaderTest, QuestInAContainer) {
  const std::string plain = cp1251(":start\r\npln Привет ; hi\r\nend\r\n");
  files.add_file("plain.qst", plain);
  ASSERT_EQ(load("plain.qst"), kLoaded);
  const std::string expected = text();

  files.add_file("quest.dat", container.wrap_container(plain));
  ASSERT_EQ(load("quest.dat"), kLoaded);
  EXPECT_EQ(text(), expected);
  EXPECT_TRUE(facts.container);
}

TEST_F(LoaderTest, Qs1QuestAndItsIncludesAreUnscrambled) {
  std::string quest = "pln a\r\ninclude \"part.qs1\"\r\n";
  std::string part = cp1251("pln Б\r\n");
  qs1_scramble(quest.data(), quest.size());
  qs1_scramble(part.data(), part.size());
  files.add_file("quest.qs1", quest);
  files.add_file("part.qs1", part);
  options.qs1 = true;
  ASSERT_EQ(load("quest.qs1"), kLoaded);
  EXPECT_EQ(text(), prepared(utf8_to_cp866("pln a\r\npln Б\r\n\r\n")));
}

TEST_F(LoaderTest, PlainQuestLoadedWithOptionCComesOutScrambled) {
  files.add_file("quest.qst", "pln a\r\n");
  options.qs1 = true;
  options.charset = Charset::Cp866;
  ASSERT_EQ(load(), kLoaded);
  std::string scrambled = "pln a\r\n";
  qs1_scramble(scrambled.data(), scrambled.size());
  EXPECT_EQ(text(), prepared(scrambled));  // the appended end stays readable
}

TEST_F(LoaderTest, SaveScripts) {
  const std::string script = "perkill\r\n;note\r\ninclude \"x.qst\"\r\nv = 1\r\n";
  files.add_file("plain.qsv", script);
  files.add_file("wrapped.qsv", container.wrap_container(script));
  std::string damaged = container.wrap_container(script);
  damaged.pop_back();
  files.add_file("damaged.qsv", damaged);

  // A plain quest: a plain script as it is (no includes, no comment removal).
  ASSERT_EQ(load_save("plain.qsv"), kLoaded);
  ASSERT_TRUE(sources.restore_buffer);
  EXPECT_EQ(sources.restore_buffer->bytes, prepared(script));
  EXPECT_TRUE(sources.entries.empty());

  ASSERT_EQ(load_save("wrapped.qsv"), kLoaded);
  EXPECT_EQ(sources.restore_buffer->bytes, prepared(";" + std::string(53, ' ') + "\r\n" + script));

  // A qs2 quest takes only containers.
  quest.container = true;
  EXPECT_EQ(load_save("plain.qsv"), kNotContainer);
  EXPECT_FALSE(sources.restore_buffer);
  EXPECT_EQ(load_save("damaged.qsv"), kDamagedContainer);
  ASSERT_EQ(load_save("wrapped.qsv"), kLoaded);
  EXPECT_TRUE(sources.restore_buffer);

  EXPECT_TRUE(screen_lines().empty());
  EXPECT_TRUE(platform.reports.empty());
  EXPECT_EQ(load_save("missing.qsv"), kLoadFailed);
  EXPECT_EQ(platform.reports, std::vector<std::string>{"missing.qsv: No such file or directory"});
}

// A packed quest loads to exactly the text of its source.
TEST_F(LoaderTest, PackedQuestsLoadLikeTheirSource) {
  const std::string source =
      cp1251(":start\r\npln Привет /* a\r\n b */мир\r\ninclude \"part.qst\"\r\n");
  files.add_file("quest.qst", source);
  files.add_file("part.qst", "pln part\r\n");
  ASSERT_EQ(load(), kLoaded);
  const std::string expected = text();

  std::string error = "x";
  ASSERT_EQ(pack_quest("quest.qst", "qs2", "quest.qs2", files, test_key(), &error), 0);
  EXPECT_EQ(error, "");
  ASSERT_EQ(pack_quest("quest.qst", "qs1", "quest.qs1", files, test_key(), &error), 0);
  EXPECT_NE(*files.find("quest.qs1"), source);
  EXPECT_EQ(files.find("quest.qs1")->size(), source.size());

  ASSERT_EQ(load("quest.qs2"), kLoaded);
  EXPECT_EQ(text(), expected);
  // qs1 applies to includes as well: the author packs them too.
  ASSERT_EQ(pack_quest("part.qst", "qs1", "part.qs1", files, test_key(), &error), 0);
  files.add_file("part.qst", *files.find("part.qs1"));
  options.qs1 = true;
  ASSERT_EQ(load("quest.qs1"), kLoaded);
  EXPECT_EQ(text(), expected);
}

// UTF-8 quests: each file is judged on its own, the options can force a set, and a
// character CP866 lacks is reported once per file with the line of the first.
TEST_F(LoaderTest, Utf8QuestsAndTheirIncludes) {
  const std::string utf8_quest = "\xEF\xBB\xBF:начало\r\npln Привет — мир\r\ninclude \"a.qst\"\r\n"
                                 "include \"b.qst\"\r\npln «ёлка» €\r\n";
  files.add_file("quest.qst", utf8_quest);
  files.add_file("a.qst", cp1251("pln Ёж\r\n"));       // Windows-1251
  files.add_file("b.qst", "pln Ёж — ёж\r\npln ✓\r\n");  // UTF-8 without the mark
  ASSERT_EQ(load(), kLoaded);
  EXPECT_EQ(facts.charset, Charset::Utf8);
  EXPECT_EQ(text(), prepared(utf8_to_cp866(":начало\r\npln Привет - мир\r\npln Ёж\r\n\r\n"
                                           "pln Ёж - ёж\r\npln _\r\n\r\npln <ёлка> _\r\n")));
  EXPECT_EQ(screen_lines(),
            (std::vector<std::string>{
                utf8_to_cp866("quest.qst:2: предупреждение: знаки, которых нет в кодировке CP866, "
                              "заменены"),
                utf8_to_cp866("b.qst:1: предупреждение: знаки, которых нет в кодировке CP866, "
                              "заменены")}));
  EXPECT_EQ(platform.screen().at(1, 1).attr, kIncludeReportAttr);

  // A Windows-1251 quest with a UTF-8 include: the quest stays Windows-1251.
  platform.screen().clear_screen();
  files.add_file("quest.qst", cp1251("pln Ёж\r\ninclude \"b.qst\"\r\n"));
  ASSERT_EQ(load(), kLoaded);
  EXPECT_EQ(facts.charset, Charset::Windows1251);
  EXPECT_EQ(text(), prepared(utf8_to_cp866("pln Ёж\r\npln Ёж - ёж\r\npln _\r\n\r\n")));

  // Option a (or ZOK_CODING=dos) reads every file as CP866; ZOK_CODING=utf8 every file
  // as UTF-8, a Windows-1251 letter then being malformed.
  platform.screen().clear_screen();
  options.charset = Charset::Cp866;
  files.add_file("quest.qst", "pln \xD0\x96\r\n");
  ASSERT_EQ(load(), kLoaded);
  EXPECT_EQ(facts.charset, Charset::Cp866);
  EXPECT_EQ(text(), prepared("pln \xD0\x96\r\n"));
  options.charset = Charset::Utf8;
  files.add_file("quest.qst", "pln a\r\npln \xC6\r\n");
  ASSERT_EQ(load(), kLoaded);
  EXPECT_EQ(facts.charset, Charset::Utf8);
  EXPECT_EQ(text(), prepared("pln a\r\npln _\r\n"));
  EXPECT_EQ(screen_lines().size(), 1u);
  EXPECT_EQ(screen_lines()[0].substr(0, 12), "quest.qst:2:");
}

// A saved game is read in the character set it was written in, never judged from its
// bytes: the quest's, else UTF-8 after a byte order mark. "ЕЁ" in Windows-1251 (C5 A8)
// is well-formed UTF-8 by chance (Ũ). Line ends are settled as a quest's are: an editor
// may have saved the file with LF.
TEST_F(LoaderTest, SavedGamesAreReadInTheSetTheyWereWrittenIn) {
  struct Case {
    const char* what;
    Charset quest;
    bool container;
    std::string file;  // the plain script
  };
  const std::vector<Case> cases = {
      {"a save of a Windows-1251 quest", Charset::Windows1251, false, cp1251("instr s=ЕЁ\r\n")},
      {"with LF line ends", Charset::Windows1251, false, cp1251("instr s=ЕЁ\n")},
      {"a save of a UTF-8 quest", Charset::Utf8, false, "instr s=ЕЁ\r\n"},
      {"a save of a CP866 quest", Charset::Cp866, false, utf8_to_cp866("instr s=ЕЁ\r\n")},
      {"a byte order mark: an editor's UTF-8", Charset::Windows1251, false,
       "\xEF\xBB\xBFinstr s=ЕЁ\n"},
      {"a container's script", Charset::Windows1251, true, cp1251("instr s=ЕЁ\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    quest.charset = c.quest;
    quest.container = c.container;
    files.add_file("quest.qsv", c.container ? container.wrap_container(c.file) : c.file);
    ASSERT_EQ(load_save("quest.qsv"), kLoaded);
    std::string read = "instr s=ЕЁ\r\n";
    if (c.container) read = ";" + std::string(53, ' ') + "\r\n" + read;
    EXPECT_EQ(sources.restore_buffer->bytes, prepared(utf8_to_cp866(read)));
  }
  EXPECT_TRUE(screen_lines().empty());
}

// A UTF-8 quest is packed in Windows-1251 and loads from the package as it does itself.
TEST_F(LoaderTest, PackingAUtf8Quest) {
  const std::string source = "\xEF\xBB\xBF:start\r\npln Привет — «мир»\r\n";
  files.add_file("quest.qst", source);
  ASSERT_EQ(load(), kLoaded);
  const std::string expected = text();
  std::string error;
  std::string warning = "x";
  ASSERT_EQ(pack_quest("quest.qst", "qs1", "quest.qs1", files, test_key(), &error, &warning), 0);
  EXPECT_EQ(warning, "x");
  std::string unscrambled = *files.find("quest.qs1");
  qs1_scramble(unscrambled.data(), unscrambled.size());
  EXPECT_EQ(unscrambled, cp1251(":start\r\npln Привет ") + "\x97 \xAB" + cp1251("мир") + "\xBB\r\n");
  ASSERT_EQ(pack_quest("quest.qst", "qs2", "quest.qs2", files, test_key(), &error, &warning), 0);
  ASSERT_EQ(load("quest.qs2"), kLoaded);
  EXPECT_EQ(text(), expected);
  EXPECT_EQ(facts.charset, Charset::Windows1251);

  files.add_file("box.qst", "pln a\npln \u2554\u2550\n");
  ASSERT_EQ(pack_quest("box.qst", "qs2", "box.qs2", files, test_key(), &error, &warning), 0);
  EXPECT_EQ(warning, "box.qst:2: characters that Windows-1251 lacks were replaced");
}

TEST(PackTest, Failures) {
  MemoryFileSystem files;
  files.add_file("quest.qst", "x");
  files.add_file("dir/file", "x");
  std::string error;
  EXPECT_EQ(pack_quest("missing.qst", "qs2", "out", files, test_key(), &error), 1);
  EXPECT_EQ(error, "missing.qst: No such file or directory");
  EXPECT_EQ(pack_quest("quest.qst", "zip", "out", files, test_key(), &error), 1);
  EXPECT_NE(error.find("zip"), std::string::npos);
  EXPECT_EQ(pack_quest("quest.qst", "qs1", "dir", files, test_key(), &error), 1);
  EXPECT_EQ(error, "dir: Is a directory");
  EXPECT_EQ(files.find("out"), nullptr);

  // Refusals write nothing: the output is the quest itself, the quest is a container
  // already, the output is a device.
  files.special.insert("dev");
  ASSERT_EQ(pack_quest("quest.qst", "qs2", "packed.qs2", files, test_key(), &error), 0);
  const auto before = files.files;
  const std::pair<std::array<const char*, 3>, const char*> refusals[] = {
      {{"quest.qst", "qs2", "./quest.qst"},
       "./quest.qst: is the quest file itself; nothing written"},
      {{"packed.qs2", "qs2", "twice.qs2"},
       "packed.qs2: is a qs2 container already; nothing written"},
      {{"packed.qs2", "qs1", "twice.qs1"},
       "packed.qs2: is a qs2 container already; nothing written"},
      {{"quest.qst", "qs2", "dev"}, "dev: not a regular file"},
  };
  for (const auto& [args, message] : refusals) {
    SCOPED_TRACE(message);
    EXPECT_EQ(pack_quest(args[0], args[1], args[2], files, test_key(), &error), 1);
    EXPECT_EQ(error, message);
    EXPECT_EQ(files.files, before);
  }
  files.disk_full = true;
  EXPECT_EQ(pack_quest("quest.qst", "qs1", "out", files, test_key(), &error), 1);
  EXPECT_EQ(error, "out: No space left on device");
  EXPECT_EQ(files.files, before);
}

// Packing onto a file the quest includes, at any depth, found as loading finds it
// (beside the quest, in another case), would leave a quest that no longer plays.
TEST(PackTest, RefusesEveryFileOfTheQuest) {
  MemoryFileSystem files;
  files.add_file("game/quest.qst", ":start\r\ninclude \"Parts\\ONE.QST\"\r\nend\r\n");
  files.add_file("game/parts/one.qst", "include \"two.qst\"\r\n");
  files.add_file("two.qst", "pln two\r\n");
  files.add_file("other.qst", "pln other\r\n");
  const auto before = files.files;
  std::string error;
  const std::pair<const char*, const char*> refusals[] = {
      {"game/parts/one.qst",
       "game/parts/one.qst: is a file the quest includes (game/parts/one.qst); nothing written"},
      {"./two.qst", "./two.qst: is a file the quest includes (two.qst); nothing written"},
  };
  for (const auto& [out, message] : refusals) {
    SCOPED_TRACE(out);
    EXPECT_EQ(pack_quest("game/quest.qst", "qs2", out, files, test_key(), &error), 1);
    EXPECT_EQ(error, message);
    EXPECT_EQ(files.files, before);
  }
  EXPECT_EQ(pack_quest("game/quest.qst", "qs2", "other.qst", files, test_key(), &error), 0);
  EXPECT_EQ(quest_source_files("game/quest.qst", SourceOptions{}, files, test_key()),
            (std::vector<std::string>{"game/quest.qst", "two.qst", "game/parts/one.qst"}));
}

// The loader produces exactly what the literal rules give, on generated quests whose
// includes nest, repeat, include themselves, cross file ends, hold NULs, containers
// and names in Cyrillic.
TEST_F(LoaderTest, SameAsTheLiteralRulesOnGeneratedQuests) {
  const std::vector<std::string> tokens = {"include",
                                           "include ",
                                           "inc",
                                           "lude",
                                           "include \"a.q\"",
                                           "include \"b.q\"",
                                           "include\t\"c.q\"",
                                           "include \"d.q\"",
                                           "include \"e.q\"",
                                           "include \"x.q\"",
                                           "\"",
                                           " ",
                                           "\t",
                                           "a.q",
                                           "b.q\"",
                                           "c.q",
                                           ";",
                                           "/",
                                           "*",
                                           "/*",
                                           "*/",
                                           "\r",
                                           "\n",
                                           "\n \t_",
                                           "\r\n",
                                           "_",
                                           "\r\n  _",
                                           std::string(1, '\0'),
                                           "pln ",
                                           "\xE9",
                                           "\x97",
                                           "\x0F",
                                           "\xCF\xF0",
                                           "\xD0\x96",      // Ж in UTF-8
                                           "\xE2\x80\x94",  // an em dash in UTF-8
                                           "\xEF\xBB\xBF",  // the byte order mark
                                           "word",
                                           "lude \"c.q\"",
                                           "ude \"a.q\"",
                                           "q\"",
                                           "\"b.q\""};
  // Endings of included files that a directive in the including file may complete.
  const std::vector<std::string> endings = {"inc",          "includ", "include ", "include \"",
                                            "include \"c.", "i",      "include\t"};
  std::mt19937 rng(99);
  auto generate = [&](int max_tokens, bool allow_nul) {
    std::string s;
    int n = static_cast<int>(rng() % max_tokens);
    for (int i = 0; i < n; ++i) {
      const std::string& t = tokens[rng() % tokens.size()];
      if (!allow_nul && t[0] == '\0') continue;
      s += t;
    }
    return s;
  };
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    files.files.clear();
    const bool nul = rng() % 4 == 0;
    std::string quest = generate(30, nul);
    auto part = [&] {
      std::string p = generate(12, nul);
      if (rng() % 2) p += endings[rng() % endings.size()];
      return p;
    };
    files.add_file("a.q", part());
    files.add_file("b.q", part());
    files.add_file("c.q", part());
    files.add_file("d.q", container.wrap_container(generate(12, nul)));
    std::string damaged = container.wrap_container(generate(12, nul));
    damaged.back() ^= 1;
    files.add_file("e.q", damaged);
    if (rng() % 5 == 0) quest = container.wrap_container(quest);
    files.add_file("quest.q", quest);
    SourceOptions reference_options;
    reference_options.qs1 = rng() % 5 == 0;
    switch (rng() % 4) {
      case 0: reference_options.charset = Charset::Cp866; break;
      case 1: reference_options.charset = Charset::Windows1251; break;
      case 2: reference_options.charset = Charset::Utf8; break;
      default: break;  // each file judged on its own
    }
    options = reference_options;
    max_depth = 3;

    auto read = [&](const std::string& name) -> std::optional<std::string> {
      return files.read_file(name, nullptr, SIZE_MAX);
    };
    auto expected = reference::prepare_quest(quest, reference_options, container, read, max_depth);
    ASSERT_TRUE(expected);
    ASSERT_EQ(load("quest.q"), kLoaded);
    ASSERT_EQ(text(), *expected);
  }
}

TEST_F(LoaderTest, TheSourceMapFindsFilesAndLinesThroughIncludesCommentsAndJoins) {
  files.add_file("q/quest.qst",
                 "/* two\r\nlines */ :start\r\n"          // 1-2
                 "pln a;note ; more\r\n"                  // 3
                 "pln b\r\n  _ c\r\n"                      // 4-5
                 "include \"part.qst\"\r\n"               // 6
                 "include \"nowhere.qst\"\r\n"            // 7
                 "; include \"gone.qst\"\r\n"             // 8
                 "pln \x88 \x97\x88\r\n"                   // 9
                 "pln d\r\n");                             // 10
  // A CR that no LF follows ends a line as well, as the player reads it.
  files.add_file("q/part.qst", ";\r\n:part\rpln e;x\r");
  SourceMap map;
  ASSERT_EQ(load("q/quest.qst", &map), kLoaded);
  std::string plain = text();
  {
    SourceTable without;
    QuestLoader loader(options, files, platform, container, without);
    ASSERT_EQ(loader.load_quest("q/quest.qst"), kLoaded);
    EXPECT_EQ(without.entries[0].bytes, plain);  // the map changes nothing
  }
  EXPECT_EQ(place_of(map, ":start"), "q/quest.qst:2");
  EXPECT_EQ(place_of(map, "pln a"), "q/quest.qst:3");
  EXPECT_EQ(place_of(map, "c\r\n"), "q/quest.qst:5");
  EXPECT_EQ(place_of(map, ":part"), "q/part.qst:2");
  EXPECT_EQ(place_of(map, "pln e"), "q/part.qst:3");
  EXPECT_EQ(place_of(map, "include \"nowhere"), "q/quest.qst:7");
  EXPECT_EQ(place_of(map, "pln d"), "q/quest.qst:10");

  // The ";" comments right after text; those on a line of their own (part.qst's line 1,
  // the quest's line 8) and after a blank were written as comments.
  ASSERT_EQ(map.semicolons.size(), 2u);
  EXPECT_EQ(map.semicolons[0].place.line, 3u);
  EXPECT_EQ(map.semicolons[0].text, ";note ; more");
  EXPECT_EQ(plain.substr(map.semicolons[0].pos, 2), "\r\n");
  // In the order of the text: the included file's comment stands where it is spliced.
  EXPECT_EQ(map.file_name(map.semicolons[1].place.file), "q/part.qst");
  EXPECT_EQ(map.semicolons[1].place.line, 3u);

  ASSERT_EQ(map.includes.size(), 2u);
  EXPECT_EQ(map.includes[0].name, "nowhere.qst");
  EXPECT_EQ(map.includes[0].problem, IncludeProblem::Missing);
  EXPECT_EQ(map.includes[0].place.line, 7u);
  EXPECT_FALSE(map.includes[0].in_comment);
  EXPECT_EQ(map.includes[1].name, "gone.qst");
  EXPECT_TRUE(map.includes[1].in_comment);

  // The euro sign and the em dash: CP866 lacks both (they become "_" and "-"); one
  // note for the line, naming the first.
  ASSERT_EQ(map.lossy.size(), 1u);
  EXPECT_EQ(map.lossy[0].place.line, 9u);
  EXPECT_EQ(map.lossy[0].character, U'\u20AC');
  EXPECT_EQ(map.lossy[0].count, 3u);
  EXPECT_EQ(map.lossy[0].place.offset, files.find("q/quest.qst")->find('\x88'));

  // Lookups start from where the last one ended: every position has the same place
  // whatever the order it is asked in (forwards, backwards, leaping).
  std::vector<SourcePlace> forwards;
  for (uint32_t pos = 0; pos < plain.size(); ++pos) forwards.push_back(map.locate(pos));
  auto same = [&](uint32_t pos) {
    const SourcePlace p = map.locate(pos);
    const SourcePlace o = map.origin(pos);
    EXPECT_EQ(std::tie(p.file, p.line, p.offset),
              std::tie(forwards[pos].file, forwards[pos].line, forwards[pos].offset))
        << "at " << pos;
    EXPECT_EQ(std::tie(o.file, o.offset), std::tie(p.file, p.offset)) << "at " << pos;
  };
  for (uint32_t pos = static_cast<uint32_t>(plain.size()); pos-- > 0;) same(pos);
  for (uint32_t k = 0; k < plain.size(); ++k) same(k * 37 % static_cast<uint32_t>(plain.size()));
}

// A character CP866 lacks is placed where it stands in the text as read, as every
// other place is: the same in a quest's LF and UTF-8 twins, so that --check puts the
// findings of a line in the same order.
TEST_F(LoaderTest, TheSourceMapPlacesLackingCharactersInTheTextAsRead) {
  const std::vector<std::string> twins = {
      cp1251("pln a\r\npln Ёж ") + "\x97 b\r\n", cp1251("pln a\npln Ёж ") + "\x97 b\n",
      "pln a\npln Ёж — b\n", "\xEF\xBB\xBFpln a\r\npln Ёж — b\r\n"};
  for (const std::string& quest : twins) {
    SCOPED_TRACE(quest);
    files.add_file("quest.qst", quest);
    SourceMap map;
    ASSERT_EQ(load("quest.qst", &map), kLoaded);
    ASSERT_EQ(map.lossy.size(), 1u);
    EXPECT_EQ(map.lossy[0].place.line, 2u);
    EXPECT_EQ(map.lossy[0].place.offset, map.locate(static_cast<uint32_t>(text().find('-'))).offset);
  }
}

TEST_F(LoaderTest, TheSourceMapOfNestedAndRefusedIncludes) {
  files.add_file("quest.qst", "include \"loop.qst\"\r\ninclude \"bad.qs2\"\r\n:end\r\n");
  files.add_file("loop.qst", "x\r\ninclude \"loop.qst\"");
  std::string bad = container.wrap_container("pln x\r\n");
  bad.back() ^= 1;
  files.add_file("bad.qs2", bad);
  max_depth = 3;
  SourceMap map;
  ASSERT_EQ(load("quest.qst", &map), kLoaded);
  ASSERT_EQ(map.includes.size(), 2u);
  EXPECT_EQ(map.includes[0].problem, IncludeProblem::TooDeep);
  EXPECT_EQ(map.file_name(map.includes[0].place.file), "loop.qst");
  EXPECT_EQ(map.includes[0].place.line, 2u);
  EXPECT_EQ(map.includes[1].problem, IncludeProblem::Damaged);
  EXPECT_EQ(map.includes[1].place.line, 2u);
  EXPECT_EQ(place_of(map, ":end"), "quest.qst:3");
}

// On generated quests (CP866, so that a file's bytes are its text), every byte of the
// prepared text is the byte the map names in its file.
TEST_F(LoaderTest, TheSourceMapNamesTheByteOfEveryPosition) {
  const std::vector<std::string> tokens = {
      "include \"a.q\"", "include \"b.q\"", "include \"x.q\"", ";", "/*", "*/", "/",
      "\r\n", "\n", "\r", "\r\n  _", "_", "pln ", "word", " ", "\"", "inc", "lude"};
  std::mt19937 rng(7);
  auto generate = [&](int max_tokens) {
    std::string s;
    for (int i = static_cast<int>(rng() % max_tokens); i > 0; --i) s += tokens[rng() % tokens.size()];
    return s;
  };
  options.charset = Charset::Cp866;
  max_depth = 3;
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE(round);
    files.files.clear();
    files.add_file("quest.q", generate(30));
    files.add_file("a.q", generate(12));
    files.add_file("b.q", generate(12));
    SourceMap map;
    ASSERT_EQ(load("quest.q", &map), kLoaded);
    const std::string& t = text();
    const size_t end = t.size() - 7;  // the appended end has no file of its own
    for (size_t pos = 1; pos < end; ++pos) {
      const SourcePlace p = map.locate(static_cast<uint32_t>(pos));
      const std::string* on_disk = files.find(map.file_name(p.file));
      ASSERT_NE(on_disk, nullptr);
      // Offsets are in the text as read, its line ends settled.
      std::string read = *on_disk;
      settle_line_ends(read);
      const std::string* file = &read;
      ASSERT_LT(p.offset, file->size()) << pos;
      ASSERT_EQ((*file)[p.offset], t[pos]) << pos;
      // A line ends at an LF and at a CR that no LF follows.
      uint32_t line = 1;
      for (size_t i = 0; i < p.offset; ++i) {
        if ((*file)[i] == '\n' || ((*file)[i] == '\r' && (*file)[i + 1] != '\n')) ++line;
      }
      ASSERT_EQ(p.line, line);
    }
  }
}

}  // namespace
}  // namespace zok
