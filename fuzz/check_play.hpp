#pragma once
// Play and --check side by side on one statement. The statement stands alone on the
// first line of a quest ("STATEMENT", then `end`, then a location z that jumps and
// buttons may name); the quest is played in scripted play with no keys and checked as
// --check checks it. Play shows an error line ("  Ошибка ...") exactly when the check
// reports an error at line 1, but where the two must differ by design
// (allowed_difference names each such case with its reason). A writer of statements
// from the language's grammar, with every form broken at every token, feeds the test
// (tests/check_play) and seeds the check_play fuzz target.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "check/quest_checker.hpp"
#include "fuzz/fuzz_input.hpp"
#include "fuzz/game_play.hpp"
#include "lexicon/fold.hpp"
#include "platform/memory_file_system_test_support.hpp"

namespace zok::fuzz {

// What each side said about the statement (UTF-8).
struct Judgement {
  std::vector<std::string> play_errors;   // play's error lines, without "  Ошибка "
  std::vector<std::string> check_errors;  // the check's errors at line 1, their texts
  bool agree() const { return play_errors.empty() == check_errors.empty(); }
};

// Plays and checks the statement (its bytes as they would stand in a quest file, read
// in the character set play settles on; no CR, LF or NUL in it).
inline Judgement judge_statement(std::string_view statement) {
  std::string quest(statement);
  quest += "\r\nend\r\n:z\r\nend\r\n";
  Judgement j;
  {
    MemoryFileSystem files;
    files.add_file("quest.qst", quest);
    GameSetup setup = parse_game_setup("");
    std::ostringstream transcript;
    play_game(files, setup, "", transcript);
    static const std::string kMark = "  Ошибка ";
    const std::string out = transcript.str();
    for (size_t at = out.find(kMark); at != std::string::npos; at = out.find(kMark, at + 1)) {
      const size_t end = out.find('\n', at);
      j.play_errors.push_back(out.substr(at + kMark.size(), end == std::string::npos
                                                                ? std::string::npos
                                                                : end - at - kMark.size()));
    }
  }
  {
    MemoryFileSystem files;
    files.add_file("quest.qst", quest);
    const GameSetup setup = parse_game_setup("");
    const CheckReport report = check_quest("quest.qst", setup.options.source, files, key_material());
    for (const Finding& f : report.findings) {
      if (f.severity == Severity::Error && f.line == 1) j.check_errors.push_back(f.text);
    }
  }
  return j;
}

namespace check_play_detail {

inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether a #...$ of the statement holds anything but numbers, operators and
// brackets: a value of the game, known only at run time.
inline bool substitutes_game_values(std::string_view s) {
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '#') {
      ++depth;
    } else if (depth > 0 && c == '$') {
      --depth;
    } else if (depth > 0 && is_letter(c)) {
      size_t j = i;
      while (j < s.size() && is_letter(s[j])) ++j;
      const std::string_view word = s.substr(i, j - i);
      if (compare_nocase(word, "and") != 0 && compare_nocase(word, "or") != 0 &&
          compare_nocase(word, "not") != 0) {
        return true;
      }
      i = j - 1;
    } else if (depth > 0 && (static_cast<uint8_t>(c) >= 0x80 || c == '%' || c == '"')) {
      return true;
    }
  }
  return false;
}

// Whether the statement makes a string variable: instr, tokens' parts, or a quoted text
// (the variable of its name, and one it is assigned to).
inline bool makes_string_variable(std::string_view s) {
  for (std::string_view word : {"instr", "tokens"}) {
    for (size_t i = 0; i + word.size() <= s.size(); ++i) {
      if (compare_nocase(s.substr(i, word.size()), word) == 0) return true;
    }
  }
  return s.find('"') != std::string_view::npos;
}

}  // namespace check_play_detail

