#include "lexicon/fold.hpp"

#include <string>

namespace zok {

namespace {

// The byte at i of a NUL-terminated text held in a view: past the view's end the
// text has ended, which reads as NUL.
inline uint8_t at(std::string_view s, size_t i) {
  return i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
}

// The first position at or after s where segment [seg, seg_end) of the prepared mask
// matches the string, or npos. An ANY_ONE that meets the end of the string completes
// the find.
size_t find_segment(const std::string& str, size_t s, const std::string& mask,
                    size_t seg, size_t seg_end) {
  if (seg == seg_end) return s;
  const auto& ft = fold_table();
  size_t n = str.size();
  for (size_t pos = s;; ++pos) {
    size_t k = 0;
    bool found = false;
    for (;;) {
      if (seg + k == seg_end) { found = true; break; }
      uint8_t m = static_cast<uint8_t>(mask[seg + k]);
      if (pos + k >= n) { found = (m == kAnyOne); break; }
      uint8_t c = static_cast<uint8_t>(str[pos + k]);
      if (m != kAnyOne && ft[m] != ft[c]) break;
      ++k;
    }
    if (found) return pos;
    if (pos + 1 >= n) return std::string::npos;
  }
}

}  // namespace

int compare_nocase_n(std::string_view a, std::string_view b, size_t n) {
  const auto& ft = fold_table();
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = at(a, i), y = at(b, i);
    if (ft[x] != ft[y]) return 1;
    if (x == 0) return 0;  // both ended here
  }
  return 0;
}

size_t find_char_or_end(std::string_view s, char ch) {
  size_t p = s.find(ch);
  return p == std::string_view::npos ? s.size() : p;
}

int mask_match(std::string_view first, std::string_view second, int which) {
  std::string_view raw_mask = which == 1 ? first : second;
  std::string str(which == 1 ? second : first);
  // The string ends at its first NUL, as a NUL-terminated text would.
  if (size_t z = str.find('\0'); z != std::string::npos) str.resize(z);

  // Prepare the mask: escapes resolved, wildcards turned into their markers.
  std::string mask;
  mask.reserve(raw_mask.size());
  for (size_t i = 0; i < raw_mask.size() && raw_mask[i] != '\0'; ++i) {
    char c = raw_mask[i];
    if (c == '\\') {
      if (i + 1 < raw_mask.size() && raw_mask[i + 1] != '\0') mask.push_back(raw_mask[++i]);
    } else if (c == '?') {
      mask.push_back(static_cast<char>(kAnyOne));
    } else if (c == '*') {
      mask.push_back(static_cast<char>(kAnyRun));
    } else {
      mask.push_back(c);
    }
  }

  const auto& ft = fold_table();
  size_t p = 0, s = 0;
  const size_t mn = mask.size(), sn = str.size();
  // Anchored part: the mask and the string move on together until a `*`.
  for (;;) {
    uint8_t m = at(mask, p), c = at(str, s);
    bool match = (p < mn && m == kAnyOne) || ft[m] == ft[c];
    if (match) {
      if (p >= mn) return 0;  // both ended together
      if (s >= sn) return 0;  // a `?` met the end of the string
      ++p;
      ++s;
      continue;
    }
    if (p < mn && m == kAnyRun) break;
    return 1;
  }
  // Floating part: each segment between `*`s is searched for in the rest.
  while (p < mn && static_cast<uint8_t>(mask[p]) == kAnyRun) {
    ++p;
    if (p >= mn) return 0;
    size_t seg_end = mask.find(static_cast<char>(kAnyRun), p);
    if (seg_end == std::string::npos) seg_end = mn;
    size_t found = find_segment(str, s, mask, p, seg_end);
    if (found == std::string::npos) return 1;
    if (seg_end == mn) return 0;
    s = std::min(found + (seg_end - p), sn);
    p = seg_end;
  }
  return 1;
}

}  // namespace zok
