#include "lang/evaluator.hpp"

#include <cmath>

#include "lexicon/decimal.hpp"
#include "lexicon/fold.hpp"

namespace zok {
namespace {

// Operator numbers: a record's delim minus 8 for the token codes 8-25; terminators
// and `then` end the expression (18); the count gap is 19. Stays in step with the
// token table of the analyser.
enum Op : uint8_t {
  OpNot = 0, OpPlusSign, OpMinusSign, OpMul, OpDiv, OpAdd, OpSub, OpLess, OpLessEq, OpGreater,
  OpGreaterEq, OpEqual, OpMatch, OpNotEqual, OpAnd, OpOr, OpOpen, OpClose, OpEnd, OpCountGap,
};

// Priorities by operator number: a lower number binds tighter.
constexpr uint8_t kPriority[20] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5, 6, 7, 7, 8, 3};

uint8_t operator_of(uint32_t delim) {
  if (delim == kTokCountGap) return OpCountGap;
  if (delim >= 8 && delim <= 25) return static_cast<uint8_t>(delim - 8);
  return OpEnd;  // terminators, `then`
}

// A number as written: digits with at most one '.'. Too large gives infinity, too
// small 0, as the usual conversion of text to double does.
double parse_number(std::string_view t) {
  // Up to 15 digits without a point: the integer is exact as a double, which is what
  // the full conversion below gives too.
  if (!t.empty() && t.size() <= 15) {
    uint64_t whole = 0;
    size_t i = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
      whole = whole * 10 + static_cast<uint64_t>(t[i++] - '0');
    if (i == t.size()) return static_cast<double>(whole);
  }
  DecimalValue d = parse_decimal(t);
  if (d.out_of_range) {
    for (char c : t) {
      if (c == '.') break;
      if (c != '0') return HUGE_VAL;
    }
    return 0;
  }
  return d.value;
}

// A two-operand operator on numbers; a division by zero (0) and an operator that
// takes no two numbers (0) set the status.
[[gnu::always_inline]] inline double binary(int op, double a, double b, int& status) {
  switch (op) {
    case OpMul: return a * b;
    case OpDiv:
      if (b == 0) {
        status = kEvalDivisionByZero;
        return 0;
      }
      return a / b;
    case OpAdd: return a + b;
    case OpSub: return a - b;
    case OpLess: return a < b;
    case OpLessEq: return a <= b;
    case OpGreater: return a > b;
    case OpGreaterEq: return a >= b;
    case OpEqual:
    case OpMatch: return a == b;
    case OpNotEqual: return a != b;
    case OpAnd: return a != 0 && b != 0;
    case OpOr: return a != 0 || b != 0;
    case OpCountGap: return a <= b;
    default:
      status = kEvalLeftOver;
      return 0;
  }
}

uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

Evaluator::Evaluator(FrontEndOutput& output, VariableStore& store, Platform& platform,
                     uint32_t seed, StatementCache* cache)
    : output_(output), store_(store), platform_(platform), cache_(cache) {
  reseed(seed);
}

void Evaluator::reseed(uint32_t seed) { rng_state_ = seed; }

uint32_t Evaluator::random() { return static_cast<uint32_t>(splitmix64(rng_state_) >> 33); }

// The operand of a record: a number, rnd, time, or a name looked up as a variable and
// then as an inventory item (its count right after a count gap, else whether there is
// at least one). Pushes one Value; false when the stack is full.
// Inlined into evaluate's loop, as apply is: both run for every operand of every
// expression.
[[gnu::always_inline]] inline bool Evaluator::push_value(const Statement& st, const LineRecord& r,
                                                         bool after_count_gap) {
  if (value_count_ >= kMaxRecords + 2) return false;
  Value v;
  std::string_view t = st.text_of(r);
  if (r.kind == RecordKind::Number && r.subtype == 1) {
    v.number = parse_number(t);
  } else if (r.kind == RecordKind::Number && r.subtype == 2) {
    uint64_t n = 0;
    for (size_t i = 3; i < t.size(); ++i) {
      uint64_t digit = static_cast<uint64_t>(t[i] - '0');
      n = n > (UINT64_MAX - digit) / 10 ? UINT64_MAX : n * 10 + digit;
    }
    uint32_t x = random();
    v.number = n != 0 ? static_cast<double>(x % n + 1) : x / 2147483647.0;
  } else if (r.kind == RecordKind::Number && r.subtype == 3) {
    v.number = platform_.ticks_since_midnight() / 91.0;
  } else if (Variable* var = store_.find_variable(t, false)) {
    v.number = var->value;
    v.is_string = var->is_string;
    v.variable = var;
  } else if (Variable* item = store_.find_variable(t, true)) {
    v.number = after_count_gap ? item->value : (item->value >= 1 ? 1 : 0);
    v.is_string = item->is_string;
    v.variable = item;
  }
  values_[value_count_++] = v;
  return true;
}

// Applies an operator to the top of the operand stack. While the left operand of a
// two-operand operator is a string, only `=` (equal ignoring case, or the length
// against a number) and `==` (mask match) act; the rest leave the stack as it is.
[[gnu::always_inline]] inline void Evaluator::apply(int op) {
  if (op == OpOpen || op == OpClose || op == OpEnd) {
    status_ = kEvalLeftOver;
    return;
  }
  const uint32_t needs = op <= OpMinusSign ? 1 : 2;
  if (value_count_ < needs) {
    status_ = kEvalLeftOver;
    return;
  }
  Value& top = values_[value_count_ - 1];
  if (value_count_ >= 2 && values_[value_count_ - 2].is_string) {
    if (needs == 1) return;
    Value& left = values_[value_count_ - 2];
    if (op == OpEqual || op == OpMatch) {
      const std::string& lt = left.variable->text;
      bool result;
      if (top.is_string) {
        const std::string& rt = top.variable->text;
        result = op == OpEqual ? compare_nocase(lt, rt) == 0 : mask_match(lt, rt, 2) == 0;
      } else {
        result = static_cast<double>(lt.size()) == top.number;
      }
      left = Value{result ? 1.0 : 0.0, false, nullptr};
    }
    --value_count_;
    return;
  }
  if (needs == 1) {
    if (op == OpNot) {
      top.number = top.number == 0 ? 1 : 0;
    } else if (op == OpMinusSign) {
      top.number = -top.number;
    }
    return;
  }
  Value& left = values_[value_count_ - 2];
  left.number = binary(op, left.number, top.number, status_);
  --value_count_;
}

// What the precedence algorithm does, done at once: an evaluation.
struct Evaluator::DirectSteps {
  Evaluator& e;
  const Statement& st;
  int status() const { return e.status_; }
  void set_status(int status) { e.status_ = status; }
  [[gnu::always_inline]] bool push(const LineRecord& r, uint32_t, bool after_count_gap) {
    return e.push_value(st, r, after_count_gap);
  }
  [[gnu::always_inline]] void apply(int op) { e.apply(op); }
  void stop_point(uint32_t) {}
  void end(uint32_t, bool ops_left) {
    if (e.status_ == kEvalOk && (ops_left || e.value_count_ != 1)) e.status_ = kEvalLeftOver;
  }
};

// What the precedence algorithm does, written down as steps to be done again later
// (replay). How many operands and operators the stacks hold at each point depends on
// the records alone, and so does every status the algorithm sets, but for one: a
// division by zero, found only when the operator is applied. The steps mark where
// the algorithm would stop for it.
struct Evaluator::RecordingSteps {
  Evaluator& e;
  const Statement& st;
  std::vector<EvalStep>& out;
  int sim_status = kEvalOk;
  uint32_t sim_values = 0;
  bool divided = false;  // a division may have failed: the algorithm may stop