// Why play and the check may disagree on this statement ("" when they must agree).
inline std::string_view allowed_difference(std::string_view statement, const Judgement& j) {
  if (j.agree()) return "";
  if (!j.play_errors.empty()) {
    bool all_division = true;
    for (const std::string& e : j.play_errors) all_division &= e == "в выражении: деление на ноль";
    if (all_division) return "a division by zero: only the values show it";
    if (check_play_detail::substitutes_game_values(statement)) {
      return "a #...$ of the game's values: the statement it builds is known only at run time";
    }
    if (check_play_detail::makes_string_variable(statement)) {
      return "an assignment from a name the quest makes a string variable: play reads the rest "
             "of it only while the name is not one, which depends on the order of the game";
    }
    return "";
  }
  // The check's own findings, of which play says nothing.
  static const std::string_view kOwn[][2] = {
      {"строка ничего не делает", "a line that does nothing: play passes over it silently"},
      {"нет метки", "a jump or button to a label that does not exist: play does nothing"},
      {"метка не указана", "a jump or button without a label: play does nothing"},
      {"незакрытая кавычка", "an unclosed quote: play reads on to the statement's end"},
      {"else без if", "an else without if: play passes over the rest of its line"},
      {"instr без знака", "an instr without =: play does nothing"},
  };
  for (const std::string& e : j.check_errors) {
    bool own = false;
    for (const auto& k : kOwn) {
      if (e.find(k[0]) != std::string::npos) {
        own = true;
        break;
      }
    }
    if (!own) return "";
  }
  for (const auto& k : kOwn) {
    if (j.check_errors.front().find(k[0]) != std::string::npos) return k[1];
  }
  return "";
}

// Statements written from the grammar of the language, each as its tokens, from a
// seed (the same statements for the same seed everywhere).
class StatementWriter {
 public:
  explicit StatementWriter(uint64_t seed) : state_(seed) {}

  struct Written {
    std::vector<std::string> tokens;
    size_t breakable = 0;  // tokens[0, breakable) are broken; the rest (a branch) stay
  };

  Written next() {
    Written w;
    std::vector<std::string>& t = w.tokens;
    switch (pick(8)) {
      case 0:
        t = {name(), "="};
        expression(t, 3);
        break;
      case 1:
        string_assignment(t);
        break;
      case 2:
        t = {"if"};
        expression(t, 3);
        t.push_back("then");
        w.breakable = t.size();
        t.insert(t.end(), {"pln", "yes"});
        if (pick(2) == 0) t.insert(t.end(), {"else", name(), "=", "1"});
        return w;
      case 3: {
        static const char* const kPrint[] = {"pln", "p", "print", "println"};
        t = {kPrint[pick(4)], "text", "#"};
        expression(t, 2);
        t.insert(t.end(), {"$", "more"});
        break;
      }
      case 4:
        t = {name(), "=", "#"};
        expression(t, 2);
        t.push_back("$");
        t.push_back(pick(2) == 0 ? "+" : "*");
        expression(t, 1);
        break;
      case 5: {
        static const char* const kInv[] = {"inv+", "inv-", "inv"};
        t = {kInv[pick(3)]};
        if (pick(2) == 0) t.insert(t.end(), {number(), ","});
        t.push_back(pick(2) == 0 ? "lamp" : "old key");
        break;
      }
      case 6: {
        static const char* const kJumps[][3] = {
            {"btn", "z,", "Go"}, {"goto", "z", ""}, {"proc", "z", ""}, {"invkill", "lamp", ""},
            {"cls", "", ""},     {"perkill", "", ""}, {"instr", "s", "= abc"}};
        const auto& j = kJumps[pick(7)];
        for (const char* s : j) {
          if (*s != 0) t.push_back(s);
        }
        break;
      }
      default:
        t = {"pln", "#"};
        expression(t, 1);
        t.insert(t.end(), {"*", "#"});
        expression(t, 1);
        t.insert(t.end(), {"$", "$"});
        break;
    }
    w.breakable = t.size();
    return w;
  }

  // The statement of tokens joined: a blank between two tokens, none after a `#` or
  // before a `$`, and now and then none beside a bracket or an operator sign.
  std::string join(const std::vector<std::string>& tokens) {
    std::string s;
    for (size_t i = 0; i < tokens.size(); ++i) {
      if (i > 0) {
        const std::string& a = tokens[i - 1];
        const std::string& b = tokens[i];
        const bool tight_pair = a == "#" || b == "$";
        const bool sign = (a.size() == 1 && std::string_view("()+-*/<>").find(a[0]) != std::string_view::npos) ||
                          (b.size() == 1 && std::string_view("()+-*/<>").find(b[0]) != std::string_view::npos);
        if (!tight_pair && !(sign && pick(4) == 0)) s.push_back(' ');
      }
      s += tokens[i];
    }
    return s;
  }

