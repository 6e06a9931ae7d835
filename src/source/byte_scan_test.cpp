#include "source/byte_scan.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zok {
namespace {

// Against a plain search: the word at every place of texts crowded with its first and
// last letters and its near misses, at the very end, cut short by the end, and absent.
TEST(ByteScan, FindWordAgreesWithAPlainSearch) {
  const std::string fillers[] = {"iiiiiiii", "ieieie", "includ", "xnclude", "incl ude", "e"};
  for (const std::string& filler : fillers) {
    for (size_t at = 0; at < 40; ++at) {
      std::string text;
      while (text.size() < at) text += filler;
      text.resize(at);
      const std::string with = text + "include" + filler + filler;
      EXPECT_EQ(find_word(with.data(), with.size(), "include"), with.find("include"))
          << filler << " " << at;
      EXPECT_EQ(find_word(with.data(), with.size() - 1 - 2 * filler.size(), "include"),
                std::string_view(with.data(), with.size() - 1 - 2 * filler.size()).find("include"))
          << filler << " " << at;
      const std::string without = text + filler + filler;
      EXPECT_EQ(find_word(without.data(), without.size(), "include"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zok
