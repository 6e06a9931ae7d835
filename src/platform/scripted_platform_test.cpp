#include "platform/scripted_platform.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/cp866.hpp"
#include "platform/keys.hpp"
#include "platform/memory_file_system_test_support.hpp"
#include "platform/svg_picture.hpp"

namespace zok {
namespace {

using Kind = ScriptItem::Kind;

TEST(KeyScript, ItemsOfOneLine) {
  struct Case {
    const char* line;
    Kind kind;
    std::vector<uint16_t> keys;
    const char* error;  // a part of the message
  } cases[] = {
      {"Enter", Kind::Keys, {0x1C0D}, ""},
      {"  \tu \r", Kind::Keys, {0x1675}, ""},
      {"г", Kind::Keys, {0x16A3}, ""},
      {"F10", Kind::Keys, {0x4400}, ""},
      {"type ab c", Kind::Keys, {0x1E61, 0x3062, 0x3920, 0x2E63}, ""},
      {"type  Ёж", Kind::Keys, {0x3920, 0x29F0, 0x27A6}, ""},  // blanks after "type " count
      {"type #", Kind::Keys, {0x0423}, ""},
      {"key 0x1c0d", Kind::Keys, {0x1C0D}, ""},
      {"key 0XfF", Kind::Keys, {0x00FF}, ""},
      {"key 0x0", Kind::Keys, {0x0000}, ""},
      {"wait", Kind::Wait, {}, ""},
      {"enter", Kind::Keys, {0x1C0D}, ""},
      {"PGDN", Kind::Keys, {0x5100}, ""},
      {"f10", Kind::Keys, {0x4400}, ""},
      {"Entr", Kind::Error, {},
       "unknown item \"Entr\" (the items: Enter Esc Tab Backspace Space Up Down Left Right Home "
       "End PgUp PgDn Insert Delete F1..F10, one character, type TEXT, key 0xHHHH, wait)"},
      {"Wait", Kind::Error, {}, "unknown item"},
      {"type", Kind::Error, {}, "unknown item \"type\""},
      {"uu", Kind::Error, {}, "unknown item \"uu\""},
      {"key 1C0D", Kind::Error, {}, "malformed key code \"1C0D\""},
      {"key 0x12345", Kind::Error, {}, "malformed key code"},
      {"key 0x", Kind::Error, {}, "malformed key code"},
      {"key 0xG1", Kind::Error, {}, "malformed key code"},
      {"═", Kind::Error, {}, "no key types the character \"═\""},
      {"type ok═", Kind::Error, {}, "no key types the character \"═\""},
      {"type a\x01", Kind::Error, {}, "no key types"},
      {"\xFF", Kind::Error, {}, "malformed UTF-8"},
      {"type a\xC3", Kind::Error, {}, "malformed UTF-8"},
      // Forms that decode to a character but are no UTF-8, as the quest reader holds:
      // an overlong "/" (two and three bytes), a surrogate, a value past U+10FFFF.
      {"type a\xC0\xAF" "b", Kind::Error, {}, "malformed UTF-8"},
      {"type a\xE0\x80\xAF" "b", Kind::Error, {}, "malformed UTF-8"},
      {"type \xED\xA0\x80", Kind::Error, {}, "malformed UTF-8"},
      {"type \xF4\x90\x80\x80", Kind::Error, {}, "malformed UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto items = parse_key_script(c.line);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, c.kind);
    EXPECT_EQ(items[0].keys, c.keys);
    EXPECT_NE(items[0].error.find(c.error), std::string::npos) << items[0].error;
    EXPECT_EQ(items[0].line, 1);
  }
}

TEST(KeyScript, ErrorsShowControlCharactersEscaped) {
  static constexpr char kScript[] = "Enter\nab\0c\n\x01\nkey 0x\x1B[2J\n";
  auto items = parse_key_script(std::string(kScript, sizeof kScript - 1));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].error.rfind("unknown item \"ab\\x00c\" (the items: ", 0), 0u);
  EXPECT_EQ(items[2].error, "no key types the character \"\\x01\"");
  EXPECT_EQ(items[3].error, "malformed key code \"0x\\x1B[2J\" (write key 0xHHHH)");

