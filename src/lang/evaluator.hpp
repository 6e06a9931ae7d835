#pragma once
// The expression evaluator: computes one number from the records the analyser made of
// an expression, left to right with an operand stack and an operator stack (operator
// precedence). Operands are numbers, rnd, time, variables, inventory items and quoted
// strings; strings only compare (`=` ignoring case, `==` as a mask).

#include <cstdint>
#include <vector>

#include "lang/analyser.hpp"
#include "lang/front_end_output.hpp"
#include "lang/statement_cache.hpp"
#include "platform/platform.hpp"
#include "state/variable_store.hpp"

namespace zok {

// One operand: a number, and the variable it was read from (none for numbers, rnd,
// time, results and names not found). is_string: the text is variable->text.
struct Value {
  double number = 0;
  bool is_string = false;
  const Variable* variable = nullptr;
};

// The message of a status other than Ok (CP866), for its error line; "" for Ok.
const std::string& error_message(EvalStatus status);

class Evaluator {
 public:
  // output: where errors are shown; platform: the clock of `time`; cache (when
  // given): the statement cache of the statements evaluated, which keeps the steps of
  // their expressions.
  Evaluator(FrontEndOutput& output, VariableStore& store, Platform& platform, uint32_t seed,
            StatementCache* cache = nullptr);

  // Evaluates the statement's records from `index` on; on return index is the last
  // record examined (the expression's last record, or the one at which an error was
  // found). Errors are shown on the output and give 0. The steps of the
  // expression of a cached statement (from record 1) are written down the first time
  // and then done again, with the same effects, the same result and the same errors;
  // besides that first time, nothing is allocated.
  double evaluate(const Statement& statement, uint32_t& index) {
    if (CachedStatement* c = statement.cached; c != nullptr && index == 1 && cache_ != nullptr) {
      if (c->plan() == CachedStatement::Plan::Unknown) record_steps(statement, *c);
      if (c->plan() == CachedStatement::Plan::Recorded)
        return replay(statement, cache_->steps_at(c->plan_first()), index);
    }
    return evaluate_directly(statement, index);
  }
  // Reads the statement's records from `index` as evaluate does, without looking up,
  // computing or showing anything: the status an evaluation would end with whatever
  // the values (Ok also where only a value could fail it: a division by zero). index
  // moves as evaluate moves it.
  static EvalStatus parse(const Statement& statement, uint32_t& index);

  // The status of the last evaluation (Ok when all went well).
  EvalStatus last_status() const { return last_status_; }

  // The next number of the generator, 0 .. 2147483647.
  uint32_t random();
  void reseed(uint32_t seed);

 private:
  struct DirectSteps;
  struct RecordingSteps;
  struct ParsingSteps;
  // The operator stack is ops[0, op_count).
  template <class Steps>
  static void precedence(const Statement& statement, uint32_t& index, Steps& steps, Token* ops,
                         uint32_t& op_count);
  void record_steps(const Statement& statement, CachedStatement& entry);
  double replay(const Statement& statement, EvalStep* step, uint32_t& index);
  // The variable and the item a step's name finds, looked up again only when a
  // variable was made or deleted since the step last looked.
  void refresh_lookup(const Statement& statement, EvalStep& step);
  double evaluate_directly(const Statement& statement, uint32_t& index);
  double finish();  // the result of the evaluation, its error reported
  bool push_value(const Statement& statement, const LineRecord& r, bool after_count_gap);
  void apply(Token op);

  FrontEndOutput& output_;
  VariableStore& store_;
  Platform& platform_;
  StatementCache* cache_;
  std::vector<EvalStep> recorded_;  // the steps being written down
  uint64_t rng_state_ = 0;
  EvalStatus last_status_ = EvalStatus::Ok;

  // Working state of one evaluation; each record adds at most one of each.
  Value values_[kMaxRecords + 2];
  Token ops_[kMaxRecords + 2];
  // status_ stands between the two counts on purpose: side by side, the compiler
  // tests both with one 8-byte load just after two 4-byte stores to them, which the
  // processor cannot forward (a stall on every evaluation).
  uint32_t value_count_ = 0;
  EvalStatus status_ = EvalStatus::Ok;
  uint32_t op_count_ = 0;
};

}  // namespace zok
