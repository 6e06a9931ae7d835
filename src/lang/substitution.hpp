#pragma once
// Text substitution: before a statement is analysed, every `#expression$`, `#%name$`
// and `#$` in it is replaced by its value in a private copy of the statement, the
// innermost and rightmost first, pass after pass. The text itself never changes;
// `##code$` and `#/$` are left for the text output.

#include <cstdint>
#include <string>

#include "console/console.hpp"
#include "lang/analyser.hpp"
#include "lang/evaluator.hpp"
#include "state/variable_store.hpp"

namespace zok {

// Bounds of the passes over one statement: a value that reproduces its own
// substitution would otherwise make them go on for ever.
inline constexpr uint32_t kMaxSubstitutionPasses = 1000;
inline constexpr uint32_t kMaxCopyGrowth = 1u << 16;  // bytes beyond the statement's own

class Substituter {
 public:
  Substituter(Analyser& analyser, Evaluator& evaluator, VariableStore& store, Console& console);

  // With the analyser's cursor at a statement's start in the current text: makes the
  // substituted copy when the statement holds a #...$ (subst_active is then set and
  // stmt_end_pos is the statement's terminator in that text). The copy is NOT made
  // cur_text: on return cur_text, cur_len and cur_pos are as on entry, and the
  // executor switches to copy_text() itself. Releases a copy left from before first.
  // When the passes reach their bounds, the copy stays as the last pass left it and
  // the error line kErrSubstitutionLoop is printed once.
  void substitute_all();
  // One pass: reads the copy when subst_active is set (making it cur_text), otherwise
  // the text at cur_pos. 1 when a substitution was replaced (a new copy), 0 when there
  // was nothing to replace, 2 when the new copy would outgrow kMaxCopyGrowth.
  int substitute_once();
  void release();  // drops the copy, clears subst_active

  bool subst_active = false;
  uint32_t stmt_end_pos = 0;  // in the text the statement came from
  // The copy: byte 0 (a NUL) holds no text, the statement from offset 1, then a NUL.
  const char* copy_text() const { return copy_.c_str(); }
  uint32_t copy_length() const { return static_cast<uint32_t>(copy_.size()); }

 private:
  Analyser& analyser_;
  Evaluator& evaluator_;
  VariableStore& store_;
  [[maybe_unused]] Console& console_;
  std::string copy_;   // the current copy
  std::string spare_;  // the next one is built here, then the two change places
  uint32_t base_length_ = 0;  // the statement's length in the text (first pass)
};

}  // namespace zok