  // A line longer than the limit is an error of its own, and the lines after it count on.
  items = parse_key_script("type " + std::string(kMaxScriptLine, 'a') + "\nEsc\n");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, Kind::Error);
  EXPECT_EQ(items[0].error, "line longer than 65536 bytes");
  EXPECT_EQ(items[1].line, 2);
  EXPECT_EQ(items[1].keys, std::vector<uint16_t>{key::kEsc});
}

TEST(KeyScript, CommentsBlankLinesAndLineNumbers) {
  auto items = parse_key_script(
      "\xEF\xBB\xBF# a walkthrough\r\n"
      "Enter\r\n"
      "\r\n"
      "   # indented comment\n"
      "\t\n"
      "type go on  \n"
      "#Enter\n"
      "bogus\n"
      "Esc");  // no line end after the last line
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].line, 2);
  EXPECT_EQ(items[0].text, "Enter");
  EXPECT_EQ(items[1].line, 6);
  EXPECT_EQ(items[1].text, "type go on");  // blanks at the end of a line are ignored
  EXPECT_EQ(items[1].keys.size(), 5u);
  EXPECT_EQ(items[2].line, 8);
  EXPECT_EQ(items[2].kind, Kind::Error);
  EXPECT_EQ(items[3].line, 9);
  EXPECT_EQ(items[3].keys, std::vector<uint16_t>{key::kEsc});
  EXPECT_TRUE(parse_key_script("").empty());
  EXPECT_TRUE(parse_key_script("\n\n# only\n").empty());
}

struct ScriptRun {
  std::ostringstream out, err;
  ScriptedPlatform p;
  explicit ScriptRun(std::string_view script, ScriptedOptions o = {}) : p(script, o, out, err) {}
};

TEST(ScriptedPlatform, KeysInOrderThenClosed) {
  ScriptRun r("u\ntype ab\nkey 0x1234\n");
  EXPECT_FALSE(r.p.closed());
  EXPECT_EQ(r.p.read_key(WaitKind::Menu), 0x1675);
  EXPECT_EQ(r.p.read_key(WaitKind::Input), 0x1E61);
  EXPECT_EQ(r.p.read_key(WaitKind::Input), 0x3062);
  EXPECT_EQ(r.p.read_key(WaitKind::AnyKey), 0x1234);
  EXPECT_FALSE(r.p.closed());
  EXPECT_EQ(r.p.read_key(WaitKind::Question), 0);
  EXPECT_TRUE(r.p.closed());
  EXPECT_EQ(r.p.read_key(WaitKind::Question), 0);
  EXPECT_EQ(r.p.read_key_until(100, WaitKind::TimedMenu), std::nullopt);
  EXPECT_EQ(r.p.finish(), std::nullopt);
  EXPECT_EQ(r.err.str(), "");
}

// An endless key script of Enter lines that counts the bytes taken from it.
class EndlessEnters : public std::streambuf {
 public:
  size_t taken = 0;

 protected:
  int_type underflow() override {
    ch_ = kLine[taken % (sizeof kLine - 1)];
    setg(&ch_, &ch_, &ch_ + 1);
    return traits_type::to_int_type(ch_);
  }
  int_type uflow() override {
    int_type c = underflow();
    ++taken;
    gbump(1);
    return c;
  }

 private:
  static constexpr char kLine[] = "Enter\n";
  char ch_ = 0;
};

TEST(ScriptedPlatform, ReadsTheScriptAsKeysAreWanted) {
  EndlessEnters source;
  std::istream script(&source);
  std::ostringstream out, err;
  ScriptedPlatform p(script, {}, out, err);
  EXPECT_EQ(source.taken, 0u);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(p.read_key(WaitKind::Menu), key::kEnter);
    EXPECT_EQ(source.taken, 6u * static_cast<size_t>(i));  // one line per key, no more
  }
}

TEST(ScriptedPlatform, VirtualClock) {
  ScriptRun r("");
  EXPECT_EQ(r.p.clock91(), 0u);
  EXPECT_EQ(r.p.ticks_since_midnight(), 0u);
  // Delays of 10 ms add up exactly: 100 of them are one second.
  for (int i = 0; i < 100; ++i) r.p.delay_ms(10);
  EXPECT_EQ(r.p.clock91(), 91u);
  EXPECT_EQ(r.p.ticks_since_midnight(), 18u);
  r.p.wait_until(500);
  EXPECT_EQ(r.p.clock91(), 500u);
  EXPECT_EQ(r.p.ticks_since_midnight(), 100u);
  r.p.wait_until(400);  // already past: no change
  EXPECT_EQ(r.p.clock91(), 500u);
  r.p.delay_ms(1);
  EXPECT_EQ(r.p.clock91(), 500u);
  r.p.delay_ms(10);
  EXPECT_EQ(r.p.clock91(), 501u);  // 11 ms: a 91st of a second has passed
}

