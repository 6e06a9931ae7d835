#pragma once
// The line analyser: cuts the statement at a position of a text into LineRecords (its
// kind, the keyword, the arguments and the operands of an expression with the
// separator or operator that ended each) and says where the next statement begins.
// It is a function of the text, the position and the mode; it keeps no reading state.
// The text is only read. The trace of option d goes to the output the mode names.

#include <cstdint>
#include <string>
#include <string_view>

#include "lang/front_end_output.hpp"
#include "lang/line_record.hpp"
#include "lang/statement_cache.hpp"
#include "lexicon/lexicon.hpp"

namespace zok {

// Token codes: the position of a character in the token table
// " \t:,;&\r\nn+-*/+-<<>>==<ao()t" (analyser.cpp); 0-7 separators, 8-26 operators,
// 27 the count gap. The evaluator's operator table follows the same order.
inline constexpr uint32_t kTokSpace = 0, kTokTab = 1, kTokComma = 3, kTokSemicolon = 4,
                          kTokAmpersand = 5, kTokCR = 6, kTokLF = 7, kTokNot = 8, kTokPlus = 9,
                          kTokMinus = 10, kTokAssign = 19, kTokThen = 26, kTokCountGap = 27;

// Error codes of the front end beyond the evaluator's statuses (0, -1..-4).
inline constexpr int kErrLine = 1, kErrEmptyExpression = 2, kErrStrange = 3, kErrTooFew = 4,
                     kErrTooMany = 5, kErrMissing = 6, kErrIfWithoutThen = 7,
                     kErrSubstitutionLoop = 8;

class Analyser {
 public:
  // cache: what the analysis of the statements of one unchanging text yields (see
  // analyse).
  explicit Analyser(StatementCache& cache);

  // Analyses the statement at `pos` of text[0, length) (NUL-terminated; no scan reads
  // past text[length]) in `mode` into `out`. A statement that breaks the rules of its
  // keyword gets record_count 0 and its error code; one that is neither a label, an
  // assignment nor a keyword statement gets record_count 0 and no error. Nothing is
  // reported: the caller shows the error (error_message). A statement of the text the
  // cache designates is analysed once for each else state and then given back from
  // the cache, the same in every respect.
  void analyse(const char* text, uint32_t length, uint32_t pos, const AnalyseMode& mode,
               Statement& out);

  // The CP866 message of an analyser code (1-8) or an evaluator status (0, -1..-4),
  // for the error line ("" for an unknown one).
  static const std::string& error_message(int code);

  // 0 not a number, 1 a number (digits with at most one '.'), 2 `rnd` and digits,
  // 3 `time`.
  static uint8_t classify_operand(std::string_view text);

 private:
  StatementCache& cache_;
};

}  // namespace zok
