#include "interp/executor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lexicon/fold.hpp"
#include "lexicon/lexicon.hpp"

namespace zok {

Executor::Executor(const ExecutorParts& p)
    : platform_(p.platform),
      sources_(p.sources),
      locations_(p.locations),
      store_(p.store),
      console_(p.console),
      front_end_(p.front_end),
      analyser_(p.front_end.analyser()),
      evaluator_(p.front_end.evaluator()),
      subst_(p.front_end.substituter()),
      cache_(p.front_end.cache()),
      calls_(p.calls),
      saver_(p.saver) {}

double leading_number(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && is_blank(t[i])) ++i;
  const size_t length = decimal_prefix_length(t.substr(i));
  if (length == 0) return 0;
  const std::string number(t.substr(i, length));
  return std::strtod(number.c_str(), nullptr);
}

// ---- The reader ----

void Executor::open_text(TextSource source, uint32_t pos) {
  reader_.source = source;
  reader_.in_copy = false;
  // The script is read only while it is loaded; the quest text otherwise.
  const SourceBuffer* text = source == TextSource::SaveScript && sources_.restore_buffer
                                 ? &*sources_.restore_buffer
                                 : sources_.count() > 0 ? &sources_.entries[0] : nullptr;
  if (text == nullptr) {
    reader_.text = "";
    reader_.length = 0;
  } else {
    reader_.text = text->data();
    reader_.length = text->length();
    // The quest text never changes once loaded: its statements are analysed once.
    if (text == &sources_.entries[0]) cache_.designate(text->data(), text->length());
  }
  reader_.pos = std::min(pos, reader_.length);
}

void Executor::enter_statement() {
  reader_.statement_start = reader_.pos;
  if (subst_.substitute(reader_.text, reader_.length, reader_.pos, reader_.else_state,
                        trace_output())) {
    reader_.in_copy = true;
    reader_.text = subst_.copy_text();
    reader_.length = subst_.copy_length();
    reader_.pos = kTextStart;
  }
}

void Executor::step_over_statement_end() {
  const StatementEnd e = statement_end_at(reader_.text, reader_.length, reader_.pos);
  reader_.pos = std::min(e.pos + e.sep_len, reader_.length);
}

// Back from a statement's copy to its text: after the statement, or after the else
// branch of an if that failed, or at the end of the line when an else ended the
// statement inside the copy.
void Executor::leave_statement_copy() {
  if (!subst_.has_copy()) return;
  const uint32_t statement_start = reader_.statement_start;
  open_text(reader_.source, subst_.statement_end());
  if (if_false_) {
    reader_.pos = find_else(statement_start, true);
    if_false_ = false;
  }
  const char* t = reader_.text;
  if (reader_.skip_rest_of_line) {
    while (reader_.pos < reader_.length && t[reader_.pos] != '\r') ++reader_.pos;
    reader_.skip_rest_of_line = false;
  }
  const StatementEnd e = statement_end_at(t, reader_.length, reader_.pos);
  reader_.pos = e.pos;
  // A holding `if` whose line has ended leaves no else to look for.
  const uint32_t p = reader_.pos;
  if (p < reader_.length && t[p] == '\r') reader_.else_state = ElseState::None;
  reader_.pos = std::min(reader_.pos + e.sep_len, reader_.length);
  subst_.release();
}

uint32_t Executor::find_else(uint32_t p, bool ignore_first_then) const {
  return zok::find_else(reader_.text, reader_.length, p, ignore_first_then);
}

// ---- The game ----

void Executor::begin_game() {
  count_visits_ = false;
  leave_now_ = false;
  resume_pending_ = true;
  resume_ = ResumePoint{TextSource::Quest, kTextStart};
}