TEST(ScriptedPlatform, TimedReads) {
  ScriptRun r("Enter\nwait\nwait\nEsc\n");
  // A key at a timed read takes no time.
  EXPECT_EQ(r.p.read_key_until(91, WaitKind::TimedMenu), key::kEnter);
  EXPECT_EQ(r.p.clock91(), 0u);
  // `wait` lets the deadline pass.
  EXPECT_EQ(r.p.read_key_until(273, WaitKind::TimedMenu), std::nullopt);
  EXPECT_EQ(r.p.clock91(), 273u);
  EXPECT_FALSE(r.p.closed());
  // A deadline already reached still takes an item; its `wait` moves no clock.
  EXPECT_EQ(r.p.read_key_until(200, WaitKind::TimedMenu), std::nullopt);
  EXPECT_EQ(r.p.clock91(), 273u);
  EXPECT_EQ(r.p.key_reads(), 3u);
  EXPECT_EQ(r.p.read_key_until(273, WaitKind::TimedMenu), key::kEsc);
  EXPECT_EQ(r.p.finish(), std::nullopt);
}

TEST(ScriptedPlatform, WaitWithoutDeadlineIsAnErrorOfTheScript) {
  ScriptRun r("# start\nEnter\nwait\nEnter\n");
  EXPECT_EQ(r.p.read_key(WaitKind::Menu), key::kEnter);
  r.p.screen().write("last screen");
  EXPECT_EQ(r.p.read_key(WaitKind::PagePrompt), 0);
  EXPECT_TRUE(r.p.closed());
  EXPECT_EQ(r.p.read_key(WaitKind::Menu), 0);  // the Enter after it is never given
  EXPECT_EQ(r.err.str(), "");                   // reported when the run ends
  r.p.screen().write(" and more");              // shown after the end: not in the transcript
  EXPECT_EQ(r.p.finish(), 2);
  EXPECT_EQ(r.out.str(), "last screen\n");
  EXPECT_EQ(r.err.str(), "zok_dos: key script line 3: wait at a key read without a deadline (page prompt)\n");
  EXPECT_EQ(r.p.finish(), 2);  // written once only
  EXPECT_EQ(r.out.str(), "last screen\n");
  EXPECT_EQ(r.err.str(), "zok_dos: key script line 3: wait at a key read without a deadline (page prompt)\n");
}

TEST(ScriptedPlatform, BadLineStopsTheRunWhereItStands) {
  ScriptRun r("Enter\n\nbogus line\nEnter\n");
  EXPECT_EQ(r.p.read_key(WaitKind::Menu), key::kEnter);
  EXPECT_EQ(r.p.read_key_until(1000, WaitKind::TimedMenu), std::nullopt);
  EXPECT_TRUE(r.p.closed());
  EXPECT_EQ(r.p.clock91(), 0u);
  EXPECT_EQ(r.p.finish(), 2);
  EXPECT_EQ(r.err.str().rfind("zok_dos: key script line 3: unknown item \"bogus line\" (the items: ", 0),
            0u);
}

TEST(ScriptedPlatform, StepLimit) {
  ScriptRun r("Enter\n", ScriptedOptions{false, 3});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(r.p.count_step());
  EXPECT_EQ(r.p.read_key(WaitKind::Menu), key::kEnter);  // a key read starts the count again
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(r.p.count_step());
  EXPECT_FALSE(r.p.count_step());
  EXPECT_TRUE(r.p.closed());
  EXPECT_FALSE(r.p.count_step());
  EXPECT_EQ(r.p.finish(), 3);
  EXPECT_EQ(r.err.str(), "zok_dos: step limit of 3 statements reached without a key read\n");

  // Counted a block at a time, the limit is still exact, and a key read in the middle
  // of a block starts the count again.
  ScriptRun big("Enter\n", ScriptedOptions{false, 5000});
  for (int i = 0; i < 2500; ++i) ASSERT_TRUE(big.p.count_step());
  EXPECT_EQ(big.p.read_key(WaitKind::Menu), key::kEnter);
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(big.p.count_step()) << i;
  EXPECT_FALSE(big.p.count_step());
  EXPECT_EQ(big.p.finish(), 3);

  ScriptRun unlimited("", ScriptedOptions{false, 0});
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(unlimited.p.count_step());
  EXPECT_EQ(unlimited.p.finish(), std::nullopt);
}

