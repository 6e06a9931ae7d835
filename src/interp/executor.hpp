#pragma once
// The statement executor: runs one location statement by statement straight from the
// loaded text, through substitution, analysis and dispatch, and ends the run with the
// button menu. It returns the next location for the game loop, or the location count
// when there is none. The statements live in statements.cpp.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "options/run_options.hpp"
#include "interp/call_stack.hpp"
#include "lang/analyser.hpp"
#include "lang/evaluator.hpp"
#include "lang/substitution.hpp"
#include "platform/platform.hpp"
#include "source/container.hpp"
#include "source/loader.hpp"
#include "source/location_table.hpp"
#include "source/source_table.hpp"
#include "state/variable_store.hpp"

namespace zok {

// The executor state shared with the game loop.
struct ExecutorState {
  bool resume_pending = false;  // the next run starts at the resume point
  uint8_t resume_source = 0;    // its slot: 0 the quest text; another value keeps cur_text
  uint32_t resume_offset = 0;
  bool new_entry = false;         // the next run enters its location anew
  bool keep_visit_count = false;  // the next run counts no visit (resuming after a pause)
  bool count_visits = false;      // visit counting is on
  struct {
    bool set = false;
    uint32_t location = 0;
    uint8_t slot = 0;
    uint32_t offset = 0;
  } item_return_mark;             // where an item action was called from
  // What follows the game: 0 leave, 1 again, 2 restore, 3 leave at once.
  uint8_t after_game_choice = 0;
};

// Everything a run reaches, owned by the engine.
struct ExecutorParts {
  Platform& platform;
  FileSystem& files;
  const FilePaths& paths;
  const QuestFacts& quest;  // what loading the quest found out
  SourceTable& sources;
  LocationTable& locations;
  VariableStore& store;
  Console& console;
  Analyser& analyser;
  Evaluator& evaluator;
  Substituter& substituter;
  CallStack& calls;
  Container& container;
};

class Executor {
 public:
  explicit Executor(const ExecutorParts& parts);

  // Runs location L (or the pending resume point) until a statement ends the run;
  // returns the next location or the location count. When it returns with a
  // statement copy still in use (a `goto` from a copy), the caller calls
  // leave_statement_copy before the next run.
  uint32_t run_location(uint32_t location);
  void leave_statement_copy();

  // The else search: from p to the CR or the end of the text, past the "else " that
  // matches (nested "then " count), skipping the first "then " when asked.
  uint32_t find_else(uint32_t p, bool ignore_first_then) const;

  ExecutorState state;

 private:
  // One run's local state.
  struct Run {
    uint32_t location = 0;
    uint8_t slot = 0;
    uint32_t start_offset = 0;
    int keyword = -1;  // the keyword of the statement just executed, -1 for none
    bool may_release_copy = true;
    uint32_t pause_deadline = 0;
    StatementSpan span;
  };
  enum class Flow { Next, Return };

  void remember_statement();
  void enter_statement_copy();
  std::string_view span_text(uint32_t from, uint32_t to) const;
  std::string_view record_text(int index) const;
  std::string_view rest_from(int index, const Run& run) const;

  // Runs one statement; sets `result` and returns Flow::Return when the run ends now.
  Flow dispatch(Run& run, uint32_t& result);
  uint32_t end_of_run(Run& run);

  // Statements.
  void do_assignment();
  Flow do_if(Run& run);
  void do_btn(const Run& run);
  void do_inv(const Run& run);
  void do_invkill(const Run& run);
  void do_tokens();
  void do_input();
  void do_anykey();
  void do_pause(Run& run);
  void do_save(const Run& run);
  void print_record(int keyword);

  Platform& platform_;
  FileSystem& files_;
  const FilePaths& paths_;
  const QuestFacts& quest_;
  SourceTable& sources_;
  LocationTable& locations_;
  VariableStore& store_;
  Console& console_;
  Analyser& analyser_;
  Evaluator& evaluator_;
  Substituter& subst_;
  CallStack& calls_;
  Container& container_;

  // The statement start remembered before a substitution.
  const char* saved_text_ = nullptr;
  uint32_t saved_len_ = 0;
  uint32_t saved_pos_ = 0;
  bool if_false_ = false;
};

// The decimal number at the start of a text (blanks first, an optional sign, digits
// with an optional fraction and exponent); 0 when there is none. Nothing else is
// accepted (no "inf", no hexadecimal).
double leading_number(std::string_view text);

}  // namespace zok
