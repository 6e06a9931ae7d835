#pragma once
// The quest language's lexicon: what ends a statement, the keywords and how many
// records their statements take, the pairing of `#` and `$` that substitution
// replaces, the phrase a scan takes from a text, and the decimal number at the start
// of a text. Each is written once, here, for the analyser, the substitution, the
// location index and the saved-game writer alike. Depends on case folding only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zok {

inline constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// What ends a statement (and a label's name): a line end, `&` before the next
// statement on the same line, `;` before a comment, and a NUL. Texts reach the
// language with CR LF line ends (the loader settles them), so a line ends at its CR.
inline constexpr bool is_statement_terminator(char c) {
  return c == '\r' || c == '&' || c == ';' || c == '\0';
}

// Whether a text holds a statement terminator anywhere.
bool has_statement_terminator(std::string_view text);

// The keywords by number. Stays in step with kKeywords below and with the executor's
// dispatch.
enum Keyword : uint8_t {
  KwPrint = 0, KwP, KwPrintln, KwPln, KwBtn, KwCls, KwEnd, KwInv, KwInvkill,
  KwPerkill, KwGoto, KwIf, KwProc, KwSave, KwPause, KwPlay, KwInstr, KwInput, KwQuit, KwTokens,
  KwAnykey, KwForgetProcs
};
inline constexpr int kKeywordCount = 22;

struct KeywordInfo {
  std::string_view name;  // lower case
  uint8_t min_records;    // the records a statement of it may have, keyword included
  uint8_t max_records;
};

// The keyword table, by keyword number (enum Keyword).
inline constexpr std::array<KeywordInfo, kKeywordCount> kKeywords = {{
    {"print", 1, 2},   {"p", 1, 2},       {"println", 1, 2}, {"pln", 1, 2},
    {"btn", 3, 3},     {"cls", 1, 1},     {"end", 1, 1},     {"inv", 2, 3},
    {"invkill", 1, 2}, {"perkill", 1, 1}, {"goto", 2, 2},    {"if", 2, 253},
    {"proc", 2, 2},    {"save", 1, 2},    {"pause", 2, 2},   {"play", 2, 2},
    {"instr", 3, 3},   {"input", 2, 2},   {"quit", 1, 1},    {"tokens", 2, 2},
    {"anykey", 1, 2},  {"forget_procs", 1, 1},
}};

// The keyword number of a word in any case, or -1.
int keyword_index(std::string_view word);

// How the statement at a position ends. A `;` there first moves the position to the
// line end (the comment is passed over: up to the next CR or NUL). sep_len is the
// length of the terminator to step over: 2 for CR LF; 1 for a lone CR, `&` or a NUL
// inside the text; 0 when nothing ends the statement there and at the end of the
// text (so that pos + sep_len never passes the end).
struct StatementEnd {
  uint32_t pos = 0;
  uint32_t sep_len = 0;
  bool ended = false;
};
// text[0, length) is followed by a NUL; pos <= length.
// Inline: the analyser asks after every token.
inline StatementEnd statement_end_at(const char* text, uint32_t length, uint32_t pos) {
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

// The `#...$` that one pass of substitution replaces in the statement that starts at
// text[start] (text[0, length) is followed by a NUL): the innermost and rightmost pair,
// the last `#` opened with the first `$` after it, and only when the `#` and `$` of the
// whole statement balance. `##` starts a character code whose `$` closes nothing,
// wherever it is (the search for it passes line ends); `#/` is a line break, and the
// byte after it is passed over unless it ends the statement.
struct SubstitutionPair {
  uint32_t end = 0;      // the statement's terminator, or length
  bool found = false;    // there is a pair to replace
  uint32_t open = 0;     // its `#`
  uint32_t close = 0;    // its `$`
  bool code_unclosed = false;  // a `##` found no `$` before the end of the text
};
SubstitutionPair find_substitution_pair(const char* text, uint32_t length, uint32_t start);

// find_substitution_pair for the statements of one text that does not change while
// they are read (the quest), read along its lines: a statement that starts where an
// earlier search passed over nothing but plain bytes (no `#`, `$` or terminator
// between the two starts) gets that search's result again, and one that starts where
// an earlier search saw no `#` up to the statement's end has nothing to substitute;
// so the statements of one long line (`if 1 then if 1 then ...`) cost one reading of
// it, not one each. (A line with a `#` between each two of its statements is still
// read once for each statement.)
class SubstitutionSearch {
 public:
  SubstitutionPair find(const char* text, uint32_t length, uint32_t start);

 private:
  const char* text_ = nullptr;
  uint32_t length_ = 0;
  uint32_t from_ = 0, plain_end_ = 0;  // starts in [from_, plain_end_] share result_
  bool hashless_ = false;               // no `#` in [from_, result_.end)
  SubstitutionPair result_;
};

// The else search of an `if` whose condition failed: from text[p] on to the line's CR
// (or the end of the text, or a NUL), the position just past the "else " (any case,
// blank included) that closes the `if`, each "then " met on the way opening one more
// level; with ignore_first_then the first "then " opens none. It runs over `&`, `;`
// and quotes, and finds the words at the end of longer words too. The line's CR (or
// the end) when no else closes it.
uint32_t find_else(const char* text, uint32_t length, uint32_t p, bool ignore_first_then);

// find_else for the ifs of one text that does not change while they are read, with the
// same results: the "then " and "else " of a line are found once, and each search is
// answered from them (for each word, where the count of levels first falls below the
// count before it), so that the ifs of one long line cost one reading of it.
class ElseSearch {
 public:
  uint32_t find(const char* text, uint32_t length, uint32_t p, bool ignore_first_then);

 private:
  void read_line(const char* text, uint32_t length, uint32_t p);

  const char* text_ = nullptr;
  uint32_t length_ = 0;
  uint32_t line_start_ = 1, line_end_ = 0;  // the line read: [line_start_, line_end_]
  std::vector<uint32_t> at_;    // where each word of the line starts
  std::vector<bool> opens_;     // "then " (else "else ")
  std::vector<uint32_t> falls_; // for word i: the first j > i whose level count is lower
};

// The phrase that a scan skipping blanks takes from a text (an `instr` value while
// instr_leave_spc is 0, an item name after `inv+ N,`): leading blanks skipped, up to
// the first statement terminator, trailing blanks dropped; a backslash-quote inside
// double quotes is passed over without being looked at, so it never counts as the
// phrase's last character.
std::string_view phrase_skipping_blanks(std::string_view text);

// The length of the decimal number at the start of a text in the usual notation: an
// optional sign, digits with an optional fraction (a lone point is no number), an
// optional exponent (taken only when digits follow its sign). 0 when no digit stands
// there.
size_t decimal_prefix_length(std::string_view text);

}  // namespace zok