TEST(ScriptedPlatform, ReportsAtOnceOnTheScreenAndTheErrorOutput) {
  ScriptRun r("");
  r.p.screen().set_attr(0x1E);
  r.p.screen().write("[saving q.qsv] ");
  r.p.report("q.qsv: Permission denied");
  r.p.screen().write("game saved");
  // At once on the error output; on the screen on a row of its own, in the error
  // colour, with the text before and after it in theirs.
  EXPECT_EQ(r.err.str(), "q.qsv: Permission denied\n");
  const ScreenModel& s = r.p.screen();
  EXPECT_EQ(s.row_cells(2)[0].attr, kReportAttr);
  EXPECT_EQ(s.row_cells(3)[0].attr, 0x1E);
  EXPECT_EQ(r.p.finish(), std::nullopt);
  EXPECT_EQ(r.out.str(), "[saving q.qsv]\nq.qsv: Permission denied\ngame saved\n");

  // A report that begins a row needs no line end before it; control characters in a
  // name are shown escaped.
  ScriptRun at_start("");
  static constexpr char kLine[] = "a\nb\x1B\0.qst: No such file or directory";
  at_start.p.report(std::string(kLine, sizeof kLine - 1));
  EXPECT_EQ(at_start.err.str(), "a\\x0Ab\\x1B\\x00.qst: No such file or directory\n");
  EXPECT_EQ(at_start.p.finish(), std::nullopt);
  EXPECT_EQ(at_start.out.str(), "a\\x0Ab\\x1B\\x00.qst: No such file or directory\n");

  // So are the C1 controls and bytes that are no UTF-8; other characters stay.
  EXPECT_EQ(escape_controls("\xC2\x9B" "2J \xFF\xE0 глава\x7F"),
            "\\xC2\\x9B2J \\xFF\\xE0 глава\\x7F");
}

TEST(ScriptedPlatform, ScrollTranscript) {
  ScriptRun r("");
  ScreenModel& s = r.p.screen();
  for (int i = 1; i <= 27; ++i) s.write("line " + std::to_string(i) + "\r\n");
  // 27 line ends from row 1: rows 1 to 3 have left the top, each as it left.
  EXPECT_EQ(r.out.str(), "line 1\nline 2\nline 3\n");
  // Text that is cleared before it scrolled away is not in the transcript; text
  // written over an old row replaces it.
  s.clear_screen();
  s.write("gone");
  s.move_to(1, 1);
  s.write(utf8_to_cp866("ушло"));
  s.move_to(1, 3);
  s.set_attr(0x1E);
  s.write("kept");
  EXPECT_EQ(r.p.finish(), std::nullopt);
  EXPECT_EQ(r.out.str(), "line 1\nline 2\nline 3\nушло\n\nkept\n");
}

TEST(ScriptedPlatform, Snapshots) {
  ScriptRun r("type hi\nwait\n", ScriptedOptions{true, 100});
  ScreenModel& s = r.p.screen();
  for (int i = 1; i <= 26; ++i) s.write("row " + std::to_string(i) + "\r\n");  // no scroll rows
  EXPECT_EQ(r.out.str(), "");
  s.clear_screen();
  s.write("Menu:");
  EXPECT_EQ(r.p.read_key(WaitKind::Input), 0x2368);
  s.write("h");
  EXPECT_EQ(r.p.read_key(WaitKind::Input), 0x1769);
  s.write("\r\n\r\nx");
  EXPECT_EQ(r.p.read_key_until(10, WaitKind::TimedMenu), std::nullopt);
  EXPECT_EQ(r.p.read_key(WaitKind::Question), 0);
  EXPECT_EQ(r.p.read_key(WaitKind::Question), 0);  // closed: no more snapshots
  s.clear_screen();  // after the end: the final screen is the one at the last read
  EXPECT_EQ(r.p.finish(), std::nullopt);
  EXPECT_EQ(r.out.str(),
            "--- key 1: type hi (input)\n"
            "Menu:\n"
            "--- key 2: type hi (input)\n"
            "Menu:h\n"
            "--- key 3: wait (timed menu)\n"
            "Menu:h\n"
            "\n"
            "x\n"
            "--- key 4: none (question)\n"
            "Menu:h\n"
            "\n"
            "x\n"
            "--- end\n"
            "Menu:h\n"
            "\n"
            "x\n");
}

