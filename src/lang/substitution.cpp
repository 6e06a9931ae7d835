#include "lang/substitution.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lexicon/lexicon.hpp"

namespace zok {

Substituter::Substituter(Analyser& analyser, Evaluator& evaluator, VariableStore& store,
                         Console& console)
    : analyser_(analyser), evaluator_(evaluator), store_(store), console_(console) {}

void Substituter::release() {
  copy_.clear();
  subst_active = false;
}

void Substituter::substitute_all() {
  release();
  const char* saved_text = analyser_.cur_text;
  const uint32_t saved_len = analyser_.cur_len;
  const uint32_t saved_pos = analyser_.cur_pos;

  // Whether a statement of the designated (unchanging) text holds something to
  // substitute depends on its bytes alone: a statement found to hold nothing is not
  // scanned again. That verdict leaves nothing but the statement's end behind.
  StatementCache& cache = analyser_.statement_cache;
  const bool use_cache = cache.holds(saved_text, saved_len);
  const uint32_t start = saved_pos < saved_len ? saved_pos : saved_len;
  if (use_cache) {
    const CachedStatement& c = cache.entry(start, analyser_.else_state);
    if (c.subst_verdict == 1) {
      stmt_end_pos = c.subst_end;
      base_length_ = c.subst_end - start;
      return;
    }
  }

  bool bounded = false;
  for (uint32_t passes = 0;; ++passes) {
    if (passes == kMaxSubstitutionPasses) {
      bounded = true;
      break;
    }
    int result = substitute_once();
    if (result == 0 && passes == 0 && use_cache) {
      CachedStatement& c = cache.entry(start, analyser_.else_state);
      c.subst_verdict = 1;
      c.subst_end = stmt_end_pos;
    }
    if (result == 1) continue;
    bounded = result == 2;
    break;
  }

  analyser_.set_text(saved_text, saved_len);
  analyser_.cur_pos = saved_pos;
  // The statement stays as the last pass left it; one line says why.
  if (bounded) analyser_.report_error(kErrSubstitutionLoop);
}

// One pass: find the last `#` opened and the first `$` after it in the statement, and
// build a new copy with the pair replaced by its value. Nothing is replaced unless the
// `#` and `$` of the whole statement balance.
int Substituter::substitute_once() {
  if (subst_active) {
    analyser_.set_text(copy_.c_str(), static_cast<uint32_t>(copy_.size()));
    analyser_.cur_pos = 1;
  }
  const char* t = analyser_.cur_text;
  const uint32_t len = analyser_.cur_len;
  if (t == nullptr) return 0;
  const uint32_t start = analyser_.cur_pos < len ? analyser_.cur_pos : len;

  const SubstitutionPair pair = find_substitution_pair(t, len, start);
  const uint32_t end = pair.end;
  if (!subst_active) {
    stmt_end_pos = end;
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
    value = v != nullptr ? std::string_view(v->text) : std::string_view(" ");
  } else {
    analyser_.subst_expr = true;
    StatementSpan span{inner, 0};
    analyser_.analyse_line(span);
    analyser_.subst_expr = false;
    uint32_t index = 0;
    double x = evaluator_.evaluate(index);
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
  subst_active = true;
  return 1;
}

}  // namespace zok
