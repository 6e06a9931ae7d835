#include "driver/shown_only.hpp"

#include <map>
#include <set>
#include <utility>

#include "lexicon/fold.hpp"
#include "lexicon/lexicon.hpp"

namespace zok {

namespace {

// A byte that may stand in a one-word name: Latin letters, digits, `_` and the CP866
// letters.
bool name_byte(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF7);
}

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(fold(static_cast<uint8_t>(c)));
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool one_word(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!name_byte(static_cast<uint8_t>(c))) return false;
  }
  return true;
}

// The words of a text: each run of name bytes.
std::vector<std::string_view> words_of(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && !name_byte(static_cast<uint8_t>(s[i]))) ++i;
    const size_t from = i;
    while (i < s.size() && name_byte(static_cast<uint8_t>(s[i]))) ++i;
    if (i > from) out.push_back(s.substr(from, i - from));
  }
  return out;
}

// Whether a #...$ in the text may build a name: glued to letters before its `#` or
// after its `$`, or a string's text (#%...$).
bool builds_names(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c == '#') {
      if (i > 0 && name_byte(static_cast<uint8_t>(s[i - 1]))) return true;
      if (i + 1 < s.size() && s[i + 1] == '%') return true;
    } else if (c == '$') {
      if (i + 1 < s.size() && name_byte(static_cast<uint8_t>(s[i + 1]))) return true;
    }
  }
  return false;
}

// A statement's pieces of a line: split at `&` and at the words `then` and `else`.
std::vector<std::string_view> statements_of(std::string_view line) {
  std::vector<std::string_view> out;
  size_t from = 0;
  size_t i = 0;
  auto word_at = [&](size_t at, std::string_view word) {
    if (at + word.size() > line.size()) return false;
    if (at > 0 && name_byte(static_cast<uint8_t>(line[at - 1]))) return false;
    if (at + word.size() < line.size() && name_byte(static_cast<uint8_t>(line[at + word.size()]))) {
      return false;
    }
    return compare_nocase(line.substr(at, word.size()), word) == 0;
  };
  while (i < line.size()) {
    if (line[i] == '&') {
      out.push_back(line.substr(from, i - from));
      from = ++i;
    } else if (word_at(i, "then") || word_at(i, "else")) {
      out.push_back(line.substr(from, i - from));
      i += 4;
      from = i;
    } else {
      ++i;
    }
  }
  out.push_back(line.substr(from));
  return out;
}

// What the plain arithmetic of a right side may hold.
bool plain_arithmetic(std::string_view s) {
  for (char c : s) {
    const auto b = static_cast<uint8_t>(c);
    if (name_byte(b) || is_blank(c) || c == '+' || c == '-' || c == '*' || c == '(' || c == ')' ||
        c == '.') {
      continue;
    }
    return false;
  }
  return true;
}

// A printing statement that cannot fail: its #...$ are names only (#name$, #%name$),
// a character code (##N$), a blank (#$) or a line break (#/).
bool plain_print(std::string_view s) {
  s = trimmed(s);
  size_t n = 0;
  while (n < s.size() && name_byte(static_cast<uint8_t>(s[n]))) ++n;
  const int keyword = keyword_index(folded(s.substr(0, n)));
  if (keyword != KwPrint && keyword != KwP && keyword != KwPrintln && keyword != KwPln) return false;
  for (size_t i = n; i < s.size(); ++i) {
    if (s[i] == '$') return false;  // a $ that closes nothing
    if (s[i] != '#') continue;
    if (i + 1 < s.size() && s[i + 1] == '/') {
      ++i;
      continue;
    }
    const size_t close = s.find('$', i + 1);
    if (close == std::string_view::npos) return false;
    std::string_view inside = s.substr(i + 1, close - i - 1);
    if (!inside.empty() && (inside.front() == '%' || inside.front() == '#')) inside.remove_prefix(1);
    if (!inside.empty() && !one_word(inside)) return false;
    i = close;
  }
  return true;
}

// A condition that cannot fail: names, numbers, quoted texts, + - *, parentheses and
// comparisons (no division, no #...$).
bool plain_condition(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      const size_t close = s.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      i = close;
      continue;
    }
    if (name_byte(static_cast<uint8_t>(c)) || is_blank(c) || c == '+' || c == '-' || c == '*' ||
        c == '(' || c == ')' || c == '.' || c == '<' || c == '>' || c == '=') {
      continue;
    }
    return false;
  }
  return true;
}

// An if that only chooses what is printed: its condition cannot fail and every
// statement of its branches is a printing one that cannot fail. Its condition decides
// nothing but the text shown.
bool chooses_only_text(const std::vector<std::string_view>& statements) {
  if (statements.size() < 2) return false;
  std::string_view first = trimmed(statements[0]);
  size_t n = 0;
  while (n < first.size() && name_byte(static_cast<uint8_t>(first[n]))) ++n;
  if (keyword_index(folded(first.substr(0, n))) != KwIf) return false;
  if (!plain_condition(first.substr(n))) return false;
  for (size_t i = 1; i < statements.size(); ++i) {
    if (!plain_print(statements[i])) return false;
  }
  return true;
}

