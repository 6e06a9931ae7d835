/*
 * Checks GameLog against an in-memory file system and a fake platform whose calendar the test
 * moves by hand. The tests cover numbering that skips existing files and goes on across games, the
 * exact bytes of a log in each charset, and failure when every name is taken or creation is
 * refused. In those exact bytes, line ends come out as CR LF, menus carry their marks and the
 * seconds played are counted. Each test builds its own LogWorld, so no counter or file carries
 * over from another test.
 */
#include "records/game_log.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp866.hpp"
#include "platform/fake_platform_test_support.hpp"
#include "platform/memory_file_system_test_support.hpp"

namespace zok {
namespace {

// A platform whose calendar moves when the test says so.
struct ClockPlatform : FakePlatform {
  // A fixed start; tests add seconds to it so that close_game_log reports a known time played.
  int64_t now = 1'700'000'000;
  int64_t calendar_now() override { return now; }
};

struct LogWorld {
  MemoryFileSystem files;
  ClockPlatform platform;
  Charset charset = Charset::Windows1251;
  // The three blanks at position 5 of "GAME.   " are where open_game_log writes the number, giving
  // GAME.000 and on.
  GameLog log{true, FilePaths{"GAME.QST", "GAME.qsv", "GAME.   ", 5}, files, platform};