uint32_t Executor::run_save_script() {
  // The script empties the items with `invkill`, which keeps `inv`, and then adds the
  // saved count of `inv`: it starts from 0 so that the count comes back exact.
  if (const Variable* inv = store_.specials().inv) store_.set_number(*inv, 0);
  resume_ = ResumePoint{TextSource::SaveScript, kTextStart};
  resume_pending_ = true;
  const uint32_t location = run_location(0, false);
  // Nothing of the script's own runs may outlive its text.
  calls_.clear_frames();
  console_.clear_buttons();
  resume_pending_ = false;
  // The saved location is shown again: its statements ran before the save.
  if (location < locations_.count()) store_.start_replay();
  return location;
}

void Executor::play(uint32_t next, bool first_visit_counted) {
  count_visits_ = true;
  keep_visit_count_ = first_visit_counted;
  item_return_mark_.set = false;
  const uint32_t count = locations_.count();
  do {
    // A location entered anew through a button runs after the common location.
    const uint32_t common = store_.common_location();
    if (common < count && new_entry_ && !resume_pending_ && next < count) {
      calls_.push_frame(next, TextSource::Quest, locations_.at(next).start, true);
      next = common;
      new_entry_ = false;
    }
    next = run_location(next, true);
    if (platform_.closed()) {
      leave_now_ = true;
      break;
    }
    if (next >= count && !calls_.is_empty()) {
      const CallFrame f = *calls_.pop_frame();
      resume_pending_ = true;
      next = f.location;
      resume_ = ResumePoint{f.source, f.offset};
      new_entry_ = f.new_entry;
      // The return from an item action shows its caller's location again as a replay.
      auto& mark = item_return_mark_;
      if (mark.set && mark.location == f.location && mark.point.source == f.source &&
          mark.point.offset == f.offset) {
        store_.start_replay();
        mark.set = false;
      }
    }
  } while (resume_pending_ || next < count);
}

// ---- The run ----

uint32_t Executor::run_location(uint32_t location, bool follow_jumps) {
  const uint32_t next = run(location, follow_jumps);
  // A goto from a copy leaves the copy behind: the next run reads the text again.
  if (subst_.has_copy()) leave_statement_copy();
  return next;
}

// The statements that loops run most (assignment, if, goto) are done here, in a
// function small enough to cost nothing to enter; the others in dispatch_keyword.
inline Executor::Flow Executor::dispatch(Run& run, uint32_t& result) {
  const Statement& st = statement_;
  if (st.record_count == 0) return Flow::Next;
  const LineRecord& r0 = st.records[0];
  if (r0.kind == RecordKind::Let) {
    do_assignment();
    return Flow::Next;
  }
  // A label, like anything that is no keyword, does nothing.
  if (r0.kind != RecordKind::Keyword) return Flow::Next;
  run.keyword = r0.keyword;
  if (r0.keyword == KwIf) return do_if(run);
  if (r0.keyword == KwGoto) {
    const uint32_t target = target_location();
    if (target >= locations_.count()) return Flow::Next;
    result = target;
    return Flow::Return;
  }
  return dispatch_keyword(run, result);
}

uint32_t Executor::run(uint32_t location, bool follow_jumps) {
  // Play has no observer: its loop has no look at one.
  return observer_ != nullptr ? run_as<true>(location, follow_jumps) : run_as<false>(location, follow_jumps);
}