struct Analysis {
  std::set<std::string> decides;                        // folded names that reach a decision
  std::map<std::string, std::string> written;            // folded -> as first written
  std::set<std::string> items;                          // folded item names
  std::vector<std::pair<std::string, std::string>> flows;  // (from, into), folded
  bool inv_read = false;
  bool dynamic = false;

  void write(std::string_view name) { written.emplace(folded(name), std::string(name)); }
  void decide_all(std::string_view s) {
    for (std::string_view w : words_of(s)) {
      std::string f = folded(w);
      if (f == "inv") inv_read = true;
      if (f.starts_with("inv_")) decides.insert(f.substr(4));
      decides.insert(std::move(f));
    }
  }
  void flow_into(std::string_view s, const std::string& into) {
    for (std::string_view w : words_of(s)) {
      std::string f = folded(w);
      if (f == "inv") inv_read = true;
      // An item's count read as inv_NAME flows as the item.
      if (f.starts_with("inv_")) flows.emplace_back(f.substr(4), into);
      flows.emplace_back(std::move(f), into);
    }
  }

  void statement(std::string_view s) {
    s = trimmed(s);
    if (s.empty()) return;
    size_t n = 0;
    while (n < s.size() && name_byte(static_cast<uint8_t>(s[n]))) ++n;
    const std::string first = folded(s.substr(0, n));
    const int keyword = keyword_index(first);
    if (keyword == KwPrint || keyword == KwP || keyword == KwPrintln || keyword == KwPln) return;
    if ((keyword == KwInv && n < s.size() && (s[n] == '+' || s[n] == '-')) || keyword == KwInvkill) {
      std::string_view rest = s.substr(keyword == KwInv ? n + 1 : n);
      std::string_view count;
      const size_t comma = rest.find(',');
      if (comma != std::string_view::npos) {
        count = rest.substr(0, comma);
        rest = rest.substr(comma + 1);
      }
      rest = trimmed(rest);
      if (rest.empty()) {
        decide_all(count);
        return;
      }
      if (!one_word(rest) || count.find('#') != std::string_view::npos) {
        if (builds_names(s)) dynamic = true;
        decide_all(s.substr(n));
        return;
      }
      const std::string item = folded(rest);
      write(rest);
      items.insert(item);
      if (!plain_arithmetic(count)) {
        decide_all(count);
        decides.insert(item);
      } else {
        flow_into(count, item);
      }
      return;
    }
    const size_t equals = s.find('=');
    if (keyword < 0 && equals != std::string_view::npos) {
      const std::string_view target = trimmed(s.substr(0, equals));
      const std::string_view right = s.substr(equals + 1);
      if (one_word(target)) {
        write(target);
        if (plain_arithmetic(right)) {
          flow_into(right, folded(target));
        } else {
          if (builds_names(right)) dynamic = true;
          decides.insert(folded(target));
          decide_all(right);
        }
        return;
      }
    }
    // Anything else decides with every name in it. A button, goto or proc builds a
    // label with its #...$, no name.
    if (keyword != KwBtn && keyword != KwGoto && keyword != KwProc && builds_names(s)) dynamic = true;
    decide_all(s);
  }
};

}  // namespace

std::vector<std::string> names_deciding_nothing(std::string_view text, const PlayerNames& player) {
  Analysis a;
  for (const std::string& name : player.written) a.write(name);
  for (const auto& [from, into] : player.flows) a.flows.emplace_back(folded(from), folded(into));
  std::vector<std::string> actions;  // item action labels, folded, past "use_"
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\r', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trimmed(text.substr(pos, end - pos));
    pos = end + 1;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    if (!line.empty() && line.front() == '\0') line = trimmed(line.substr(1));
    if (line.empty()) continue;
    if (line.front() == ':') {
      const std::string label = folded(trimmed(line.substr(1)));
      if (label.starts_with("use_")) actions.push_back(label.substr(4));
      continue;
    }
    const std::vector<std::string_view> statements = statements_of(line);
    // The names of an if that only chooses the text are only shown.
    const bool only_text = chooses_only_text(statements);
    for (size_t i = only_text ? 1 : 0; i < statements.size(); ++i) a.statement(statements[i]);
  }
  if (a.dynamic) return {};

  std::set<std::string> free;
  for (const auto& [name, written] : a.written) {
    if (a.decides.contains(name)) continue;
    if (a.inv_read && a.items.contains(name)) continue;
    bool is_special = false;
    for (const std::string& s : player.special) is_special = is_special || compare_nocase(s, name) == 0;
    if (is_special) continue;
    bool has_action = false;
    for (const std::string& action : actions) {
      has_action = has_action || (action.starts_with(name) &&
                                  (action.size() == name.size() || action[name.size()] == '_'));
    }
    if (has_action) continue;
    free.insert(name);
  }
  // A name that flows into one that decides decides too.
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& [from, into] : a.flows) {
      if (free.contains(from) && !free.contains(into)) {
        free.erase(from);
        changed = true;
      }
    }
  }
  std::vector<std::string> out;
  for (const auto& [name, written] : a.written) {
    if (free.contains(name)) out.push_back(written);
  }
  return out;
}

}  // namespace zok
