#pragma once
// The statement executor: runs one location statement by statement straight from the
// loaded text, through substitution, analysis and dispatch, and ends the run with the
// button menu; plays a game location after location (returns, the common location);
// runs a saved game's script. It owns the one reading position of the program: which
// text, where in it, and the else state. The statements live in statements.cpp.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "console/console.hpp"
#include "interp/call_stack.hpp"
#include "lang/front_end.hpp"
#include "platform/platform.hpp"
#include "records/saved_game.hpp"
#include "source/location_table.hpp"
#include "source/source_table.hpp"
#include "state/variable_store.hpp"

namespace zok {

// Told of each statement of the quest text that play runs: its position in the loaded
// text (the first byte of the statement, before any substitution). Play has none; the
// explorer uses one to learn which lines ran.
class StatementObserver {
 public:
  virtual void statement_run(uint32_t pos) = 0;
  // A statement of the quest text at `pos` is about to be read (its substitutions and
  // analysis come next, and with them any error line they show).
  virtual void statement_entered(uint32_t pos) = 0;
  // An error line is shown (play's message, CP866, without its first word).
  virtual void error_shown(std::string_view message) = 0;

 protected:
  ~StatementObserver() = default;
};

// Everything a run reaches, owned by the engine.
struct ExecutorParts {
  Platform& platform;            // showing the screen, the clocks, the step count
  const SourceTable& sources;    // the quest text and the saved-game script
  const LocationTable& locations;
  VariableStore& store;
  Console& console;
  FrontEnd& front_end;           // its output shows the error lines of the statements run
  CallStack& calls;
  GameSaver& saver;              // the `save` statement's file
};

class Executor {
 public:
  explicit Executor(const ExecutorParts& parts);

  // The start of a game: no visits are counted until play() begins, and the game
  // starts at the beginning of the quest text unless a saved game says otherwise.
  void begin_game();
  // Runs the saved-game script in the restore buffer as one location, from its first
  // line; returns the location its `goto` names, or the location count when there is
  // none. Nothing of the script's runs (calls, buttons, a copy) outlives it. A location
  // named is shown again as a replay when play goes on there.
  uint32_t run_save_script();
  // Plays the game from location `next` (from the start of the quest text when it
  // has not begun yet) until no location follows and no call is pending. With
  // first_visit_counted the first run counts no visit (a restored game's location,
  // counted when it was saved).
  void play(uint32_t next, bool first_visit_counted);
  // Whether the game ended by leaving the program at once (the backquote key, or the
  // keyboard gone); until the next begin_game.
  bool left_at_once() const { return leave_now_; }
  // Each statement of the quest text run from now on is told to `observer` (nullptr:
  // to nobody, as in play).
  void set_statement_observer(StatementObserver* observer) { observer_ = observer; }
  // Drops what a game left behind: a statement copy.
  void end_game() { subst_.release(); }

  // Runs location L (or the pending resume point) until a statement ends the run;
  // returns the next location or the location count. With follow_jumps (in play), a
  // goto or proc goes on at once in the location it names, as the game loop would
  // start it next; without (a saved game's script), it returns that location.
  uint32_t run_location(uint32_t location, bool follow_jumps);

  // The else search in the text being read: from p to the CR or the end of the text,
  // past the "else " that matches (nested "then " count), skipping the first "then "
  // when asked.
  uint32_t find_else(uint32_t p, bool ignore_first_then) const;

 private:
  // The reading position: the text of `source` (or, while a statement with #...$
  // runs, its substituted copy), the position in it and the else state.
  struct Reader {
    TextSource source = TextSource::Quest;
    bool in_copy = false;
    const char* text = nullptr;  // NUL-terminated; length bytes before its final NUL
    uint32_t length = 0;
    uint32_t pos = 0;
    ElseState else_state = ElseState::None;
    // While the copy is read: where its statement began in the source's text.
    uint32_t statement_start = 0;
    // An else met inside the copy: the rest of the source's line is passed over when
    // the copy is left.
    bool skip_rest_of_line = false;
  };

  // A point where a run resumes.
  struct ResumePoint {
    TextSource source = TextSource::Quest;
    uint32_t offset = 0;
  };