template <bool kObserved>
uint32_t Executor::run_as(uint32_t location, bool follow_jumps) {
  const uint32_t count = locations_.count();
  // A run a pass; in play, a goto or proc starts the location it names at once.
  for (;;) {
    Run run;
    run.location = location;
    if (resume_pending_) {
      run.start = resume_;
      resume_pending_ = false;
    } else if (location < count) {
      run.start = ResumePoint{TextSource::Quest, locations_.at(location).start};
    } else {
      return count;  // no such location and nothing to resume
    }

    const SpecialVariables& sv = store_.specials();
    if (new_entry_) {
      if (sv.previous_loc && sv.current_loc) {
        std::string current = sv.current_loc->text;
        store_.set_text(*sv.previous_loc, current);
        if (location < count) store_.set_text(*sv.current_loc, locations_.name(location));
      }
      new_entry_ = false;
    }
    if (keep_visit_count_) {
      keep_visit_count_ = false;
    } else if (count_visits_ && location < count && location != store_.common_location()) {
      if (const Variable* v = store_.visit_counter(location)) store_.set_number(*v, v->value + 1);
    }
    open_text(run.start.source, run.start.offset);
    store_.count_down_replay();
    console_.start_run();

    bool jumped = false;
    for (;;) {
      run.may_release_copy = true;
      if_false_ = false;
      const bool trace = console_.tracing();
      // Whether `instr` keeps the blanks of its value (read only when it matters).
      auto leave_spaces = [&sv] {
        const Variable* leave = sv.instr_leave_spc;
        return leave != nullptr && leave->value != 0;
      };
      // A statement of the quest text run before, with nothing to substitute, comes
      // straight from the statement cache; any other goes through substitution and
      // analysis (which keep what they find there).
      if constexpr (kObserved) {
        if (reader_.source == TextSource::Quest) {
          observer_->statement_entered(subst_.has_copy() ? reader_.statement_start : reader_.pos);
        }
      }
      CachedStatement* known = nullptr;
      if (!subst_.has_copy() && !trace && cache_.holds(reader_.text, reader_.length)) {
        known = &cache_.entry(reader_.pos, reader_.else_state == ElseState::Holding ? 1 : 0);
        if (known->subst_verdict() != SubstVerdict::NothingToSubstitute ||
            !StatementCache::usable(*known, leave_spaces))
          known = nullptr;
      }
      if (known != nullptr) {
        reader_.statement_start = reader_.pos;
        cache_.give_back(*known, statement_);
      } else {
        if (!subst_.has_copy()) enter_statement();
        AnalyseMode mode;
        mode.kind = reader_.in_copy ? TextKind::Copy : TextKind::Text;
        mode.else_state = reader_.else_state;
        mode.leave_spaces = leave_spaces();
        mode.trace = trace ? &front_end_.output() : nullptr;
        analyser_.analyse(reader_.text, reader_.length, reader_.pos, mode, statement_);
      }
      if constexpr (kObserved) {
        if (reader_.source == TextSource::Quest) observer_->statement_run(reader_.statement_start);
      }
      reader_.pos = statement_.next_pos;
      reader_.else_state = statement_.else_state;
      if (statement_.skip_rest_of_line) reader_.skip_rest_of_line = true;
      if (statement_.error != StatementError::None) front_end_.report_error(statement_.error);
      run.keyword = -1;
      uint32_t result = 0;
      Flow flow = dispatch(run, result);
      // A goto or proc that ends the run counts as a statement too, so that a quest that
      // only jumps (`:a` then `goto a`) still meets the step limit.
      const bool ends_run = flow == Flow::Return;
      if (!ends_run) {
        if (run.may_release_copy && subst_.has_copy()) leave_statement_copy();
        if (run.keyword == KwEnd || run.keyword == KwPause) break;
      }
      // The keyboard has gone (end of the key script, a closed terminal, a step limit):
      // the program ends as soon as it can.
      if (!platform_.count_step()) {
        leave_now_ = true;
        calls_.clear_frames();
        return count;
      }
      if (ends_run) {
        if (!follow_jumps) return result;
        // What the game loop does between the runs: back from a copy, and no further
        // when the keyboard has gone.
        if (subst_.has_copy()) leave_statement_copy();
        if (platform_.closed()) return result;
        location = result;
        jumped = true;
        break;
      }
    }
    if (!jumped) return end_of_run(run);
  }
}

