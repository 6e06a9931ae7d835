#include "lexicon/lexicon.hpp"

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

StatementEnd statement_end_at(const char* text, uint32_t length, uint32_t pos) {
  StatementEnd e;
  e.pos = pos;
  e.ended = true;
  if (pos < length && text[pos] == ';') {
    while (e.pos < length && text[e.pos] != '\r' && text[e.pos] != '\0') ++e.pos;
  }
  if (e.pos >= length) return e;  // the end of the text: nothing to step over
  switch (text[e.pos]) {
    case '\r':
      e.sep_len = e.pos + 1 < length && text[e.pos + 1] == '\n' ? 2 : 1;
      break;
    case '\0':
    case '&':
      e.sep_len = 1;
      break;
    default:
      e.ended = false;
  }
  return e;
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