  int status() const { return sim_status; }
  void set_status(int status) {
    sim_status = status;
    EvalStep step;
    step.kind = EvalStep::Kind::SetStatus;
    step.status = static_cast<int8_t>(status);
    out.push_back(step);
  }
  bool push(const LineRecord& r, uint32_t record, bool after_count_gap) {
    if (sim_values >= kMaxRecords + 2) return false;
    ++sim_values;
    EvalStep step;
    step.record = record;
    step.op = after_count_gap ? 1 : 0;
    const std::string_view t = st.text_of(r);
    if (r.kind == RecordKind::Number && r.subtype == 1) {
      step.kind = EvalStep::Kind::PushNumber;
      step.number = parse_number(t);
    } else if (r.kind != RecordKind::Number && !t.empty() && t[0] != '"') {
      // A name without quotes: what it finds depends on the store's tables alone.
      step.kind = EvalStep::Kind::PushName;
    } else {
      step.kind = EvalStep::Kind::PushOther;  // rnd, time, a quoted text
    }
    out.push_back(step);
    return true;
  }
  void apply(int op) {
    EvalStep step;
    step.kind = EvalStep::Kind::Apply;
    step.op = static_cast<uint8_t>(op);
    out.push_back(step);
    if (op == OpDiv) divided = true;
    // The shape of Evaluator::apply: what it does to the stacks and the status.
    if (op == OpOpen || op == OpClose || op == OpEnd) {
      sim_status = kEvalLeftOver;
      return;
    }
    const uint32_t needs = op <= OpMinusSign ? 1 : 2;
    if (sim_values < needs) {
      sim_status = kEvalLeftOver;
      return;
    }
    if (needs == 2) --sim_values;
  }
  void stop_point(uint32_t next) {
    if (!divided) return;  // the status can only be what the records made it
    EvalStep step;
    step.kind = EvalStep::Kind::StopIfFailed;
    step.record = next;
    out.push_back(step);
  }
  void end(uint32_t next, bool ops_left) {
    EvalStep step;
    step.kind = EvalStep::Kind::End;
    step.record = next > 0 ? next - 1 : 0;
    step.status = static_cast<int8_t>(ops_left || sim_values != 1 ? kEvalLeftOver : kEvalOk);
    out.push_back(step);
  }
};

// Operator precedence over the records: each record pushes its operand (if its text
// is not empty) and the operator of its delim, then reduces while the operator below
// the new one binds at least as tightly.
template <class Steps>
[[gnu::always_inline]] inline void Evaluator::precedence(const Statement& st, uint32_t& index,
                                                         Steps& s) {
  op_count_ = 0;
  bool operand_seen = false;
  bool after_count_gap = false;
  const uint32_t count = st.record_count;
  uint32_t next = index;  // the record after the last one examined

  for (uint32_t i = index; i < count; ++i) {
    if (i > index) s.stop_point(next);
    if (s.status() != kEvalOk) break;
    next = i + 1;
    const LineRecord& r = st.records[i];
    if (r.end > r.start) {
      if (!s.push(r, i, after_count_gap)) {
        s.set_status(kEvalLeftOver);
        break;
      }
      operand_seen = true;
    }
    uint8_t op = operator_of(r.delim);
    after_count_gap = r.delim == kTokCountGap;

    if (!operand_seen && kPriority[op] != 0 && op != OpOpen) {
      s.set_status(kEvalMalformed);
      break;
    }
    if (op == OpNot && operand_seen) {
      s.set_status(kEvalMalformed);
      break;
    }
    if ((op == OpPlusSign || op == OpMinusSign) && operand_seen) op += 4;
    if (op_count_ >= kMaxRecords + 2) {
      s.set_status(kEvalLeftOver);
      break;
    }
    if (op == OpOpen) {
      if (operand_seen) {
        s.set_status(kEvalMalformed);
        break;
      }
      ops_[op_count_++] = op;
      continue;
    }
    ops_[op_count_++] = op;

    int closing = op == OpClose ? 1 : 0;
    if (!closing) operand_seen = false;  // after `)` the group counts as an operand

    while (op_count_ >= 2 && s.status() != kEvalLeftOver) {
      const uint8_t cur = ops_[op_count_ - 1];
      const uint8_t prev = ops_[op_count_ - 2];
      if (kPriority[cur] == 0 && kPriority[prev] == 0) {
        s.set_status(kEvalMalformed);
        break;
      }
      if (kPriority[cur] < kPriority[prev]) break;
      if (cur == OpCountGap && prev == OpNot) break;  // `not 2 knife` negates the test
      if (prev == OpOpen) {
        if (cur == OpClose) {
          op_count_ -= 2;
          closing = 2;
        } else {
          s.set_status(cur == OpEnd ? kEvalNoClose : kEvalLeftOver);
        }
        break;
      }
      s.apply(prev);
      ops_[op_count_ - 2] = cur;
      --op_count_;
    }
    if (closing == 1) s.set_status(kEvalNoOpen);
  }

  index = next > 0 ? next - 1 : 0;
  s.end(next, op_count_ != 1);
}

double Evaluator::finish() {
  last_status = status_;
  if (status_ == kEvalOk) return values_[0].number;
  output_.error_line(Analyser::error_message(status_));
  return 0;
}

double Evaluator::evaluate_directly(const Statement& st, uint32_t& index) {
  value_count_ = 0;
  status_ = kEvalOk;
  DirectSteps steps{*this, st};
  precedence(st, index, steps);
  return finish();
}

void Evaluator::record_steps(const Statement& st, CachedStatement& c) {
  recorded_.clear();
  RecordingSteps steps{*this, st, recorded_, kEvalOk, 0};
  uint32_t index = 1;
  precedence(st, index, steps);
  // The commonest expression, a name and a number with an operator between them
  // (`i + 1`, `i < 100`), gets a first step that does it at once when the name holds a
  // number; the steps after it do it otherwise.
  using K = EvalStep::Kind;
  const std::vector<EvalStep>& r = recorded_;
  if (r.size() == 4 && r[0].kind == K::PushName && r[0].op == 0 && r[1].kind == K::PushNumber &&
      r[2].kind == K::Apply && r[2].op >= OpMul && r[2].op <= OpOr &&
      !(r[2].op == OpDiv && r[1].number == 0) && r[3].kind == K::End &&
      r[3].status == kEvalOk) {
    EvalStep fused = r[0];
    fused.kind = K::NameOpNumber;
    fused.op = r[2].op;
    fused.number = r[1].number;
    recorded_.insert(recorded_.begin(), fused);
  }
  c.plan = cache_->keep_steps(recorded_, c.plan_first) ? CachedStatement::Plan::Recorded
                                                       : CachedStatement::Plan::Direct;
}

inline void Evaluator::refresh_lookup(const Statement& st, EvalStep& step) {
  const uint64_t version = store_.tables_version();
  if (step.version == version) return;
  const std::string_view t = st.text_of(st.records[step.record]);
  step.variable = store_.find_variable(t, false);
  step.item = step.variable == nullptr ? store_.find_variable(t, true) : nullptr;
  step.version = version;
}

double Evaluator::replay(const Statement& st, EvalStep* step, uint32_t& index) {
  value_count_ = 0;
  status_ = kEvalOk;
  for (;; ++step) {
    switch (step->kind) {
      case EvalStep::Kind::NameOpNumber: {
        // Done at once when the name holds a number (or nothing: 0), as the four steps
        // after this one would do it: push, push, apply, end.
        refresh_lookup(st, *step);
        const Variable* v = step->variable != nullptr ? step->variable : step->item;
        if (v != nullptr && v->is_string) break;  // the steps after this one compare
        const double a = step->variable != nullptr ? step->variable->value
                         : step->item != nullptr  ? (step->item->value >= 1 ? 1 : 0)
                                                  : 0;
        values_[0] = Value{binary(step->op, a, step->number, status_), false, nullptr};
        value_count_ = 1;
        index = step[4].record;
        return finish();
      }
      case EvalStep::Kind::PushNumber:
        values_[value_count_++] = Value{step->number, false, nullptr};
        break;
      case EvalStep::Kind::PushName: {
        // The lookups as push_value makes them.
        refresh_lookup(st, *step);
        Value v;
        if (const Variable* var = step->variable) {
          v.number = var->value;
          v.is_string = var->is_string;
          v.variable = var;
        } else if (const Variable* item = step->item) {
          v.number = step->op != 0 ? item->value : (item->value >= 1 ? 1 : 0);
          v.is_string = item->is_string;
          v.variable = item;
        }
        values_[value_count_++] = v;
        break;
      }
      case EvalStep::Kind::PushOther:
        push_value(st, st.records[step->record], step->op != 0);
        break;
      case EvalStep::Kind::Apply:
        apply(step->op);
        break;
      case EvalStep::Kind::StopIfFailed:
        if (status_ != kEvalOk) {
          index = step->record > 0 ? step->record - 1 : 0;
          return finish();
        }
        break;
      case EvalStep::Kind::SetStatus:
        status_ = step->status;
        break;
      case EvalStep::Kind::End:
        index = step->record;
        if (status_ == kEvalOk && step->status == kEvalLeftOver) status_ = kEvalLeftOver;
        return finish();
    }
  }
}

}  // namespace zok
