#pragma once
// The labels of a quest text as LocationNames, for the unit tests of the parts that
// know locations only through that interface (the store, the console, the language
// front end). A label is a line whose first character other than blanks and tabs is a
// colon; its name runs to the line end, `&` or `;`, trimmed of blanks and tabs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/fold.hpp"
#include "lexicon/lexicon.hpp"
#include "state/location_names.hpp"

namespace zok::testing {

class LabelList final : public LocationNames {
 public:
  explicit LabelList(std::string_view text = "") {
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find_first_of("\r\n", pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      pos = end + 1;
      size_t i = 0;
      while (i < line.size() && is_blank(line[i])) ++i;
      if (i == line.size() || line[i] != ':') continue;
      std::string_view name = line.substr(i + 1);
      size_t stop = 0;
      while (stop < name.size() && !is_statement_terminator(name[stop])) ++stop;
      name = name.substr(0, stop);
      while (!name.empty() && is_blank(name.front())) name.remove_prefix(1);
      while (!name.empty() && is_blank(name.back())) name.remove_suffix(1);
      if (compare_nocase_n(name, "use_", 4) == 0) use_.push_back(count());
      names_.emplace_back(name);
    }
  }

  uint32_t count() const override { return static_cast<uint32_t>(names_.size()); }
  std::string_view name(uint32_t index) const override { return names_[index]; }
  uint32_t find_location(std::string_view name) const override {
    for (uint32_t i = 0; i < count(); ++i)
      if (compare_nocase(names_[i], name) == 0) return i;
    return count();
  }
  const std::vector<uint32_t>& use_locations() const override { return use_; }

 private:
  std::vector<std::string> names_;
  std::vector<uint32_t> use_;
};

}  // namespace zok::testing
