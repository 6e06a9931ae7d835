/*
 * Tests LocationTable on texts shaped as the loader leaves them: each test builds a table over one
 * or more texts, then compares label names, the text from each start, the returned common index,
 * the use_ list and lookups. Each test uses its own table, except one that builds twice to show a
 * second build empties it.
 */
#include "source/location_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp866.hpp"

namespace zok {
namespace {

// A loaded text as the loader leaves it: a leading NUL, then the quest bytes.
SourceTable table_of(const std::string& text) {
  SourceTable t;
  // The leading NUL stands at position 0, which build skips; labels are sought from position 1.
  t.entries.push_back(SourceBuffer{std::string(1, '\0') + text});
  return t;
}

std::vector<std::string> names_of(const LocationTable& loc) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < loc.count(); ++i) names.emplace_back(loc.name(i));
  return names;
}

// What a location's statements begin with, up to the end of the text.
std::string body_of(const SourceTable& src, const LocationTable& loc, uint32_t i) {
  // A body runs from start to the end of the whole text, so a later label's line appears inside an
  // earlier body, as in the two-labels case.
  return src.entries[loc.at(i).slot].bytes.substr(loc.at(i).start);
}

struct LabelCase {
  const char* what;
  std::string text;
  std::vector<std::string> names;
  std::vector<std::string> bodies;  // text from each location's start to the end
};

TEST(LocationTable, FindsLabelsAndWhereTheirStatementsBegin) {
  const std::vector<LabelCase> cases = {
      {"no label at all", "pln a\r\nend\r\n", {}, {}},
      {"blanks before the colon", "  :Start\r\npln\r\n", {"Start"}, {"pln\r\n"}},
      {"tab before the colon", "\t:Tab\r\nx", {"Tab"}, {"x"}},
      {"colon inside a line is no label",
       utf8_to_cp866("pln Время: 5\r\nx:y\r\n"), {}, {}},
      {"blanks around the name dropped", ": Start  \r\nA", {"Start"}, {"A"}},
      {"statements after '&' on the label line", ":Start & pln Hi\r\n", {"Start"},
       {" pln Hi\r\n"}},
      {"two labels on one line", ":a&:b\r\nX", {"a", "b"}, {":b\r\nX", "X"}},
      {"'&' right after the name is passed over by one byte", ":a&pln x\r\n", {"a"},
       {"pln x\r\n"}},
      {"a CR alone begins no line", "pln x\r:no\r\n", {}, {}},
      {"empty name", ":\r\nz", {""}, {"z"}},
      {"a label at the very end of the text", "x\r\n:last", {"last"}, {""}},
      {"a ';' ends the name", ":a ; note\r\nq", {"a"}, {"q"}},
      {"a label line after an ordinary line", "pln a\r\n  :b\r\nc", {"b"}, {"c"}},
  };
  // None of these texts has a common label, so build must return count() for every case.
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.what);
    SourceTable src = table_of(c.text);
    LocationTable loc;
    const uint32_t common = loc.build(src);
    EXPECT_EQ(names_of(loc), c.names);
    std::vector<std::string> bodies;
    for (uint32_t i = 0; i < loc.count(); ++i) bodies.push_back(body_of(src, loc, i));
    EXPECT_EQ(bodies, c.bodies);
    EXPECT_EQ(common, loc.count());
  }
}

TEST(LocationTable, NeverWritesIntoTheText) {
  // Mixes an LF alone with CR LF line ends: the lone LF still begins the line that holds :b.
  const std::string text = ":a&pln x\n:b  \r\npln y\r\n:c\r\n";
  SourceTable src = table_of(text);
  LocationTable loc;
  loc.build(src);
  EXPECT_EQ(src.entries[0].bytes, std::string(1, '\0') + text);
  EXPECT_EQ(names_of(loc), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(LocationTable, StaysInsideTheBufferAtAFinalNul) {
  // A NUL terminator counts two bytes; the last one must not lead past the text.
  std::string text = "x\r\n:a";
  // The explicit NUL after :a is the terminator; its 2-byte step would pass the text's end without
  // the clamp in read_label.
  text.push_back('\0');
  SourceTable src = table_of(text);
  LocationTable loc;
  loc.build(src);
  ASSERT_EQ(loc.count(), 1u);
  EXPECT_EQ(loc.name(0), "a");
  // start may reach the end of the text but never go past it.
  EXPECT_LE(loc.at(0).start, src.entries[0].length());
}

TEST(LocationTable, ListsUseLocationsInTextOrder) {
  SourceTable src = table_of(
      utf8_to_cp866(":use_меч_бросить\r\n: use_меч\r\n:start\r\n:USE_Key\r\n:usex\r\n"));
  LocationTable loc;
  loc.build(src);
  // Index 1 has a blank before use_ and index 4 lacks the underscore, so only 0 and 3 count.
  EXPECT_EQ(loc.use_locations(), (std::vector<uint32_t>{0, 3}));
  // A blank after the colon makes an ordinary location, though its name is use_меч.
  EXPECT_EQ(std::string(loc.name(1)), utf8_to_cp866("use_меч"));
}

TEST(LocationTable, TheLastCommonLabelIsCommon) {
  SourceTable src = table_of(":COMMON\r\n:a\r\n:Common\r\n:b\r\n");
  LocationTable loc;
  // COMMON at 0 and Common at 2 both match in any case; the later one wins.
  EXPECT_EQ(loc.build(src), 2u);

  SourceTable one = table_of(":start\r\n  :common \r\n");
  EXPECT_EQ(loc.build(one), 1u);
  EXPECT_EQ(loc.count(), 2u);  // a second build starts from an empty table
}

TEST(LocationTable, FindLocationReachesTheFirstOfDuplicates) {
  // Index 2 repeats Start in another case and index 4 has an empty name, so the lookups cover
  // first-of-duplicates and the empty name.
  SourceTable src = table_of(utf8_to_cp866(":Start\r\n:b\r\n:START\r\n:Пещера\r\n:\r\n"));
  LocationTable loc;
  loc.build(src);
  ASSERT_EQ(loc.count(), 5u);
  EXPECT_EQ(loc.find_location("start"), 0u);
  EXPECT_EQ(loc.find_location("START"), 0u);
  EXPECT_EQ(loc.find_location("B"), 1u);
  EXPECT_EQ(loc.find_location(utf8_to_cp866("ПЕЩЕРА")), 3u);
  EXPECT_EQ(loc.find_location(utf8_to_cp866("пещера")), 3u);
  EXPECT_EQ(loc.find_location(""), 4u);
  // Prefixes and extensions of a label do not match; only the whole folded name does.
  EXPECT_EQ(loc.find_location("star"), loc.count());
  EXPECT_EQ(loc.find_location("starts"), loc.count());
}

TEST(LocationTable, ScansEveryLoadedText) {
  SourceTable src = table_of(":a\r\n");
  src.entries.push_back(SourceBuffer{std::string(1, '\0') + "x\r\n:b\r\ny"});
  LocationTable loc;
  loc.build(src);
  ASSERT_EQ(loc.count(), 2u);
  // The second text's label records slot 1, the index of its SourceTable entry.
  EXPECT_EQ(loc.at(1).slot, 1u);
  EXPECT_EQ(loc.name(1), "b");
  EXPECT_EQ(body_of(src, loc, 1), "y");
}

}  // namespace
}  // namespace zok
