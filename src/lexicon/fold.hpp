#pragma once
// Case folding and matching for CP866 text. Every comparison of names and words in
// the player (keywords, variables, labels, options) folds through the one table here,
// and the quest language's `==` on strings is the mask match below. Depends on nothing.

#include <array>
#include <cstdint>
#include <cstddef>
#include <string_view>

namespace zok {

// ANY_ONE and ANY_RUN: the markers that stand for `?` and `*` while a mask is matched.
inline constexpr uint8_t kAnyOne = 0x1D;
inline constexpr uint8_t kAnyRun = 0x08;

namespace detail {
constexpr std::array<uint8_t, 256> make_fold_table() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    int v = b;
    if (b >= 0x41 && b <= 0x5A) v = b + 0x20;        // A-Z
    else if (b >= 0x80 && b <= 0x8F) v = b + 0x20;   // А-П
    else if (b >= 0x90 && b <= 0x9F) v = b + 0x50;   // Р-Я
    else if (b == 0xF0) v = 0xF1;                    // Ё
    t[static_cast<size_t>(b)] = static_cast<uint8_t>(v);
  }
  return t;
}
// Made at compile time: folding sits on every scanned byte, so it must cost one load.
inline constexpr std::array<uint8_t, 256> kFoldTable = make_fold_table();
}  // namespace detail

// The 256-byte folding table: Latin A-Z, Cyrillic А-Я and Ё fold to lower case;
// every other byte (Є, Ї, Ў and the rest above 0xF1 included) folds to itself.
inline const std::array<uint8_t, 256>& fold_table() { return detail::kFoldTable; }

inline uint8_t fold(uint8_t ch) { return fold_table()[ch]; }

// 0 when the two whole strings are equal after folding, 1 otherwise (no ordering).
inline int compare_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return 1;
  const auto& ft = fold_table();
  for (size_t i = 0; i < a.size(); ++i)
    if (ft[static_cast<uint8_t>(a[i])] != ft[static_cast<uint8_t>(b[i])]) return 1;
  return 0;
}

// 0 when the first n bytes are equal after folding, or when both strings end at the
// same place before n bytes; 1 otherwise. n = 0 gives 0. The strings end at their
// view's end (or at a NUL inside it, like the NUL-terminated texts of the design).
int compare_nocase_n(std::string_view a, std::string_view b, size_t n);

// Position of the first byte equal to ch in s, or s.size() when there is none.
size_t find_char_or_end(std::string_view s, char ch);

// 0 when the string matches the mask, 1 when it does not. which = 1: first is the
// mask and second the string; which = 2: second is the mask. `?` is any one
// character, `*` any run, a backslash takes the next character literally; the raw
// marker bytes 0x1D and 0x08 in a mask act like `?` and `*`. The last segment after a
// `*` only has to occur somewhere in the rest of the string.
int mask_match(std::string_view first, std::string_view second, int which);

// Hash and equality of names under case folding, for tables keyed by a name as
// written and searched with any view of it (no copy, no allocation per lookup).
// Both sit on every lookup of a variable or a label, so they are inline.
struct FoldedHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const {
    // FNV-1a over the folded bytes, so that names equal under folding hash alike.
    const auto& ft = fold_table();
    uint64_t h = 1469598103934665603ull;
    for (char c : name) {
      h ^= ft[static_cast<uint8_t>(c)];
      h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
  }
};
struct FoldedEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return compare_nocase(a, b) == 0;
  }
};

}  // namespace zok