TEST(ScriptedPlatform, SnapshotOfAnErrorShowsNone) {
  ScriptRun r("bogus\n", ScriptedOptions{true, 0});
  EXPECT_EQ(r.p.read_key(WaitKind::Trace), 0);
  EXPECT_EQ(r.p.finish(), 2);
  EXPECT_EQ(r.out.str(), "--- key 1: none (trace)\n--- end\n");
}

// Pictures: one at every key read, numbered as the snapshots, and one of the final
// screen after them; each shows the screen of its moment. The final screen is the one
// of the moment the keyboard closed.
TEST(ScriptedPlatform, PicturesAtEveryKeyReadAndAtTheEnd) {
  MemoryFileSystem files;
  std::ostringstream out, err;
  ScriptedPlatform p("Enter\nbogus\n", {}, out, err, PictureOutput{&files, "shots"});
  ScreenModel& s = p.screen();
  s.write("first");
  const std::string first = screen_svg(s);
  EXPECT_EQ(p.read_key(WaitKind::Menu), 0x1C0D);
  s.write(" second");
  const std::string second = screen_svg(s);
  EXPECT_EQ(p.read_key(WaitKind::Menu), 0);  // the error of the script: read 2 gives none
  EXPECT_EQ(p.read_key(WaitKind::Menu), 0);  // closed: no picture
  ScreenModel at_close = s;
  s.write(" end");  // after the end: in no picture and not in the transcript
  s.set_cursor_shape(CursorShape::Hidden);  // but the cursor as the program leaves it is
  at_close.set_cursor_shape(CursorShape::Hidden);
  const std::string last = screen_svg(at_close);
  EXPECT_EQ(p.finish(), 2);
  EXPECT_EQ(p.finish(), 2);  // the final picture is written once
  EXPECT_EQ(files.list_dir("shots"),
            (std::vector<std::string>{"0001.svg", "0002.svg", "0003.svg"}));
  ASSERT_NE(files.find("shots/0003.svg"), nullptr);
  EXPECT_EQ(*files.find("shots/0001.svg"), first);
  EXPECT_EQ(*files.find("shots/0002.svg"), second);
  EXPECT_EQ(*files.find("shots/0003.svg"), last);
  EXPECT_EQ(out.str(), "first second\n");  // the transcript is the same as without
}

TEST(ScriptedPlatform, FirstPictureThatFailsIsReportedAndEndsThePictures) {
  MemoryFileSystem files;
  files.add_file("shots/0002.svg", "");
  files.unreadable.insert("shots/0002.svg");
  std::ostringstream out, err;
  ScriptedPlatform p("a\nb\nc\n", {}, out, err, PictureOutput{&files, "shots"});
  for (int i = 0; i < 3; ++i) p.read_key(WaitKind::Menu);
  EXPECT_EQ(p.finish(), std::nullopt);
  EXPECT_EQ(err.str(), "zok_dos: shots/0002.svg: Permission denied\n");
  EXPECT_EQ(files.list_dir("shots"), (std::vector<std::string>{"0001.svg", "0002.svg"}));
  EXPECT_EQ(*files.find("shots/0002.svg"), "");
}

TEST(ScriptedPlatform, WaitKindNames) {
  EXPECT_EQ(wait_kind_name(WaitKind::Menu), "menu");
  EXPECT_EQ(wait_kind_name(WaitKind::TimedMenu), "timed menu");
  EXPECT_EQ(wait_kind_name(WaitKind::PagePrompt), "page prompt");
  EXPECT_EQ(wait_kind_name(WaitKind::AnyKey), "anykey");
  EXPECT_EQ(wait_kind_name(WaitKind::Input), "input");
  EXPECT_EQ(wait_kind_name(WaitKind::Question), "question");
  EXPECT_EQ(wait_kind_name(WaitKind::Trace), "trace");
  EXPECT_EQ(wait_kind_name(WaitKind::Help), "help");
  EXPECT_EQ(wait_kind_name(WaitKind::ScrollBack), "scroll-back");
}

}  // namespace
}  // namespace zok
