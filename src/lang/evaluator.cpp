#include "lang/evaluator.hpp"

#include <array>
#include <cmath>

#include "lexicon/decimal.hpp"
#include "lexicon/fold.hpp"
#include "platform/cp866.hpp"

namespace zok {
namespace {

// The evaluator's operators are the analyser's tokens (Token): the operators of a
// record's delim, the count gap, and End for what ends the expression.

// How tightly an operator binds: a lower number binds tighter. The prefix operators
// (not and the signs) bind tightest; the brackets and End bind least, so that they
// reduce what stands before them.
constexpr uint8_t priority_of(Token op) {
  switch (op) {
    case Token::Not: case Token::PlusSign: case Token::MinusSign: return 0;
    case Token::Mul: case Token::Div: return 1;
    case Token::Add: case Token::Sub: return 2;
    case Token::Less: case Token::LessEq: case Token::Greater: case Token::GreaterEq:
    case Token::CountGap:
      return 3;
    case Token::Equal: case Token::Match: case Token::NotEqual: return 4;
    case Token::And: return 5;
    case Token::Or: return 6;
    case Token::Open: case Token::Close: return 7;
    default: return 8;  // End (separators and `then` never stand on the stack)
  }
}
constexpr std::array<uint8_t, kTokenCount> kPriority = [] {
  std::array<uint8_t, kTokenCount> p{};
  for (size_t i = 0; i < kTokenCount; ++i) p[i] = priority_of(static_cast<Token>(i));
  return p;
}();
constexpr uint8_t priority(Token op) { return kPriority[static_cast<size_t>(op)]; }

// The operator a record's delim stands for: an operator, the count gap, or End for
// the separators and `then`.
constexpr Token operator_of(Token delim) {
  if (delim == Token::CountGap || (delim >= Token::Not && delim <= Token::Close)) return delim;
  return Token::End;
}

// What applying an operator does to a stack of `count` operands: how many it takes
// from the top (it then leaves one result in their place); 0 when it cannot be
// applied (a bracket, End, or too few operands), which leaves LeftOver. Evaluating and
// recording the steps both follow it.
[[gnu::always_inline]] inline uint32_t operands_taken(Token op, uint32_t count) {
  if (op == Token::Open || op == Token::Close || op == Token::End) return 0;
  const uint32_t needs = op <= Token::MinusSign ? 1 : 2;  // not and the signs take one
  return count < needs ? 0 : needs;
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
[[gnu::always_inline]] inline double binary(Token op, double a, double b, EvalStatus& status) {
  switch (op) {
    case Token::Mul: return a * b;
    case Token::Div:
      if (b == 0) {
        status = EvalStatus::DivisionByZero;
        return 0;
      }
      return a / b;
    case Token::Add: return a + b;
    case Token::Sub: return a - b;
    case Token::Less: return a < b;
    case Token::LessEq: return a <= b;
    case Token::Greater: return a > b;
    case Token::GreaterEq: return a >= b;
    case Token::Equal:
    case Token::Match: return a == b;
    case Token::NotEqual: return a != b;
    case Token::And: return a != 0 && b != 0;
    case Token::Or: return a != 0 || b != 0;
    case Token::CountGap: return a <= b;
    default:
      status = EvalStatus::LeftOver;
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

const std::string& error_message(EvalStatus status) {
  // By EvalStatus, Ok first.
  static const std::array<std::string, 6> messages = {
      "",
      utf8_to_cp866("в выражении"),
      utf8_to_cp866("в выражении: не хватает открывающей скобки"),
      utf8_to_cp866("в выражении: не хватает закрывающей скобки"),
      utf8_to_cp866("в выражении: деление на ноль"),
      utf8_to_cp866(": странная ошибка в выражении -- сообщите разработчику !"),
  };
  static_assert(messages.size() == static_cast<size_t>(EvalStatus::LeftOver) + 1);
  return messages[static_cast<size_t>(status)];
}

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
  if (r.kind == RecordKind::Number && r.operand == OperandClass::Number) {
    v.number = parse_number(t);
  } else if (r.kind == RecordKind::Number && r.operand == OperandClass::Random) {
    uint64_t n = 0;
    for (size_t i = 3; i < t.size(); ++i) {
      uint64_t digit = static_cast<uint64_t>(t[i] - '0');
      n = n > (UINT64_MAX - digit) / 10 ? UINT64_MAX : n * 10 + digit;
    }
    uint32_t x = random();
    v.number = n != 0 ? static_cast<double>(x % n + 1) : x / 2147483647.0;
  } else if (r.kind == RecordKind::Number && r.operand == OperandClass::Time) {
    v.number = platform_.ticks_since_midnight() / 91.0;
  } else if (const Variable* var = store_.find_variable(t, false)) {
    v.number = var->value;
    v.is_string = var->is_string;
    v.variable = var;
  } else if (const Variable* item = store_.find_variable(t, true)) {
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
[[gnu::always_inline]] inline void Evaluator::apply(Token op) {
  const uint32_t needs = operands_taken(op, value_count_);
  if (needs == 0) {
    status_ = EvalStatus::LeftOver;
    return;
  }
  Value& top = values_[value_count_ - 1];
  if (value_count_ >= 2 && values_[value_count_ - 2].is_string) {
    if (needs == 1) return;
    Value& left = values_[value_count_ - 2];
    if (op == Token::Equal || op == Token::Match) {
      const std::string& lt = left.variable->text;
      bool result;
      if (top.is_string) {
        const std::string& rt = top.variable->text;
        result = op == Token::Equal ? compare_nocase(lt, rt) == 0 : mask_match(lt, rt, 2) == 0;
      } else {
        result = static_cast<double>(lt.size()) == top.number;
      }
      left = Value{result ? 1.0 : 0.0, false, nullptr};
    }
    --value_count_;
    return;
  }
  if (needs == 1) {
    if (op == Token::Not) {
      top.number = top.number == 0 ? 1 : 0;
    } else if (op == Token::MinusSign) {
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
  EvalStatus status() const { return e.status_; }
  void set_status(EvalStatus status) { e.status_ = status; }
  [[gnu::always_inline]] bool push(const LineRecord& r, uint32_t, bool after_count_gap) {
    return e.push_value(st, r, after_count_gap);
  }
  [[gnu::always_inline]] void apply(Token op) { e.apply(op); }
  void stop_point(uint32_t) {}
  void end(uint32_t, bool ops_left) {
    if (e.status_ == EvalStatus::Ok && (ops_left || e.value_count_ != 1))
      e.status_ = EvalStatus::LeftOver;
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
  EvalStatus sim_status = EvalStatus::Ok;
  uint32_t sim_values = 0;
  bool divided = false;  // a division may have failed: the algorithm may stop

  EvalStatus status() const { return sim_status; }
  void set_status(EvalStatus status) {
    sim_status = status;
    EvalStep step;
    step.kind = EvalStep::Kind::SetStatus;
    step.status = status;
    out.push_back(step);
  }
  bool push(const LineRecord& r, uint32_t record, bool after_count_gap) {
    if (sim_values >= kMaxRecords + 2) return false;
    ++sim_values;
    EvalStep step;
    step.record = record;
    step.after_count_gap = after_count_gap;
    const std::string_view t = st.text_of(r);
    if (r.kind == RecordKind::Number && r.operand == OperandClass::Number) {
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
  void apply(Token op) {
    EvalStep step;
    step.kind = EvalStep::Kind::Apply;
    step.op = op;
    out.push_back(step);
    if (op == Token::Div) divided = true;
    // What Evaluator::apply does to the stack and the status.
    const uint32_t needs = operands_taken(op, sim_values);
    if (needs == 0) {
      sim_status = EvalStatus::LeftOver;
      return;
    }
    sim_values -= needs - 1;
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
    step.status = ops_left || sim_values != 1 ? EvalStatus::LeftOver : EvalStatus::Ok;
    out.push_back(step);
  }
};

// What the precedence algorithm does to the stacks' sizes and the status, and nothing
// else: a reading of the expression. The status it ends with is the evaluation's for
// any values but those that divide by zero.
struct Evaluator::ParsingSteps {
  EvalStatus sim_status = EvalStatus::Ok;
  uint32_t sim_values = 0;

  EvalStatus status() const { return sim_status; }
  void set_status(EvalStatus status) { sim_status = status; }
  bool push(const LineRecord&, uint32_t, bool) {
    if (sim_values >= kMaxRecords + 2) return false;
    ++sim_values;
    return true;
  }
  void apply(Token op) {
    const uint32_t needs = operands_taken(op, sim_values);
    if (needs == 0) {
      sim_status = EvalStatus::LeftOver;
      return;
    }
    sim_values -= needs - 1;
  }
  void stop_point(uint32_t) {}
  void end(uint32_t, bool ops_left) {
    if (sim_status == EvalStatus::Ok && (ops_left || sim_values != 1))
      sim_status = EvalStatus::LeftOver;
  }
};

// Operator precedence over the records: each record pushes its operand (if its text
// is not empty) and the operator of its delim, then reduces while the operator below
// the new one binds at least as tightly.
template <class Steps>
[[gnu::always_inline]] inline void Evaluator::precedence(const Statement& st, uint32_t& index,
                                                         Steps& s, Token* ops_,
                                                         uint32_t& op_count_) {
  op_count_ = 0;
  bool operand_seen = false;
  bool after_count_gap = false;
  const uint32_t count = st.record_count;
  uint32_t next = index;  // the record after the last one examined

  for (uint32_t i = index; i < count; ++i) {
    if (i > index) s.stop_point(next);
    if (s.status() != EvalStatus::Ok) break;
    next = i + 1;
    const LineRecord& r = st.records[i];
    if (r.end > r.start) {
      if (!s.push(r, i, after_count_gap)) {
        s.set_status(EvalStatus::LeftOver);
        break;
      }
      operand_seen = true;
    }
    Token op = operator_of(r.delim);
    after_count_gap = r.delim == Token::CountGap;

    if (!operand_seen && priority(op) != 0 && op != Token::Open) {
      s.set_status(EvalStatus::Malformed);
      break;
    }
    if (op == Token::Not && operand_seen) {
      s.set_status(EvalStatus::Malformed);
      break;
    }
    // A sign after an operand is the binary operator.
    if (op == Token::PlusSign && operand_seen) op = Token::Add;
    if (op == Token::MinusSign && operand_seen) op = Token::Sub;
    if (op_count_ >= kMaxRecords + 2) {
      s.set_status(EvalStatus::LeftOver);
      break;
    }
    if (op == Token::Open) {
      if (operand_seen) {
        s.set_status(EvalStatus::Malformed);
        break;
      }
      ops_[op_count_++] = op;
      continue;
    }
    ops_[op_count_++] = op;

    int closing = op == Token::Close ? 1 : 0;
    if (!closing) operand_seen = false;  // after `)` the group counts as an operand

    while (op_count_ >= 2 && s.status() != EvalStatus::LeftOver) {
      const Token cur = ops_[op_count_ - 1];
      const Token prev = ops_[op_count_ - 2];
      if (priority(cur) == 0 && priority(prev) == 0) {
        s.set_status(EvalStatus::Malformed);
        break;
      }
      if (priority(cur) < priority(prev)) break;
      if (cur == Token::CountGap && prev == Token::Not) break;  // `not 2 knife` negates the test
      if (prev == Token::Open) {
        if (cur == Token::Close) {
          op_count_ -= 2;
          closing = 2;
        } else {
          s.set_status(cur == Token::End ? EvalStatus::NoClose : EvalStatus::LeftOver);
        }
        break;
      }
      s.apply(prev);
      ops_[op_count_ - 2] = cur;
      --op_count_;
    }
    if (closing == 1) s.set_status(EvalStatus::NoOpen);
  }

  index = next > 0 ? next - 1 : 0;
  s.end(next, op_count_ != 1);
}

double Evaluator::finish() {
  last_status_ = status_;
  if (status_ == EvalStatus::Ok) return values_[0].number;
  output_.error_line(error_message(status_));
  return 0;
}

double Evaluator::evaluate_directly(const Statement& st, uint32_t& index) {
  value_count_ = 0;
  status_ = EvalStatus::Ok;
  DirectSteps steps{*this, st};
  precedence(st, index, steps, ops_, op_count_);
  return finish();
}

EvalStatus Evaluator::parse(const Statement& st, uint32_t& index) {
  Token ops[kMaxRecords + 2];
  uint32_t op_count = 0;
  ParsingSteps steps;
  precedence(st, index, steps, ops, op_count);
  return steps.sim_status;
}

void Evaluator::record_steps(const Statement& st, CachedStatement& c) {
  recorded_.clear();
  RecordingSteps steps{*this, st, recorded_, EvalStatus::Ok, 0};
  uint32_t index = 1;
  precedence(st, index, steps, ops_, op_count_);
  // The commonest expression, a name and a number with an operator between them
  // (`i + 1`, `i < 100`), gets a first step that does it at once when the name holds a
  // number; the steps after it do it otherwise.
  using K = EvalStep::Kind;
  const std::vector<EvalStep>& r = recorded_;
  if (r.size() == 4 && r[0].kind == K::PushName && !r[0].after_count_gap &&
      r[1].kind == K::PushNumber && r[2].kind == K::Apply && r[2].op >= Token::Mul &&
      r[2].op <= Token::Or && !(r[2].op == Token::Div && r[1].number == 0) &&
      r[3].kind == K::End && r[3].status == EvalStatus::Ok) {
    EvalStep fused = r[0];
    fused.kind = K::NameOpNumber;
    fused.op = r[2].op;
    fused.number = r[1].number;
    fused.last_record = r[3].record;
    recorded_.insert(recorded_.begin(), fused);
  }
  uint32_t first = 0;
  if (cache_->keep_steps(recorded_, first)) {
    c.keep_plan(CachedStatement::Plan::Recorded, first);
  } else {
    c.keep_plan(CachedStatement::Plan::Direct, 0);
  }
}

inline void Evaluator::refresh_lookup(const Statement& st, EvalStep& step) {
  const uint64_t version = store_.tables_version();
  if (step.version == version) return;
  const std::string_view t = st.text_of(st.records[step.record]);
  step.found = store_.find_variable(t, false);
  step.found_item = step.found == nullptr;
  if (step.found_item) step.found = store_.find_variable(t, true);
  step.version = version;
}

double Evaluator::replay(const Statement& st, EvalStep* step, uint32_t& index) {
  value_count_ = 0;
  status_ = EvalStatus::Ok;
  for (;; ++step) {
    switch (step->kind) {
      case EvalStep::Kind::NameOpNumber: {
        // Done at once when the name holds a number (or nothing: 0), as the four steps
        // after this one would do it: push, push, apply, end.
        refresh_lookup(st, *step);
        const Variable* v = step->found;
        if (v != nullptr && v->is_string) break;  // the steps after this one compare
        const double a = v == nullptr ? 0 : !step->found_item ? v->value : v->value >= 1 ? 1 : 0;
        values_[0] = Value{binary(step->op, a, step->number, status_), false, nullptr};
        value_count_ = 1;
        index = step->last_record;
        return finish();
      }
      case EvalStep::Kind::PushNumber:
        values_[value_count_++] = Value{step->number, false, nullptr};
        break;
      case EvalStep::Kind::PushName: {
        // The lookups as push_value makes them.
        refresh_lookup(st, *step);
        Value v;
        if (const Variable* found = step->found) {
          v.number = !step->found_item || step->after_count_gap ? found->value
                                                                : (found->value >= 1 ? 1 : 0);
          v.is_string = found->is_string;
          v.variable = found;
        }
        values_[value_count_++] = v;
        break;
      }
      case EvalStep::Kind::PushOther:
        push_value(st, st.records[step->record], step->after_count_gap);
        break;
      case EvalStep::Kind::Apply:
        apply(step->op);
        break;
      case EvalStep::Kind::StopIfFailed:
        if (status_ != EvalStatus::Ok) {
          index = step->record > 0 ? step->record - 1 : 0;
          return finish();
        }
        break;
      case EvalStep::Kind::SetStatus:
        status_ = step->status;
        break;
      case EvalStep::Kind::End:
        index = step->record;
        if (status_ == EvalStatus::Ok && step->status == EvalStatus::LeftOver)
          status_ = EvalStatus::LeftOver;
        return finish();
    }
  }
}

}  // namespace zok
