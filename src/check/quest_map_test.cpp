#include "check/quest_map.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>

#include "platform/cp866.hpp"
#include "platform/memory_file_system_test_support.hpp"

namespace zok {
namespace {

// Lines of UTF-8 text as a UTF-8 quest file with CR LF line ends holds them.
std::string quest_file(std::string_view utf8) {
  std::string text;
  for (char c : utf8) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// A DOT string's inside read back: the escapes map_to_dot writes undone.
std::string dot_unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      ++i;
      out += s[i] == 'n' ? '\n' : s[i];
    } else if (s.substr(i, 5) == "&amp;") {
      out += '&';
      i += 4;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The graph as the DOT text states it: each node's label and attributes by its id,
// and each edge as (label from, label to, its tooltip's first word).
struct ReadBack {
  std::map<std::string, std::string> label;    // id -> label (first line)
  std::map<std::string, std::string> text;     // id -> the label's second line
  std::map<std::string, std::string> attrs;    // id -> everything in its brackets
  std::map<std::string, std::string> cluster;  // id -> the label of its cluster
  std::set<std::tuple<std::string, std::string, std::string>> edges;
};

ReadBack read_back(const std::string& dot) {
  ReadBack g;
  static const std::regex node_line(R"re(^\s*(n\d+) \[label="((?:[^"\\]|\\.)*)"(.*)\];$)re");
  static const std::regex edge_line(R"re(^\s*(n\d+) -> (n\d+) \[.*tooltip="([^":]*)[":].*\];$)re");
  static const std::regex cluster_label(R"re(^\s*label="((?:[^"\\]|\\.)*)";$)re");
  std::string current_cluster;
  size_t start = 0;
  while (start < dot.size()) {
    size_t end = dot.find('\n', start);
    if (end == std::string::npos) end = dot.size();
    const std::string line = dot.substr(start, end - start);
    start = end + 1;
    std::smatch m;
    if (std::regex_match(line, m, node_line)) {
      const std::string text = dot_unescape(m[2].str());
      const size_t nl = text.find('\n');
      g.label[m[1]] = text.substr(0, nl);
      g.text[m[1]] = nl == std::string::npos ? "" : text.substr(nl + 1);
      g.attrs[m[1]] = m[3];
      g.cluster[m[1]] = current_cluster;
    } else if (std::regex_match(line, m, edge_line)) {
      g.edges.insert({g.label.at(m[1]), g.label.at(m[2]), m[3]});
    } else if (std::regex_match(line, m, cluster_label)) {
      current_cluster = dot_unescape(m[1].str());
    }
  }
  return g;
}

class MapTest : public ::testing::Test {
 protected:
  MapTest() { options.charset = Charset::Utf8; }
  QuestMap draw(std::string_view utf8) {
    files.add_file("q.qst", quest_file(utf8));
    return read_quest_map("q.qst", options, files, "");
  }
  const MapNode& node(const QuestMap& map, std::string_view label) {
    for (const MapNode& n : map.nodes) {
      if (n.label == label) return n;
    }
    ADD_FAILURE() << "no node " << label;
    return map.nodes.at(0);
  }

  SourceOptions options;
  MemoryFileSystem files;
};

// One quest with every kind of way on, an ending, a loop, a procedure, an item action,
// the common location and a location nothing reaches; read back from the DOT text.
TEST_F(MapTest, EveryWayOnIsAnEdgeOfItsKind) {
  const QuestMap map = draw(
      ":начало\n"
      "pln Берег \"моря\" \\ <b> {x|y}\n"
      "btn лес, В лес\n"
      "btn яма, В яму\n"
      "proc часы\n"
      "end\n"
      ":лес\n"
      "inv+ Нож\n"
      "if 1 then goto поляна else btn начало, Назад\n"
      "end\n"
      ":поляна\n"
      "pln Поляна.\n"
      "end\n"
      ":яма\n"
      "btn яма, Снова\n"
      "end\n"
      ":часы\n"
      "pln Тик.\n"
      ":после_часов\n"
      "end\n"
      ":use_Нож_бросить\n"
      "pln Бросил.\n"
      "end\n"
      ":сокровище\n"
      "pln Сюда не попасть.\n"
      "end\n"
      ":common\n"
      "end\n");
  ASSERT_TRUE(map.loaded);
  const std::string dot = map_to_dot(map);
  const ReadBack g = read_back(dot);
  using E = std::tuple<std::string, std::string, std::string>;
  const std::set<E> expected = {
      {"начало", "лес", "btn"},
      {"начало", "яма", "btn"},
      {"начало", "часы", "proc"},
      {"лес", "поляна", "goto"},
      {"лес", "начало", "btn"},
      {"лес", "use_Нож_бросить", "вещь"},
      {"яма", "яма", "btn"},
      {"часы", "после_часов", "дальше"},
  };
  EXPECT_EQ(g.edges, expected) << dot;
  EXPECT_EQ(g.label.size(), map.nodes.size());
  // The first printed text, with what DOT and SVG treat specially, comes back whole.
  EXPECT_EQ(g.text.at("n0"), "Берег \"моря\" \\ <b> {x|y}");

  EXPECT_TRUE(node(map, "начало").start);
  EXPECT_FALSE(node(map, "сокровище").reached);
  EXPECT_NE(g.attrs.at("n7").find("#f4b6b6"), std::string::npos) << "unreached in its colour";
  EXPECT_TRUE(node(map, "поляна").no_way_out);
  EXPECT_FALSE(node(map, "яма").no_way_out) << "a loop is a way on";
  EXPECT_FALSE(node(map, "часы").no_way_out) << "a procedure returns";
  EXPECT_FALSE(node(map, "после_часов").no_way_out) << "entered only by a procedure's run";
  EXPECT_TRUE(node(map, "use_Нож_бросить").action);
  EXPECT_TRUE(node(map, "use_Нож_бросить").reached);
  EXPECT_TRUE(node(map, "common").common);
  EXPECT_TRUE(node(map, "common").reached);
  EXPECT_EQ(node(map, "поляна").file, "q.qst");
  EXPECT_EQ(node(map, "поляна").line, 11u);
  EXPECT_NE(g.attrs.at("n2").find("tooltip=\"q.qst:11"), std::string::npos) << g.attrs.at("n2");
}

// A common location with a button gives every location a way on; the text before the
// first label that offers buttons is a node of its own.
TEST_F(MapTest, CommonButtonsAndTheTextBeforeTheFirstLabel) {
  const QuestMap map = draw(
      "btn а, А\n"
      "end\n"
      ":а\n"
      "end\n"
      ":common\n"
      "btn а, Всегда\n"
      "end\n");
  ASSERT_TRUE(map.loaded);
  ASSERT_EQ(map.nodes.size(), 3u);
  EXPECT_TRUE(map.nodes[2].start);
  EXPECT_EQ(map.nodes[2].line, 1u);
  EXPECT_FALSE(node(map, "а").no_way_out);
}

// Locations go into a cluster of the file their label stands in, each with its own
// file and line.
TEST_F(MapTest, IncludedFilesAreClusters) {
  files.add_file("q.qst", quest_file(":а\nproc б\nbtn а, Снова\nend\ninclude \"часть.qst\"\n"));
  files.add_file("часть.qst", quest_file("\n:б\npln Из файла.\nend\n"));
  const QuestMap map = read_quest_map("q.qst", options, files, "");
  ASSERT_TRUE(map.loaded);
  ASSERT_EQ(map.files.size(), 2u);
  const ReadBack g = read_back(map_to_dot(map));
  EXPECT_EQ(g.cluster.at("n0"), "q.qst");
  EXPECT_EQ(g.cluster.at("n1"), "часть.qst");
  EXPECT_EQ(node(map, "б").line, 2u);
  EXPECT_EQ(node(map, "б").file, "часть.qst");
}

TEST(DotEscape, EveryTextComesBackAsItWas) {
  for (const std::string text : {"a \"b\" c", "\\n is no line end", "&amp; &lt; <svg> & ]]>",
                                 "tab\there", "\\"}) {
    SCOPED_TRACE(text);
    const std::string escaped = dot_escape(text);
    std::string expected = text;
    for (char& c : expected) {
      if (c == '\t') c = ' ';
    }
    EXPECT_EQ(dot_unescape(escaped), expected);
    // No quote ends the DOT string early.
    for (size_t i = 0; i < escaped.size(); ++i) {
      if (escaped[i] == '"') {
        size_t backslashes = 0;
        while (backslashes < i && escaped[i - 1 - backslashes] == '\\') ++backslashes;
        EXPECT_EQ(backslashes % 2, 1u) << escaped;
      }
    }
  }
}

TEST_F(MapTest, AQuestThatCannotBeReadSaysWhy) {
  const QuestMap map = read_quest_map("нет.qst", options, files, "");
  EXPECT_FALSE(map.loaded);
  EXPECT_FALSE(map.problems.empty());
}

}  // namespace
}  // namespace zok
