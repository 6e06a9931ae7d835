/*
 * Tests NameIndex as an owner would use it: the names live in a vector and name_of hands the index
 * views of them by id. The first test walks finds under different letter case, a miss on a shorter
 * name and one erasure. The second runs thousands of random insertions, in-place updates and
 * erasures, and checks each step against a std::map keyed by the folded name.
 */
#include "lexicon/name_index.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace zok {
namespace {

// Maps every byte through fold, so the map holds two names under one key exactly when their folded
// bytes match, the same equality the index is expected to keep.
std::string folded(std::string_view s) {
  std::string out;
  for (char c : s) out.push_back(static_cast<char>(fold(static_cast<uint8_t>(c))));
  return out;
}

TEST(NameIndex, FindsUnderFoldingAndForgetsWhatIsErased) {
  std::vector<std::string> names = {"Room", "\x8F\x90\x88\x82\x85\x92", "x"};  // ПРИВЕТ
  auto name_of = [&](uint32_t id) { return std::string_view(names[id]); };
  NameIndex index;
  // On an empty index position returns before indexing entries_, which has no slots yet.
  EXPECT_EQ(index.find("room", NameIndex::hash("room"), name_of), nullptr);
  // The first insert finds count_ + 1 = 1 > 0 / 4 * 3 = 0 and rehashes to the minimum of 16
  // entries.
  for (uint32_t id = 0; id < names.size(); ++id) index.insert(NameIndex::hash(names[id]), id);
  const std::string privet_lower = "\xAF\xE0\xA8\xA2\xA5\xE2";  // привет
  uint32_t* found = index.find(privet_lower, NameIndex::hash(privet_lower), name_of);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*found, 1u);
  ASSERT_NE(index.find("ROOM", NameIndex::hash("ROOM"), name_of), nullptr);
  // A shorter name gets another hash, and even on a hash match compare_nocase would refuse it.
  EXPECT_EQ(index.find("Roo", NameIndex::hash("Roo"), name_of), nullptr);
  // erase takes the pointer find returned and works back from it to the entry.
  index.erase(index.find("room", NameIndex::hash("room"), name_of));
  EXPECT_EQ(index.find("room", NameIndex::hash("room"), name_of), nullptr);
  EXPECT_NE(index.find("X", NameIndex::hash("X"), name_of), nullptr);
  // Three names inserted, one erased.
  EXPECT_EQ(index.size(), 2u);
}

// Many names in a table of no power-of-two size that grows and wraps around: after
// every insertion and erasure every name is found exactly when a plain map says it is
// there, with its id.
TEST(NameIndex, AgreesWithAMapThroughGrowthAndErasure) {
  // A fixed seed makes every run take the same path.
  std::mt19937 random(7);
  std::vector<std::string> names;
  // Values below 1500 across 3000 names, so many names repeat and find must hit existing entries.
  for (int i = 0; i < 3000; ++i) names.push_back("n" + std::to_string(random() % 1500));
  auto name_of = [&](uint32_t id) { return std::string_view(names[id]); };
  NameIndex index;
  // reserve(700) gives 700 + 233 + 1 = 934 entries, no power of two; the insert that would make
  // 700 entries (more than 934 / 4 * 3 = 699) doubles the table to 1868.
  index.reserve(700);
  std::map<std::string, uint32_t> expected;
  for (uint32_t id = 0; id < names.size(); ++id) {
    const std::string& name = names[id];
    const uint32_t h = NameIndex::hash(name);
    if (random() % 3 == 0) {
      uint32_t* slot = index.find(name, h, name_of);
      ASSERT_EQ(slot != nullptr, expected.count(folded(name)) == 1) << name;
      if (slot != nullptr) {
        index.erase(slot);
        expected.erase(folded(name));
      }
      continue;
    }
    // insert expects a name not yet kept, so a repeated name only has its id replaced through the
    // pointer.
    if (uint32_t* slot = index.find(name, h, name_of)) {
      *slot = id;  // a newer one of the name
    } else {
      index.insert(h, id);
    }
    expected[folded(name)] = id;
  }
  // The count must agree after every update, erasure and growth.
  EXPECT_EQ(index.size(), expected.size());
  for (uint32_t id = 0; id < names.size(); ++id) {
    const std::string& name = names[id];
    uint32_t* slot = index.find(name, NameIndex::hash(name), name_of);
    auto it = expected.find(folded(name));
    ASSERT_EQ(slot != nullptr, it != expected.end()) << name;
    if (slot != nullptr) {
      EXPECT_EQ(*slot, it->second) << name;
    }
  }
}

}  // namespace
}  // namespace zok