  // A missing file compares as "<missing>", so a failed expectation prints a readable value.
  std::string file(const std::string& name) const {
    const std::string* content = files.find(name);
    return content ? *content : "<missing>";
  }
};

// Every log begins with the title line and the start stamp, each ended by CR LF.
std::string head(int64_t start) {
  return "ZOK_DOS 1.35 beta 1 [DOS32]\r\n" + time_stamp(start) + "\r\n";
}

ButtonList three_buttons(const std::string& middle = "two") {
  ButtonList list;
  list.slots[0].caption = "one";
  list.slots[1].caption = middle;
  list.slots[2].caption = "three";
  list.count = 3;
  return list;
}

// Numbers 000 and 001 are taken, so the first game gets 002 and the second goes on to 003. The
// clock does not move, so both logs are alike and end with "0 sec(s).".
TEST(GameLog, NumbersGoOnFromTheFilesAlreadyThere) {
  LogWorld w;
  w.files.add_file("GAME.000", "old zero");
  w.files.add_file("GAME.001", "old one");

  ASSERT_TRUE(w.log.open_game_log(w.charset));
  w.log.close_game_log();
  ASSERT_TRUE(w.log.open_game_log(w.charset));  // the second game of the run
  w.log.close_game_log();

  EXPECT_EQ(w.file("GAME.000"), "old zero");
  EXPECT_EQ(w.file("GAME.001"), "old one");
  const std::string game = head(w.platform.now) + time_stamp(w.platform.now) + "\r\n0 sec(s).\r\n";
  EXPECT_EQ(w.file("GAME.002"), game);
  EXPECT_EQ(w.file("GAME.003"), game);
  EXPECT_TRUE(w.log.enabled());
  EXPECT_TRUE(w.platform.reports.empty());
}

TEST(GameLog, RecordsShownTextMenusAndTheTimePlayed) {
  for (Charset charset : {Charset::Windows1251, Charset::Cp866, Charset::Utf8}) {
    SCOPED_TRACE(static_cast<int>(charset));
    LogWorld w;
    w.charset = charset;
    const int64_t start = w.platform.now;
    ASSERT_TRUE(w.log.open_game_log(w.charset));

    // A paragraph the screen wrapped into three rows, as the console hands it over.
    w.log.log_text("The first row of a long");
    w.log.log_line_end();
    w.log.log_text("paragraph, its second row and");
    w.log.log_line_end();
    // log_text takes CP866, so the Russian word is converted before it is handed over.
    w.log.log_text(utf8_to_cp866("its last part: Привет"));
    w.log.log_line_end();
    w.log.log_menu(three_buttons(), 1);  // Enter on the second button
    // Index 3 is past the three buttons: every row gets the unmarked form.
    w.log.log_menu(three_buttons(), 3);  // left with Esc or by its deadline
    const std::string long_caption(300, 'c');
    // A 300-character caption must still come out whole with its own line end.
    w.log.log_menu(three_buttons(long_caption), 0);
    w.platform.now += 75;
    w.log.close_game_log();
    // Written after closing; it must not appear in the expected text.
    w.log.log_text("after the end");  // nothing: the log is closed

    // "Привет" in the quest's own character set.
    const std::string privet = charset == Charset::Cp866  ? utf8_to_cp866("Привет")
                               : charset == Charset::Utf8 ? "Привет"
                                                          : "\xCF\xF0\xE8\xE2\xE5\xF2";
    const std::string expected = head(start) +
                                 "The first row of a long\r\n"
                                 "paragraph, its second row and\r\n"
                                 "its last part: " + privet + "\r\n"
                                 "  one  \r\n> two <\r\n  three  \r\n\r\n"
                                 "  one  \r\n  two  \r\n  three  \r\n\r\n"
                                 "> one <\r\n  " + long_caption + "  \r\n  three  \r\n\r\n" +
                                 time_stamp(start + 75) + "\r\n75 sec(s).\r\n";
    EXPECT_EQ(w.file("GAME.000"), expected);
  }
}

// A UTF-8 quest's log shows ¶, § and • as those characters, as the screen does.
TEST(GameLog, PilcrowSectionAndBulletInAUtf8Log) {
  LogWorld w;
  const int64_t start = w.platform.now;
  ASSERT_TRUE(w.log.open_game_log(Charset::Utf8));
  w.log.log_text("\x14 1 \x15 2 \x07 3");
  w.log.log_line_end();
  w.log.close_game_log();
  EXPECT_EQ(w.file("GAME.000"), head(start) + "\u00B6 1 \u00A7 2 \u2022 3\r\n" +
                                    time_stamp(start) + "\r\n0 sec(s).\r\n");
}

TEST(GameLog, NoLogWhenEveryNumberIsTaken) {
  LogWorld w;
  // Fills every name from GAME.000 to GAME.999, so the counter runs out at 999 and the report
  // names that last path with the EEXIST message.
  for (int i = 0; i <= 999; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "GAME.%03d", i);
    w.files.add_file(name, "taken");
  }
  EXPECT_FALSE(w.log.open_game_log(w.charset));
  EXPECT_FALSE(w.log.enabled());
  ASSERT_EQ(w.platform.reports.size(), 1u);
  EXPECT_EQ(w.platform.reports[0], "GAME.999: File exists");
  // Nothing already there was overwritten, and no file was added.
  for (const auto& [name, content] : w.files.files) EXPECT_EQ(content, "taken") << name;
  EXPECT_EQ(w.files.files.size(), 1000u);

  // The numbers stay used up for the rest of the run.
  w.files.files.clear();
  // Even with all files gone, the counter is past 999, so the loop never runs and no file is made;
  // only a second report follows.
  EXPECT_FALSE(w.log.open_game_log(w.charset));
  EXPECT_EQ(w.platform.reports.size(), 2u);
  EXPECT_TRUE(w.files.files.empty());
}

TEST(GameLog, CreationFailureStopsAtOnce) {
  LogWorld w;
  // Creation fails with a status other than Exists, so the search stops at 000 without trying 001.
  w.files.unreadable.insert("GAME.000");
  EXPECT_FALSE(w.log.open_game_log(w.charset));
  EXPECT_FALSE(w.log.enabled());
  ASSERT_EQ(w.platform.reports.size(), 1u);
  EXPECT_EQ(w.platform.reports[0], "GAME.000: Permission denied");
  EXPECT_EQ(w.files.find("GAME.001"), nullptr);
  w.log.log_text("text");  // no log: ignored
  // With no log open, closing writes nothing and creates no file.
  w.log.close_game_log();
  EXPECT_EQ(w.files.find("GAME.001"), nullptr);
}

}  // namespace
}  // namespace zok
