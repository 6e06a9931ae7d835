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

uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

Evaluator::Evaluator(Console& console, VariableStore& store, Platform& platform, uint32_t seed)
    : console_(console), store_(store), platform_(platform) {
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
  const double a = left.number;
  const double b = top.number;
  double r = 0;
  switch (op) {
    case OpMul: r = a * b; break;
    case OpDiv:
      if (b == 0) {
        status_ = kEvalDivisionByZero;
      } else {
        r = a / b;
      }
      break;
    case OpAdd: r = a + b; break;
    case OpSub: r = a - b; break;
    case OpLess: r = a < b; break;
    case OpLessEq: r = a <= b; break;
    case OpGreater: r = a > b; break;
    case OpGreaterEq: r = a >= b; break;
    case OpEqual:
    case OpMatch: r = a == b; break;
    case OpNotEqual: r = a != b; break;
    case OpAnd: r = a != 0 && b != 0; break;
    case OpOr: r = a != 0 || b != 0; break;
    case OpCountGap: r = a <= b; break;
    default: status_ = kEvalLeftOver; break;
  }
  left.number = r;
  --value_count_;
}

// Operator precedence over the records: each record pushes its operand (if its text
// is not empty) and the operator of its delim, then reduces while the operator below
// the new one binds at least as tightly.
double Evaluator::evaluate(const Statement& st, uint32_t& index) {
  value_count_ = 0;
  op_count_ = 0;
  status_ = kEvalOk;
  bool operand_seen = false;
  bool after_count_gap = false;
  const uint32_t count = st.record_count;
  uint32_t next = index;  // the record after the last one examined

  for (uint32_t i = index; i < count && status_ == kEvalOk; ++i) {
    next = i + 1;
    const LineRecord& r = st.records[i];
    if (r.end > r.start) {
      if (!push_value(st, r, after_count_gap)) {
        status_ = kEvalLeftOver;
        break;
      }
      operand_seen = true;
    }
    uint8_t op = operator_of(r.delim);
    after_count_gap = r.delim == kTokCountGap;

    if (!operand_seen && kPriority[op] != 0 && op != OpOpen) {
      status_ = kEvalMalformed;
      break;
    }
    if (op == OpNot && operand_seen) {
      status_ = kEvalMalformed;
      break;
    }
    if ((op == OpPlusSign || op == OpMinusSign) && operand_seen) op += 4;
    if (op_count_ >= kMaxRecords + 2) {
      status_ = kEvalLeftOver;
      break;
    }
    if (op == OpOpen) {
      if (operand_seen) {
        status_ = kEvalMalformed;
        break;
      }
      ops_[op_count_++] = op;
      continue;
    }
    ops_[op_count_++] = op;

    int closing = op == OpClose ? 1 : 0;
    if (!closing) operand_seen = false;  // after `)` the group counts as an operand

    while (op_count_ >= 2 && status_ != kEvalLeftOver) {
      const uint8_t cur = ops_[op_count_ - 1];
      const uint8_t prev = ops_[op_count_ - 2];
      if (kPriority[cur] == 0 && kPriority[prev] == 0) {
        status_ = kEvalMalformed;
        break;
      }
      if (kPriority[cur] < kPriority[prev]) break;
      if (cur == OpCountGap && prev == OpNot) break;  // `not 2 knife` negates the test
      if (prev == OpOpen) {
        if (cur == OpClose) {
          op_count_ -= 2;
          closing = 2;
        } else {
          status_ = cur == OpEnd ? kEvalNoClose : kEvalLeftOver;
        }
        break;
      }
      apply(prev);
      ops_[op_count_ - 2] = cur;
      --op_count_;
    }
    if (closing == 1) status_ = kEvalNoOpen;
  }

  index = next > 0 ? next - 1 : 0;
  if (status_ == kEvalOk && (op_count_ != 1 || value_count_ != 1)) status_ = kEvalLeftOver;
  last_status = status_;
  if (status_ == kEvalOk) return values_[0].number;
  console_.report_error(Analyser::error_message(status_));
  return 0;
}

}  // namespace zok
