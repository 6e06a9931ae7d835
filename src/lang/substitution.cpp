#include "lang/substitution.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lexicon/lexicon.hpp"

namespace zok {

Substituter::Substituter(Analyser& analyser, Evaluator& evaluator, VariableStore& store,
                         StatementCache& cache, FrontEndOutput& output)
    : analyser_(analyser), evaluator_(evaluator), store_(store), cache_(cache), output_(output) {}

void Substituter::release() {
  copy_.clear();
  has_copy_ = false;
}

bool Substituter::substitute(const char* text, uint32_t length, uint32_t pos,
                             ElseState else_state, FrontEndOutput* trace) {
  release();
  const uint32_t start = pos < length ? pos : length;
  const uint8_t else_key = else_state == ElseState::Holding ? 1 : 0;

  // Whether a statement of the designated (unchanging) text holds something to
  // substitute depends on its bytes alone: a statement found to hold nothing is not
  // scanned again. That verdict leaves nothing but the statement's end behind.
  const bool use_cache = cache_.holds(text, length);
  if (use_cache) {
    const CachedStatement& c = cache_.entry(start, else_key);
    if (c.subst_verdict() == SubstVerdict::NothingToSubstitute) {
      stmt_end_pos_ = c.subst_end();
      base_length_ = c.subst_end() - start;
      return false;
    }
  }

  bool bounded = false;
  for (uint32_t passes = 0;; ++passes) {
    if (passes == kMaxSubstitutionPasses) {
      bounded = true;
      break;
    }
    // The first pass reads the text, every later one the copy the pass before made.
    const int result = has_copy_ ? substitute_once(copy_.c_str(), copy_length(), 1, trace, false)
                                 : substitute_once(text, length, start, trace, use_cache);
    if (result == 0 && passes == 0 && use_cache) {
      cache_.entry(start, else_key).note_nothing_to_substitute(stmt_end_pos_);
    }
    if (result == 1) continue;
    bounded = result == 2;
    break;
  }

  // The statement stays as the last pass left it; one line says why.
  if (bounded) output_.error_line(error_message(StatementError::SubstitutionLoop));
  return has_copy_;
}

// One pass: find the last `#` opened and the first `$` after it in the statement, and
// build a new copy with the pair replaced by its value. Nothing is replaced unless the
// `#` and `$` of the whole statement balance.
int Substituter::substitute_once(const char* t, uint32_t len, uint32_t start,
                                 FrontEndOutput* trace, bool unchanging) {
  if (t == nullptr) return 0;
  const SubstitutionPair pair =
      unchanging ? search_.find(t, len, start) : find_substitution_pair(t, len, start);
  const uint32_t end = pair.end;
  if (!has_copy_) {
    stmt_end_pos_ = end;
    base_length_ = end - start;
  }
  if (!pair.found) return 0;
  const uint32_t last_open = pair.open;
  const uint32_t last_close = pair.close;

  // The value of the pair.
  const uint32_t inner = last_open + 1;
  uint32_t q = inner;
  while (q < last_close && is_blank(t[q])) ++q;
  std::string_view value;
  char number[40];
  if (q == last_close) {
    value = " ";
  } else if (t[q] == '%') {
    std::string_view name(t + q + 1, last_close - q - 1);
    const Variable* v = store_.find_variable_of_type(name, false, true);
    value = v != nullptr ? std::string_view(v->text.get()) : std::string_view(" ");
  } else {
    AnalyseMode mode;
    mode.kind = TextKind::SubstitutionExpression;
    mode.trace = trace;
    analyser_.analyse(t, len, inner, mode, expression_);
    if (expression_.error != StatementError::None)
      output_.error_line(error_message(expression_.error));
    uint32_t index = 0;
    double x = evaluator_.evaluate(expression_, index);
    if (x == 0) x = 0;  // no "-0"
    double whole;
    int n = std::modf(x, &whole) == 0
                ? std::snprintf(number, sizeof number, "%.0f", x)
                : std::snprintf(number, sizeof number, store_.text_format().c_str(), x);
    if (n < 0) n = 0;
    value = std::string_view(number, std::min<size_t>(static_cast<size_t>(n), sizeof number - 1));
  }

  const size_t before = last_open - start;
  const size_t after = end - (last_close + 1);
  const size_t length = before + value.size() + after;
  if (length > static_cast<size_t>(base_length_) + kMaxCopyGrowth) return 2;

  spare_.clear();
  spare_.reserve(length + 1);
  spare_.push_back('\0');
  spare_.append(t + start, before);
  spare_.append(value);
  spare_.append(t + last_close + 1, after);
  copy_.swap(spare_);
  has_copy_ = true;
  return 1;
}

}  // namespace zok