  // One run's local state.
  struct Run {
    uint32_t location = 0;
    ResumePoint start;
    int keyword = -1;  // the keyword of the statement just executed, -1 for none
    bool may_release_copy = true;
    uint32_t pause_deadline = 0;
  };
  enum class Flow { Next, Return };

  // Reads `source` from `pos` on (the quest text is designated to the statement cache:
  // it never changes once loaded).
  void open_text(TextSource source, uint32_t pos);
  // Where the trace of option d goes while it is on (nullptr while it is off).
  FrontEndOutput* trace_output() { return console_.tracing() ? &front_end_.output() : nullptr; }
  // The statement at the reader: substituted into a copy when it holds a #...$.
  void enter_statement();
  void leave_statement_copy();
  // The statement end at the reader's position, stepped over.
  void step_over_statement_end();
  uint32_t run(uint32_t location, bool follow_jumps);
  // run, with each statement of the quest text told to the observer or not.
  template <bool kObserved>
  uint32_t run_as(uint32_t location, bool follow_jumps);
  std::string_view span_text(uint32_t from, uint32_t to) const {
    if (to < from) to = from;
    if (to > reader_.length) to = reader_.length;
    if (from > to) from = to;
    return std::string_view(reader_.text + from, to - from);
  }
  std::string_view record_text(int index) const {
    const LineRecord& r = statement_.records[index];
    return span_text(r.start, r.end);
  }
  // From a record's start to the end of the statement's last argument: labels and
  // item names may contain blanks and commas.
  std::string_view rest_from(int index) const {
    return span_text(statement_.records[index].start, statement_.span.end);
  }
  // The statement cache's entry of the statement being run, or nullptr when it did not
  // come from the cache.
  CachedStatement* cached_statement() { return statement_.cached; }
  // The location that the rest of the statement from record 1 names (goto, proc).
  uint32_t target_location();

  // Runs one statement; sets `result` and returns Flow::Return when the run ends now.
  Flow dispatch(Run& run, uint32_t& result);
  // dispatch for the keywords it does not do itself.
  Flow dispatch_keyword(Run& run, uint32_t& result);
  uint32_t end_of_run(Run& run);
  uint32_t resume_after_pause(const Run& run);
  // Pops the top call frame and resumes there.
  void return_to_caller();

  // Statements.
  void do_assignment();
  Flow do_if(Run& run);
  void do_btn();
  void do_inv();
  void do_invkill();
  void do_tokens();
  void do_input();
  void do_anykey();
  void do_pause(Run& run);
  void do_save(const Run& run);
  void print_record(int keyword);

  Platform& platform_;
  const SourceTable& sources_;
  const LocationTable& locations_;
  VariableStore& store_;
  Console& console_;
  FrontEnd& front_end_;
  Analyser& analyser_;
  Evaluator& evaluator_;
  Substituter& subst_;
  StatementCache& cache_;
  CallStack& calls_;
  GameSaver& saver_;

  Reader reader_;
  StatementObserver* observer_ = nullptr;
  Statement statement_;  // the statement being executed
  bool if_false_ = false;  // the statement was an if whose condition failed

  // What the game loop and the runs share.
  bool resume_pending_ = false;  // the next run starts at resume_
  ResumePoint resume_;
  bool new_entry_ = false;         // the next run enters its location anew
  bool keep_visit_count_ = false;  // the next run counts no visit (resuming after a pause)
  bool count_visits_ = false;      // visit counting is on
  struct {
    bool set = false;
    uint32_t location = 0;
    ResumePoint point;
  } item_return_mark_;             // where an item action was called from
  bool leave_now_ = false;         // the game ends by leaving the program at once
  // By location, the button highlighted when its menu last ended: where the menu
  // starts the next time, for the rest of the program run.
  std::unordered_map<uint32_t, uint8_t> last_button_;
};

// The decimal number at the start of a text (blanks first, an optional sign, digits
// with an optional fraction and exponent); 0 when there is none. Nothing else is
// accepted (no "inf", no hexadecimal).
double leading_number(std::string_view text);

}  // namespace zok
