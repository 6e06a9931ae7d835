#pragma once
// The language front end as one part: the statement cache, the line analyser, the
// expression evaluator and the text substitution, over the variable store, all
// showing what they have to say on one output. The engine owns one and hands it to
// the executor.

#include <cstdint>

#include "lang/analyser.hpp"
#include "lang/evaluator.hpp"
#include "lang/front_end_output.hpp"
#include "lang/statement_cache.hpp"
#include "lang/substitution.hpp"
#include "platform/platform.hpp"
#include "state/variable_store.hpp"

namespace zok {

class FrontEnd {
 public:
  // output, store and platform (the clock of `time`) must outlive the front end; seed
  // starts the random numbers of `rnd`.
  FrontEnd(FrontEndOutput& output, VariableStore& store, Platform& platform, uint32_t seed)
      : output_(output),
        analyser_(cache_),
        evaluator_(output, store, platform, seed, &cache_),
        substituter_(analyser_, evaluator_, store, cache_, output) {}
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;

  FrontEndOutput& output() { return output_; }
  StatementCache& cache() { return cache_; }
  Analyser& analyser() { return analyser_; }
  Evaluator& evaluator() { return evaluator_; }
  Substituter& substituter() { return substituter_; }

  // Shows the error line of a statement's error.
  void report_error(StatementError error) { output_.error_line(error_message(error)); }

 private:
  FrontEndOutput& output_;
  StatementCache cache_;
  Analyser analyser_;
  Evaluator evaluator_;
  Substituter substituter_;
};

}  // namespace zok