Executor::Flow Executor::dispatch_keyword(Run& run, uint32_t& result) {
  const LineRecord& r0 = statement_.records[0];
  const uint32_t count = locations_.count();
  switch (r0.keyword) {
    case KwPrint:
    case KwP:
    case KwPrintln:
    case KwPln:
      print_record(r0.keyword);
      break;
    case KwBtn:
      do_btn();
      break;
    case KwCls:
      console_.clear_text();
      break;
    case KwEnd:
      break;
    case KwInv:
      do_inv();
      break;
    case KwInvkill:
      do_invkill();
      break;
    case KwPerkill:
      // A location shown again changes nothing, deletions included.
      if (!store_.replaying()) store_.delete_all(DeleteScope::Variables);
      break;
    case KwProc: {
      const uint32_t target = target_location();
      if (target < count) {
        if (subst_.has_copy()) leave_statement_copy();
        calls_.push_frame(run.location, run.start.source, reader_.pos, false);
        result = target;
        return Flow::Return;
      }
      break;
    }
    case KwSave:
      do_save(run);
      break;
    case KwPause:
      do_pause(run);
      break;
    case KwPlay: {
      static const std::string skipped = "[play skipped]";
      console_.set_text_color(console_.styles().text);
      console_.print_line(skipped);
      break;
    }
    case KwInstr:
      store_.assign_string(false, record_text(1), record_text(2));
      break;
    case KwInput:
      do_input();
      break;
    case KwQuit:
      console_.clear_buttons();
      calls_.clear_frames();
      run.keyword = KwEnd;
      break;
    case KwTokens:
      do_tokens();
      break;
    case KwAnykey:
      do_anykey();
      break;
    case KwForgetProcs:
      calls_.clear_frames();
      break;
    default:
      break;
  }
  return Flow::Next;
}

uint32_t Executor::target_location() {
  CachedStatement* known = cached_statement();
  if (known != nullptr && known->target() != CachedStatement::kNoTarget) return known->target();
  const uint32_t target = locations_.find_location(rest_from(1));
  if (known != nullptr) known->keep_target(target);
  return target;
}

uint32_t Executor::resume_after_pause(const Run& run) {
  resume_pending_ = true;
  resume_ = ResumePoint{run.start.source, reader_.pos};
  keep_visit_count_ = true;
  return run.location;
}

uint32_t Executor::end_of_run(Run& run) {
  const uint32_t count = locations_.count();
  platform_.present();
  if (run.keyword == KwEnd && !calls_.is_empty()) return count;
  if (run.keyword == KwEnd && console_.button_count() == 0) return count;
  console_.show_buttons();
  const bool timed = run.keyword == KwPause;
  if (timed && console_.button_count() == 0) {
    platform_.wait_until(run.pause_deadline);
    if (platform_.closed()) {
      leave_now_ = true;
      return count;
    }
    return resume_after_pause(run);
  }
  // The menu of a location starts where the player left it the last time.
  uint8_t* last_button = nullptr;
  if (run.location < count) last_button = &last_button_[run.location];
  const MenuResult result =
      console_.run_menu(last_button ? *last_button : 0, timed, run.pause_deadline);
  if (last_button) *last_button = static_cast<uint8_t>(result.button);
  switch (result.kind) {
    case MenuResult::Kind::TimeOut:
      return resume_after_pause(run);
    case MenuResult::Kind::Choose:
      new_entry_ = true;
      if (const Variable* v = store_.specials().last_btn_caption) store_.set_text(*v, result.caption);
      return result.target;
    case MenuResult::Kind::UseItem: {
      const uint32_t action = console_.use_menu();
      if (action >= count) {
        store_.start_replay();
        return run.location;
      }
      item_return_mark_.set = true;
      item_return_mark_.location = run.location;
      item_return_mark_.point = run.start;
      calls_.push_frame(run.location, run.start.source, run.start.offset, false);
      return action;
    }
    case MenuResult::Kind::Inventory:
      // The location is shown again below the inventory, as a replay.
      console_.show_inventory();
      store_.start_replay();
      return run.location;
    case MenuResult::Kind::LeaveNow:
      leave_now_ = true;
      return count;
    case MenuResult::Kind::EndGame:
      return count;
  }
  return count;
}

}  // namespace zok
