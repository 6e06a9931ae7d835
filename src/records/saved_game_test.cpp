#include "records/saved_game.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/cp866.hpp"
#include "platform/fake_platform_test_support.hpp"
#include "platform/memory_file_system_test_support.hpp"
#include "source/code_page.hpp"
#include "source/location_table.hpp"

namespace zok {
namespace {

std::string crlf(std::string_view lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A quest with the locations L and room, its visit counters and special variables.
struct Game {
  SourceTable sources;
  LocationTable locations;
  VariableStore store{locations};
  Charset charset = Charset::Windows1251;
  bool container_quest = false;
  std::string save_path = "GAME.qsv";
  MemoryFileSystem files;
  FakePlatform platform;
  Container container;
  std::vector<std::string> lost;
  size_t max_size = kMaxSaveSize;

  Game() {
    sources.entries.push_back(SourceBuffer{std::string(1, '\0') + ":L\r\nend\r\n:room\r\nend\r\n"});
    locations.build(sources);
    store.create_visit_counters(true);
    store.create_specials(10, 7, 15, 112);
    container.prepare(std::string(56, 'k'));
  }

  const Variable* number(std::string_view name, double value) {
    return store.create_number(value, false, VariableKind::Ordinary, name);
  }
  const Variable* item(std::string_view name, double count) {
    return store.create_number(count, true, VariableKind::Ordinary, name);
  }
  const Variable* text(std::string_view name, std::string_view value) {
    return store.create_string(false, VariableKind::Ordinary, name, value);
  }

  bool save(FileSystem& fs, std::string_view label = "L") {
    return save_game(save_path, label, store, charset, container_quest, fs, platform, container,
                     &lost, max_size);
  }
  bool save() { return save(files); }
  std::string script() { return saved_game_script("L", store, charset, &lost); }
  // The lines that the quest's own variables give, after those of the specials.
  std::string own_lines() {
    const std::string s = script();
    const size_t from = s.find("zok_delay=10\n") + 13;
    return s.substr(from, s.rfind("goto L\n") - from);
  }
};

// The lines of the special variables as a new game has them.
const char* const kSpecialLines =
    "inv+ 1,inv\n"
    "common=0\n"
    "clrscr=0\n"
    "Style_DOS_TextColor=7\n"
    "Style_DOS_ButtonColor=15\n"
    "Style_DOS_CursorColor=112\n"
    "Style_DOS_FillEol=1\n"
    "instr current_loc=\n"
    "instr previous_loc=\n"
    "hide_phantoms=0\n"
    "music=0\n"
    "instr last_btn_caption=\n"
    // tokens_delim begins with a blank: written with instr_leave_spc on around it.
    "instr_leave_spc=1\n"
    "instr tokens_delim= ,!.?\"\n"
    "instr_leave_spc=0\n"
    "fp_prec=2\n"
    "instr_leave_spc=0\n"
    "zok_delay=10\n";

TEST(SavedGame, ScriptOfTheStoreInCreationOrder) {
  for (Charset charset : {Charset::Windows1251, Charset::Cp866, Charset::Utf8}) {
    SCOPED_TRACE(static_cast<int>(charset));
    Game g;
    g.charset = charset;
    g.store.set_number(*g.store.visit_counter(1), 3);  // room was visited three times; L never
    g.number("a", 5);
    g.number("b", 2.5);
    g.item(utf8_to_cp866("Ключ"), 1);
    g.text("s", "abc");
    g.files.add_file("GAME.qsv", "the previous save");

    ASSERT_TRUE(g.save());
    // "Ключ" in the quest's own character set.
    const std::string key = charset == Charset::Cp866  ? utf8_to_cp866("Ключ")
                            : charset == Charset::Utf8 ? "Ключ"
                                                       : "\xCA\xEB\xFE\xF7";
    EXPECT_EQ(*g.files.find("GAME.qsv"), crlf(std::string("invkill\nperkill\ncount_room=3\n") +
                                              kSpecialLines +
                                              "a=5\nb=2.50000\ninv+ 1," + key +
                                              "\ninstr s=abc\ngoto L\nend\n"));
    EXPECT_EQ(g.files.files.size(), 1u);  // nothing left beside it
    EXPECT_TRUE(g.lost.empty());
    EXPECT_TRUE(g.platform.reports.empty());
  }
}

TEST(SavedGame, NumbersAndCounts) {
  Game g;
  g.number("neg", -3);
  g.number("tiny", -0.25);
  g.number("big", 1e20);
  g.item("flask", 2.75);
  g.item("none", 0);
  EXPECT_EQ(g.own_lines(), "neg=-3\ntiny=-0.25000\nbig=100000000000000000000\n"
                           "inv+ 3,flask\ninv+ 0,none\n");
  EXPECT_TRUE(g.lost.empty());
}

TEST(SavedGame, LongLinesAreWrittenWhole) {
  Game g;
  const std::string long_name(300, 'n');
  const std::string long_value(500, 'v');
  g.text("s", long_value);
  g.number(long_name, 7);
  g.item(long_name, 2);
  g.number("after", 1);
  ASSERT_TRUE(g.save());
  const std::string& file = *g.files.find("GAME.qsv");
  EXPECT_NE(file.find("\r\ninstr s=" + long_value + "\r\n" + long_name + "=7\r\ninv+ 2," +
                      long_name + "\r\nafter=1\r\n"),
            std::string::npos);
}

TEST(SavedGame, BlanksAroundStringValuesAreKept) {
  struct Case {
    const char* value;
    bool wrapped;
  };
  const Case cases[] = {
      {"abc", false},        {"two words", false}, {"", false},
      {"  lead", true},      {"trail ", true},     {"\ttab", true},
      {"   ", true},
      // A quoted backslash-quote at the end is passed over and would be lost.
      {"\"x\\\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.value + "]");
    Game g;
    g.text("s", c.value);
    g.text("t", "plain");
    const std::string line = std::string("instr s=") + c.value + "\n";
    EXPECT_EQ(g.own_lines(), (c.wrapped ? "instr_leave_spc=1\n" + line + "instr_leave_spc=0\n"
                                        : line) +
                                 "instr t=plain\n");
    EXPECT_TRUE(g.lost.empty());
  }

  // With instr_leave_spc already on when the value comes, the line is enough; the
  // values before it are switched back to the saved setting.
  Game g;
  g.store.set_number(*g.store.specials().instr_leave_spc, 1);
  g.text("s", "  lead and trail ");
  const std::string s = g.script();
  EXPECT_NE(s.find("instr_leave_spc=1\ninstr tokens_delim= ,!.?\"\ninstr_leave_spc=1\n"
                   "fp_prec=2\ninstr_leave_spc=1\nzok_delay=10\ninstr s=  lead and trail \n"),
            std::string::npos);
}

TEST(SavedGame, StringsNoLineCanCarryAreNamed) {
  struct Case {
    std::string value;
    bool kept;
  };
  const Case cases[] = {
      {"a;b", false},       {"a&b", false},           {"one\ntwo", false},
      {"cr\rhere", false},  {std::string("nul\0x", 5), false},
      {"#x$", false},       {"pre #%name$ post", false}, {"a##b", false},
      {"##65$ char", true}, {"#x$ $", true},          {"line#/$break", true},
      {"100$", true},       {"#", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Game g;
    g.text("s", c.value);
    g.number("next", 1);
    if (c.kept) {
      EXPECT_EQ(g.own_lines(), "instr s=" + c.value + "\nnext=1\n");
      EXPECT_TRUE(g.lost.empty());
    } else {
      EXPECT_EQ(g.own_lines(), utf8_to_cp866("; не сохранено: s\n") + "next=1\n");
      EXPECT_EQ(g.lost, std::vector<std::string>{"s"});
    }
  }
}

TEST(SavedGame, NamesThatWouldReadBackAsSomethingElse) {
  Game g;
  g.number("p", 1);           // a keyword: the line would print
  g.number("Goto x", 2);      // the first word is a keyword
  g.number(":x", 3);          // a label line
  g.number("a-b", 4);         // the minus ends the name
  g.number("my var", 5);      // blanks inside a name are fine
  g.number("Inv_x", 6);       // goes where the assignment went
  g.number("say\"", 7);       // a quote in a one-word name is a character like others
  g.number("a \"b", 8);       // in a name of several words it would hide the `=`
  g.number("big", 1.0 / 0.0);
  g.text("my s", "other");    // instr takes one word
  g.text("hello world", "hello world");  // a quoted text: made again on its next use
  g.item("debt", -2);         // nothing to take a negative count from
  g.item(" pad", 1);
  g.item("line\nbreak", 1);
  const std::string not_kept = utf8_to_cp866("; не сохранено: ");
  const std::vector<std::string> lost = {"p",   "Goto x", ":x",   "a-b",  "a \"b",
                                         "big", "my s",   "debt", " pad", "line\nbreak"};
  std::string expected;
  for (const char* name : {"p", "Goto x", ":x", "a-b"}) expected += not_kept + name + "\n";
  expected += "my var=5\nInv_x=6\nsay\"=7\n";
  for (const char* name : {"a \"b", "big", "my s", "debt", " pad", "line?break"})
    expected += not_kept + name + "\n";
  EXPECT_EQ(g.own_lines(), expected);
  EXPECT_EQ(g.lost, lost);
}

TEST(SavedGame, CharactersTheCodePageLacks) {
  // ═ and ─ have no place in Windows-1251: the file holds = and - for them. CP866 and
  // UTF-8 have every character.
  for (Charset charset : {Charset::Windows1251, Charset::Cp866, Charset::Utf8}) {
    SCOPED_TRACE(static_cast<int>(charset));
    Game g;
    g.charset = charset;
    g.text("s", utf8_to_cp866("a═b"));
    g.number(utf8_to_cp866("x─y"), 1);
    ASSERT_TRUE(g.save());
    const std::string& file = *g.files.find("GAME.qsv");
    if (charset == Charset::Cp866) {
      EXPECT_TRUE(g.lost.empty());
      EXPECT_NE(file.find("instr s=" + utf8_to_cp866("a═b") + "\r\n" + utf8_to_cp866("x─y") +
                          "=1\r\n"),
                std::string::npos);
    } else if (charset == Charset::Utf8) {
      EXPECT_TRUE(g.lost.empty());
      EXPECT_NE(file.find("instr s=a═b\r\nx─y=1\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(g.lost, (std::vector<std::string>{"s", utf8_to_cp866("x─y")}));
      // The value comes back with its nearest characters; the name would not.
      EXPECT_NE(file.find("instr s=a=b\r\n;"), std::string::npos);
      EXPECT_EQ(file.find("x-y=1"), std::string::npos);
    }
  }
}

// The PC glyphs a quest holds for ¶, § and • are written as those characters where the
// file's code page has them, and read back to the same bytes: nothing is lost.
TEST(SavedGame, PilcrowSectionAndBullet) {
  struct Case {
    Charset charset;
    std::string in_file;  // the value as the file holds it
  };
  const std::vector<Case> cases = {
      {Charset::Utf8, "\u00B6 \u00A7 \u2022"},
      // kDosToWin keeps the control byte of the bullet as it is.
      {Charset::Windows1251, "\xB6 \xA7 \x07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.charset));
    Game g;
    g.charset = c.charset;
    g.text("s", "\x14 \x15 \x07");
    ASSERT_TRUE(g.save());
    EXPECT_TRUE(g.lost.empty());
    std::string file = *g.files.find("GAME.qsv");
    EXPECT_NE(file.find("instr s=" + c.in_file + "\r\n"), std::string::npos);
    EXPECT_EQ(file_text_to_cp866(file, c.charset), 0u);
    EXPECT_NE(file.find("instr s=\x14 \x15 \x07\r\n"), std::string::npos);
  }
}

TEST(SavedGame, Qs2QuestGetsAContainer) {
  Game g;
  g.number("a", 5);
  const std::string plain = crlf(g.script());
  ASSERT_TRUE(g.save());
  EXPECT_EQ(*g.files.find("GAME.qsv"), plain);  // a plain quest: readable text

  g.container_quest = true;
  ASSERT_TRUE(g.save());
  std::string data = *g.files.find("GAME.qsv");
  EXPECT_EQ(data.find("a=5"), std::string::npos);
  ASSERT_EQ(g.container.unwrap_container(data, ContainerMode::SaveFile), 0);
  ASSERT_GE(data.size(), plain.size());
  EXPECT_EQ(data.substr(data.size() - plain.size()), plain);
}

TEST(SavedGame, FailedSaveLeavesThePreviousOneIntact) {
  struct Case {
    const char* name;
    std::function<void(MemoryFileSystem&)> spoil;
    const char* report;
    size_t max_size = kMaxSaveSize;
  } cases[] = {
      {"full disk", [](MemoryFileSystem& f) { f.disk_full = true; },
       "GAME.qsv: No space left on device"},
      {"no permission", [](MemoryFileSystem& f) { f.unreadable.insert("GAME.qsv"); },
       "GAME.qsv: Permission denied"},
      {"a FIFO in its place", [](MemoryFileSystem& f) { f.special.insert("GAME.qsv"); },
       "GAME.qsv: not a regular file"},
      {"a folder in its place",
       [](MemoryFileSystem& f) {
         f.files.erase("GAME.qsv");
         f.add_file("GAME.qsv/inside", "x");
       },
       "GAME.qsv: Is a directory"},
      // A save that no restore would read is not written (at a limit of 100 bytes).
      {"longer than a restore reads", [](MemoryFileSystem&) {}, "GAME.qsv: File too large", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    g.max_size = c.max_size;
    g.files.add_file("GAME.qsv", "the previous save");
    c.spoil(g.files);
    const auto before = g.files.files;
    EXPECT_FALSE(g.save());
    EXPECT_EQ(g.platform.reports, std::vector<std::string>{c.report});
    EXPECT_EQ(g.files.files, before);
    // The report is on the screen too, on a row of its own.
    EXPECT_EQ(g.platform.row_text(g.platform.screen().row() - 1), c.report);
  }
}

TEST(SavedGame, ReplacesTheSaveOnDisk) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("zok_save_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path save = dir / "GAME.qsv";
  std::ofstream(save) << "the previous save";
  Game g;
  g.save_path = save.string();
  g.number("a", 5);
  std::unique_ptr<FileSystem> disk = make_real_file_system();
  ASSERT_TRUE(g.save(*disk));
  std::ifstream in(save, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), crlf(g.script()));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // A folder where the save should go cannot be replaced by a file.
  fs::remove(save);
  fs::create_directory(save);
  EXPECT_FALSE(g.save(*disk));
  EXPECT_TRUE(fs::is_directory(save));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  ASSERT_EQ(g.platform.reports.size(), 1u);
  EXPECT_EQ(g.platform.reports[0].rfind(save.string() + ": ", 0), 0u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zok
