#include "lexicon/lexicon.hpp"

#include <algorithm>

#include "lexicon/fold.hpp"

namespace zok {

bool has_statement_terminator(std::string_view text) {
  for (char c : text)
    if (is_statement_terminator(c)) return true;
  return false;
}

int keyword_index(std::string_view word) {
  for (int k = 0; k < kKeywordCount; ++k) {
    const std::string_view name = kKeywords[k].name;
    if (name.size() != word.size()) continue;
    size_t i = 0;
    while (i < name.size() && fold(static_cast<uint8_t>(word[i])) == static_cast<uint8_t>(name[i]))
      ++i;
    if (i == name.size()) return k;
  }
  return -1;
}

SubstitutionPair find_substitution_pair(const char* t, uint32_t len, uint32_t start) {
  SubstitutionPair pair;
  pair.end = len;
  int depth = 0;
  bool open = false;
  bool have_open = false;
  bool have_close = false;
  uint32_t p = start;
  while (p < len) {
    const char b = t[p];
    if (is_statement_terminator(b)) {
      pair.end = p;
      break;
    }
    if (b == '#') {
      const char next = p + 1 < len ? t[p + 1] : '\0';
      if (next == '#') {
        // A character code `##N$`: its `$` closes nothing, wherever it is.
        p += 2;
        while (p < len && t[p] != '$') ++p;
        if (p < len) ++p;
        else pair.code_unclosed = true;
        continue;
      }
      if (next == '/') {
        // A line break `#/$`: the byte after it is passed over unless it ends the
        // statement.
        p += 2;
        if (p < len && !is_statement_terminator(t[p])) ++p;
        continue;
      }
      ++depth;
      open = true;
      have_open = true;
      pair.open = p;
    } else if (b == '$') {
      if (open) {
        pair.close = p;
        have_close = true;
        open = false;
      }
      --depth;
    }
    ++p;
  }
  pair.found = depth == 0 && have_open && have_close && pair.close >= pair.open;
  return pair;
}

uint32_t find_else(const char* t, uint32_t n, uint32_t p, bool ignore_first_then) {
  int depth = 1;
  for (;;) {
    if (p >= n || t[p] == '\r' || t[p] == '\0') return p;
    const std::string_view rest(t + p, n - p < 5 ? n - p : 5);
    if (rest.size() == 5 && compare_nocase(rest, "then ") == 0) {
      if (ignore_first_then) {
        ignore_first_then = false;
        p += 1;
      } else {
        ++depth;
        p += 5;
      }
    } else if (rest.size() == 5 && compare_nocase(rest, "else ") == 0) {
      --depth;
      p += 5;
    } else {
      p += 1;
    }
    if (depth == 0) return p;
  }
}

SubstitutionPair SubstitutionSearch::find(const char* t, uint32_t len, uint32_t start) {
  if (t == text_ && len == length_ && start >= from_) {
    if (start <= plain_end_) return result_;
    if (hashless_ && start <= result_.end) {
      // No `#` from here to the statement's end: nothing to substitute.
      SubstitutionPair none;
      none.end = result_.end;
      return none;
    }
  }
  result_ = find_substitution_pair(t, len, start);
  text_ = t;
  length_ = len;
  from_ = start;
  plain_end_ = start;
  while (plain_end_ < result_.end && t[plain_end_] != '#' && t[plain_end_] != '$') ++plain_end_;
  uint32_t p = plain_end_;
  while (p < result_.end && t[p] != '#') ++p;
  hashless_ = p == result_.end;
  return result_;
}

namespace {

bool word_at(const char* t, uint32_t n, uint32_t p, std::string_view word) {
  return n - p >= word.size() && compare_nocase(std::string_view(t + p, word.size()), word) == 0;
}

}  // namespace

void ElseSearch::read_line(const char* t, uint32_t n, uint32_t p) {
  text_ = t;
  length_ = n;
  uint32_t start = p;
  while (start > 0 && t[start - 1] != '\r' && t[start - 1] != '\0') --start;
  uint32_t end = p;
  while (end < n && t[end] != '\r' && t[end] != '\0') ++end;
  line_start_ = start;
  line_end_ = end;
  at_.clear();
  opens_.clear();
  // The words never overlap: neither "then " nor "else " begins inside one of them.
  for (uint32_t i = start; i < end; ++i) {
    const bool then_word = word_at(t, n, i, "then ");
    if (then_word || word_at(t, n, i, "else ")) {
      at_.push_back(i);
      opens_.push_back(then_word);
      i += 4;
    }
  }
  // level[i]: the count of "then " less the count of "else " among the words before
  // word i; falls_[i] the first j > i with level[j] < level[i] (at_.size() + 1: none).
  const size_t count = at_.size();
  std::vector<int64_t> level(count + 1, 0);
  for (size_t i = 0; i < count; ++i) level[i + 1] = level[i] + (opens_[i] ? 1 : -1);
  falls_.assign(count + 1, static_cast<uint32_t>(count + 1));
  std::vector<uint32_t> waiting;
  for (size_t j = 0; j <= count; ++j) {
    while (!waiting.empty() && level[j] < level[waiting.back()]) {
      falls_[waiting.back()] = static_cast<uint32_t>(j);
      waiting.pop_back();
    }
    waiting.push_back(static_cast<uint32_t>(j));
  }
}

uint32_t ElseSearch::find(const char* t, uint32_t n, uint32_t p, bool ignore_first_then) {
  if (p >= n || t[p] == '\r' || t[p] == '\0') return p;
  if (t != text_ || n != length_ || p < line_start_ || p > line_end_) read_line(t, n, p);
  // The first word at or after p.
  size_t i = static_cast<size_t>(std::lower_bound(at_.begin(), at_.end(), p) - at_.begin());
  if (ignore_first_then) {
    // Words before the first "then " can only be elses: the first closes the if.
    if (i < at_.size() && !opens_[i]) return at_[i] + 5;
    if (i < at_.size()) ++i;  // the first "then " opens no level
  }
  // The if's else is the word after which the count first falls below its count
  // before word i.
  const uint32_t j = falls_[i];
  return j <= at_.size() ? at_[j - 1] + 5 : line_end_;
}

std::string_view phrase_skipping_blanks(std::string_view text) {
  size_t pos = 0;
  const size_t n = text.size();
  while (pos < n && is_blank(text[pos])) ++pos;
  const size_t start = pos;
  size_t mark = std::string_view::npos;
  bool in_quotes = false;
  while (pos < n) {
    const char c = text[pos];
    if (c == '\\' && in_quotes && pos + 1 < n && text[pos + 1] == '"') {
      pos += 2;
      continue;
    }
    if (c == '"') in_quotes = !in_quotes;
    if (is_statement_terminator(c)) break;
    if (!is_blank(c)) mark = pos;
    ++pos;
  }
  const size_t end = mark != std::string_view::npos ? mark + 1 : pos;
  return text.substr(start, end - start);
}

size_t decimal_prefix_length(std::string_view t) {
  const size_t n = t.size();
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0;
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && is_digit(t[i])) ++i, ++digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && is_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    if (j < n && (t[j] == '+' || t[j] == '-')) ++j;
    if (j < n && is_digit(t[j])) {
      while (j < n && is_digit(t[j])) ++j;
      i = j;
    }
  }
  return i;
}

}  // namespace zok
