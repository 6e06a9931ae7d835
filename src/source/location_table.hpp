#pragma once
// The index of a quest's locations: one entry per label line in text order, where its
// statements begin and its name; the `common` location and the `use_` locations (item
// actions). Built once per program run from
// the loaded quest without writing into the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/fold.hpp"
#include "lexicon/name_index.hpp"
#include "state/location_names.hpp"
#include "source/source_table.hpp"

namespace zok {

struct Location {
  uint32_t start = 0;        // just past the label line's terminator
  uint32_t name_start = 0;   // the label as written, case kept, blanks trimmed
  uint32_t name_length = 0;
  uint8_t slot = 0;          // SourceTable entry holding the text (always 0)
};

class LocationTable final : public LocationNames {
 public:
  // Scans every loaded text for labels (a ':' that is the first character of a line
  // other than blanks and tabs; a line begins after an LF) and fills the table;
  // returns the index of the last label named `common` (any case), or count() when
  // there is none. A label's name runs to the first '&', CR, NUL or ';', trimmed of
  // blanks and tabs; after a label the scan goes on just past its terminator (2 bytes
  // for CR or NUL, 1 for '&', never beyond the text's end), so `:a&:b` defines two
  // locations. The table
  // refers to the texts of sources from then on.
  uint32_t build(const SourceTable& sources);

  uint32_t count() const override { return static_cast<uint32_t>(locations_.size()); }
  Location& at(uint32_t index) { return locations_[index]; }
  const Location& at(uint32_t index) const { return locations_[index]; }
  // The label of a location as written.
  std::string_view name(uint32_t index) const override;

  // The first location whose label equals name under case folding, or count().
  // Constant time on average, whatever the number of labels.
  uint32_t find_location(std::string_view name) const override;
  // The same answer without the recent answers: it writes nothing, so that several
  // threads may ask at once.
  uint32_t find_location_shared(std::string_view name) const;

  // For each location, the first location whose label equals its own under case
  // folding (its own index when it is the first): find_location of every label, made
  // quickly in one pass.
  std::vector<uint32_t> first_locations() const;

  // Locations whose label begins with `use_` (any case), in text order.
  const std::vector<uint32_t>& use_locations() const override { return use_locations_; }

 private:
  const SourceTable* sources_ = nullptr;
  std::vector<Location> locations_;
  std::vector<uint32_t> use_locations_;
  // The first location of each name under folding.
  NameIndex first_by_folded_name_;
  // Recent answers of find_location by the exact bytes asked for (a loop jumps to the
  // same few labels again and again): each right until the next build, the only
  // change of the table, which empties them.
  static constexpr size_t kRecentFinds = 8;
  static constexpr size_t kRecentNameMax = 22;
  struct RecentFind {
    bool used = false;
    uint8_t length = 0;
    char name[kRecentNameMax] = {};
    uint32_t index = 0;
  };
  mutable RecentFind recent_[kRecentFinds];
};

}  // namespace zok
