#include "interp/console_output.hpp"

#include <gtest/gtest.h>

#include <string>

#include "lang/front_end.hpp"
#include "platform/cp866.hpp"
#include "platform/fake_platform_test_support.hpp"
#include "state/label_list_test_support.hpp"

namespace zok {
namespace {

// The front end over the console's output, as play builds it.
struct Shown {
  testing::LabelList locations;
  VariableStore store{locations};
  FakePlatform platform;
  Console console{platform, store};
  ConsoleOutput output{console};
  FrontEnd front_end{output, store, platform, 1};
  Statement st;

  Shown() { store.create_specials(0, 7, 15, 112); }

  // Analyses the text's first statement (with option d's trace when asked) and
  // evaluates its expression from record 1.
  void run(const std::string& text, bool trace) {
    const std::string buffer = std::string(1, '\0') + text;
    AnalyseMode mode;
    mode.trace = trace ? &output : nullptr;
    front_end.analyser().analyse(buffer.c_str(), static_cast<uint32_t>(buffer.size()), 1, mode,
                                 st);
    uint32_t index = 1;
    front_end.evaluator().evaluate(st, index);
  }
};

TEST(ConsoleOutput, TheTraceHasWhiteHeadingsAndWaitsForAKey) {
  Shown s;
  s.platform.keys.push_back(0x1C0D);
  s.run("x = my var\r\n", true);
  EXPECT_EQ(s.platform.row_text(1), "GW> |x|{19} |my|{0} |my var|{6}");
  EXPECT_EQ(s.platform.screen().at(1, 1).attr, 15);
  EXPECT_EQ(s.platform.screen().at(5, 1).attr, 7);  // the trace colour
  EXPECT_EQ(s.platform.row_text(2), "AD> analyse string: x = my var");
  EXPECT_EQ(s.platform.screen().at(1, 2).attr, 15);
  EXPECT_EQ(s.platform.screen().at(1, 3).attr, 7);
  ASSERT_EQ(s.platform.reads.size(), 1u);
  EXPECT_EQ(s.platform.reads[0].kind, WaitKind::Trace);
}

TEST(ConsoleOutput, ErrorLinesInTheErrorColour) {
  Shown s;
  s.run("x = 1/0\r\n", false);
  EXPECT_EQ(s.platform.row_text(1), utf8_to_cp866("  Ошибка в выражении: деление на ноль"));
  EXPECT_EQ(s.platform.screen().at(3, 1).attr, 11);
  EXPECT_EQ(s.platform.screen().row(), 2);  // the line is ended
  EXPECT_TRUE(s.platform.reads.empty());
}

}  // namespace
}  // namespace zok
