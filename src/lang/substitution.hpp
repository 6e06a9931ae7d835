#pragma once
// Text substitution: before a statement is analysed, every `#expression$`, `#%name$`
// and `#$` in it is replaced by its value in a private copy of the statement, the
// innermost and rightmost first, pass after pass. The text itself never changes;
// `##code$` and `#/$` are left for the text output.

#include <cstdint>
#include <string>

#include "lang/analyser.hpp"
#include "lang/evaluator.hpp"
#include "lang/front_end_output.hpp"
#include "lang/statement_cache.hpp"
#include "state/variable_store.hpp"

namespace zok {

// Bounds of the passes over one statement: a value that reproduces its own
// substitution would otherwise make them go on for ever.
inline constexpr uint32_t kMaxSubstitutionPasses = 1000;
inline constexpr uint32_t kMaxCopyGrowth = 1u << 16;  // bytes beyond the statement's own

class Substituter {
 public:
  // cache: the statement cache of the analyser; a statement of its designated text
  // found to hold nothing to substitute is not scanned again. output: where error
  // lines are shown.
  Substituter(Analyser& analyser, Evaluator& evaluator, VariableStore& store,
              StatementCache& cache, FrontEndOutput& output);

  // Substitutes the statement at `pos` of text[0, length) (NUL-terminated). Returns
  // true when it held a #...$ and a copy was made (copy_text() then holds it). Either
  // way statement_end() is the statement's terminator in the text. A copy left from
  // before is dropped first. When the passes reach their bounds, the copy stays as the
  // last pass left it and the error line of SubstitutionLoop is shown once.
  // else_state is the reader's (it keys the cache); trace: option d's output for the
  // analysis of the expressions (nullptr: no trace).
  bool substitute(const char* text, uint32_t length, uint32_t pos, ElseState else_state,
                  FrontEndOutput* trace);
  void release();  // drops the copy

  bool has_copy() const { return has_copy_; }
  uint32_t statement_end() const { return stmt_end_pos_; }
  // The copy: byte 0 (a NUL) holds no text, the statement from kTextStart, then a NUL.
  const char* copy_text() const { return copy_.c_str(); }
  uint32_t copy_length() const { return static_cast<uint32_t>(copy_.size()); }

 private:
  // One pass over text[start...]: 1 when a substitution was replaced (a new copy), 0
  // when there was nothing to replace, 2 when the new copy would outgrow
  // kMaxCopyGrowth. unchanging: t is a text that does not change while it is read
  // (the statement cache's), whose searches may answer each other.
  int substitute_once(const char* t, uint32_t len, uint32_t start, FrontEndOutput* trace,
                      bool unchanging);

  Analyser& analyser_;
  Evaluator& evaluator_;
  VariableStore& store_;
  StatementCache& cache_;
  FrontEndOutput& output_;
  bool has_copy_ = false;
  uint32_t stmt_end_pos_ = 0;  // in the text the statement came from
  std::string copy_;   // the current copy
  std::string spare_;  // the next one is built here, then the two change places
  uint32_t base_length_ = 0;  // the statement's length in the text (first pass)
  Statement expression_;  // the analysis of the expression being substituted
  SubstitutionSearch search_;  // over the statement cache's text
};

}  // namespace zok