 private:
  uint32_t pick(uint32_t n) {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<uint32_t>((z ^ (z >> 31)) % n);
  }
  std::string name() {
    static const char* const kNames[] = {"a", "b", "x1", "lamp", "inv_lamp"};
    return kNames[pick(5)];
  }
  std::string number() {
    static const char* const kNumbers[] = {"0", "1", "2", "7", "10", "3.5"};
    return kNumbers[pick(6)];
  }
  void operand(std::vector<std::string>& t, int depth) {
    switch (pick(depth > 0 ? 9 : 6)) {
      case 0: case 1: t.push_back(number()); break;
      case 2: t.push_back(name()); break;
      case 3: t.push_back(pick(2) == 0 ? "rnd" : "rnd6"); break;
      case 4: t.push_back(pick(2) == 0 ? "time" : "\"abc\""); break;
      case 5: t.insert(t.end(), {number(), "lamp"}); break;  // a count: `2 lamp`
      case 6:
      case 7:
        t.push_back("(");
        expression(t, depth - 1);
        t.push_back(")");
        break;
      default: {
        static const char* const kPrefix[] = {"-", "+", "not"};
        t.push_back(kPrefix[pick(3)]);
        operand(t, depth - 1);
        break;
      }
    }
  }
  // An assignment whose first operand is a string variable: one play keeps (the
  // location's name), or one the statement makes before it, or after it.
  void string_assignment(std::vector<std::string>& t) {
    static const std::vector<std::string> kMakers[] = {
        {"instr", "s", "=", "abc"}, {"s", "=", "\"abc\""}, {"x1", "=", "\"s\""}};
    static const char* const kKept[] = {"current_loc", "previous_loc", "last_btn_caption"};
    const uint32_t how = pick(4);
    const std::vector<std::string>& maker = kMakers[pick(3)];
    if (how == 0) {
      t = {name(), "=", kKept[pick(3)]};
    } else {
      if (how != 3) {
        t.insert(t.end(), maker.begin(), maker.end());
        t.push_back("&");
      }
      t.insert(t.end(), {name(), "=", "s"});
    }
    static const char* const kOps[] = {"+", "-", "*", "/", "<", "=", "==", "and"};
    const uint32_t more = 1 + pick(2);
    for (uint32_t i = 0; i < more; ++i) {
      t.push_back(kOps[pick(8)]);
      operand(t, 1);
    }
    if (how == 3) {
      t.push_back("&");
      t.insert(t.end(), maker.begin(), maker.end());
    }
  }
  void expression(std::vector<std::string>& t, int depth) {
    static const char* const kOps[] = {"+", "-", "*", "/", "<", "<=", ">", ">=",
                                       "=", "==", "<>", "and", "or"};
    operand(t, depth);
    const uint32_t more = pick(3);
    for (uint32_t i = 0; i < more; ++i) {
      t.push_back(kOps[pick(13)]);
      operand(t, depth);
    }
  }

  uint64_t state_;
};

// A written statement and its broken forms: each breakable token left out, and each
// written twice.
inline std::vector<std::vector<std::string>> broken_forms(const StatementWriter::Written& w) {
  std::vector<std::vector<std::string>> forms = {w.tokens};
  for (size_t i = 0; i < w.breakable; ++i) {
    std::vector<std::string> dropped = w.tokens;
    dropped.erase(dropped.begin() + static_cast<std::ptrdiff_t>(i));
    forms.push_back(std::move(dropped));
    std::vector<std::string> doubled = w.tokens;
    doubled.insert(doubled.begin() + static_cast<std::ptrdiff_t>(i), w.tokens[i]);
    forms.push_back(std::move(doubled));
  }
  return forms;
}

}  // namespace zok::fuzz
