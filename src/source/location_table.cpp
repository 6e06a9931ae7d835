#include "source/location_table.hpp"

#include <cstring>

#include "lexicon/fold.hpp"
#include "lexicon/lexicon.hpp"
#include "source/byte_scan.hpp"

namespace zok {

namespace {

// Whether n bytes are equal: names here are a few bytes long, too short for a call
// of memcmp to pay.
inline bool same_bytes(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// One label line read from just past its ':'.
struct LabelRead {
  uint32_t name_start = 0;
  uint32_t name_length = 0;
  uint32_t start = 0;  // just past the terminator, never beyond the text's end
  bool is_use = false;
};

// Reads a label whose ':' is at colon. The name: blanks and tabs skipped, then up to
// the first terminator, trailing blanks and tabs dropped. The terminator is passed
// over like a statement end: 2 bytes for CR (the CR LF pair) or NUL, 1 for '&'.
// A ';' comment (normally gone after loading) runs to the line end. The text is never
// written to.
LabelRead read_label(const std::string& text, uint32_t colon) {
  const uint32_t len = static_cast<uint32_t>(text.size());
  LabelRead r;
  uint32_t p = colon + 1;
  // No blanks may stand between the ':' and `use_`.
  r.is_use = compare_nocase_n(std::string_view(text).substr(p), "use_", 4) == 0;
  while (p < len && is_blank(text[p])) ++p;
  r.name_start = p;
  while (p < len && !is_statement_terminator(text[p])) ++p;
  uint32_t end = p;
  while (end > r.name_start && is_blank(text[end - 1])) --end;
  r.name_length = end - r.name_start;
  if (p < len && text[p] == ';') {
    while (p < len && text[p] != '\r') ++p;
  }
  // Past the end of the buffer the text reads as its final NUL.
  const char term = p < len ? text[p] : '\0';
  const uint32_t sep = (term == '\r' || term == '\0') ? 2 : 1;
  r.start = p + sep < len ? p + sep : len;
  return r;
}

}  // namespace

uint32_t LocationTable::build(const SourceTable& sources) {
  sources_ = &sources;
  locations_.clear();
  use_locations_.clear();
  first_by_folded_name_.clear();
  for (RecentFind& r : recent_) r.used = false;
  bool have_common = false;
  uint32_t common = 0;
  auto name_of = [this](uint32_t index) { return name(index); };

  // Room for the labels of a text with a label in every 64 bytes: written once, not
  // moved as the table grows (a larger text's room is never touched beyond its labels).
  size_t room = 0;
  for (uint32_t k = 0; k < sources.count(); ++k) room += sources.entries[k].bytes.size() / 64;
  if (room > locations_.capacity()) {
    locations_ = std::vector<Location>();
    locations_.reserve(room);
  }

  for (uint32_t k = 0; k < sources.count(); ++k) {
    const std::string& text = sources.entries[k].bytes;
    const uint32_t len = static_cast<uint32_t>(text.size());
    if (len <= 1) continue;
    // Position 0 is the buffer's leading NUL: a line begins at 1 and after each LF (of
    // a CR LF line end; a CR alone begins no line). A line holds a label when its
    // first byte other than blanks and tabs is ':'; any other line is passed over.
    const char* data = text.data();
    uint32_t pos = 1;
    while (pos < len) {
      while (pos < len && is_blank(data[pos])) ++pos;
      if (pos < len && data[pos] == ':') {
        const LabelRead r = read_label(text, pos);
        const uint32_t index = static_cast<uint32_t>(locations_.size());
        Location loc;
        loc.slot = static_cast<uint8_t>(k);
        loc.start = r.start;
        loc.name_start = r.name_start;
        loc.name_length = r.name_length;
        locations_.push_back(loc);
        const std::string_view label(data + r.name_start, r.name_length);
        if (r.is_use) use_locations_.push_back(index);
        if (compare_nocase(label, "common") == 0) {
          // A later `common` label replaces an earlier one.
          have_common = true;
          common = index;
        }
        // Scanning resumes past the terminator as if a new line began there, so a
        // second label may follow after '&'.
        pos = r.start;
        continue;
      }
      pos = static_cast<uint32_t>(find_first_of<'\n'>(data, pos, len)) + 1;
    }
  }

  // The index, once every label is known: made the right size at once.
  first_by_folded_name_.reserve(count());
  for_each_hash_ahead(
      first_by_folded_name_, count(), [this](uint32_t i) { return NameIndex::hash(name(i)); },
      [&](uint32_t i, uint32_t h) {
        if (first_by_folded_name_.find(name(i), h, name_of) == nullptr) {
          first_by_folded_name_.insert(h, i);
        }
      });
  return have_common ? common : count();
}

std::vector<uint32_t> LocationTable::first_locations() const {
  std::vector<uint32_t> first(count());
  auto name_of = [this](uint32_t index) { return name(index); };
  for_each_hash_ahead(
      first_by_folded_name_, count(), [this](uint32_t i) { return NameIndex::hash(name(i)); },
      [&](uint32_t i, uint32_t h) {
        const uint32_t* found = first_by_folded_name_.find(name(i), h, name_of);
        first[i] = found == nullptr ? i : *found;
      });
  return first;
}

std::string_view LocationTable::name(uint32_t index) const {
  const Location& loc = locations_[index];
  const std::string& text = sources_->entries[loc.slot].bytes;
  return std::string_view(text).substr(loc.name_start, loc.name_length);
}

uint32_t LocationTable::find_location_shared(std::string_view name) const {
  const uint32_t* found = first_by_folded_name_.find(
      name, NameIndex::hash(name), [this](uint32_t i) { return this->name(i); });
  return found == nullptr ? count() : *found;
}

uint32_t LocationTable::find_location(std::string_view name) const {
  RecentFind* recent = nullptr;
  if (name.size() <= kRecentNameMax) {
    const size_t n = name.size();
    const size_t slot =
        (n + (n ? static_cast<uint8_t>(name[0]) + 7u * static_cast<uint8_t>(name[n - 1]) : 0)) %
        kRecentFinds;
    recent = &recent_[slot];
    if (recent->used && recent->length == n && same_bytes(recent->name, name.data(), n))
      return recent->index;
  }
  const uint32_t index = find_location_shared(name);
  if (recent != nullptr) {
    recent->used = true;
    recent->length = static_cast<uint8_t>(name.size());
    // An empty name may have no bytes at all to copy from.
    if (!name.empty()) std::memcpy(recent->name, name.data(), name.size());
    recent->index = index;
  }
  return index;
}

}  // namespace zok
