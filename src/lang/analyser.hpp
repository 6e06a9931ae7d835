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

// The message of a statement's error (CP866), for its error line; "" for None.
const std::string& error_message(StatementError error);

class Analyser {
 public:
  // cache: what the analysis of the statements of one unchanging text yields (see
  // analyse).
  explicit Analyser(StatementCache& cache);

  // Analyses the statement at `pos` of text[0, length) (NUL-terminated; no scan reads
  // past text[length]) in `mode` into `out`. A statement that breaks the rules of its
  // keyword gets record_count 0 and its error; one that is neither a label, an
  // assignment nor a keyword statement gets record_count 0 and no error. Nothing is
  // reported: the caller shows the error (error_message). A statement of the text the
  // cache designates is analysed once for each else state and then given back from
  // the cache, the same in every respect.
  void analyse(const char* text, uint32_t length, uint32_t pos, const AnalyseMode& mode,
               Statement& out);

  // What kind of number an operand is (None: no number, a name or a text).
  static OperandClass classify_operand(std::string_view text);

 private:
  StatementCache& cache_;
};

}  // namespace zok
