#include "interp/executor.hpp"

#include <cmath>
#include <cstdlib>

#include "lexicon/fold.hpp"
#include "lexicon/lexicon.hpp"
#include "platform/keys.hpp"

namespace zok {

Executor::Executor(const ExecutorParts& p)
    : platform_(p.platform),
      files_(p.files),
      paths_(p.paths),
      quest_(p.quest),
      sources_(p.sources),
      locations_(p.locations),
      store_(p.store),
      console_(p.console),
      analyser_(p.analyser),
      evaluator_(p.evaluator),
      subst_(p.substituter),
      calls_(p.calls),
      container_(p.container) {}

double leading_number(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && is_blank(t[i])) ++i;
  const size_t length = decimal_prefix_length(t.substr(i));
  if (length == 0) return 0;
  const std::string number(t.substr(i, length));
  return std::strtod(number.c_str(), nullptr);
}

std::string_view Executor::span_text(uint32_t from, uint32_t to) const {
  if (to < from) to = from;
  if (to > analyser_.cur_len) to = analyser_.cur_len;
  if (from > to) from = to;
  return std::string_view(analyser_.cur_text + from, to - from);
}

std::string_view Executor::record_text(int index) const {
  const LineRecord& r = analyser_.records[index];
  return span_text(r.start, r.end);
}

// From a record's start to the end of the statement's last argument: labels and
// item names may contain blanks and commas.
std::string_view Executor::rest_from(int index, const Run& run) const {
  return span_text(analyser_.records[index].start, run.span.end);
}

// ---- Statement copying ----

void Executor::remember_statement() {
  saved_text_ = analyser_.cur_text;
  saved_len_ = analyser_.cur_len;
  saved_pos_ = analyser_.cur_pos;
}

void Executor::enter_statement_copy() {
  if (subst_.subst_active) {
    analyser_.set_text(subst_.copy_text(), subst_.copy_length());
    analyser_.cur_pos = 1;
    analyser_.reading_copy = true;
  } else {
    analyser_.set_text(saved_text_, saved_len_);
    analyser_.cur_pos = saved_pos_;
  }
}

void Executor::leave_statement_copy() {
  if (!subst_.subst_active) return;
  analyser_.set_text(saved_text_, saved_len_);
  analyser_.reading_copy = false;
  analyser_.cur_pos = subst_.stmt_end_pos;
  if (if_false_) {
    analyser_.cur_pos = find_else(saved_pos_, true);
    if_false_ = false;
  }
  const char* t = analyser_.cur_text;
  if (analyser_.skip_rest_of_line) {
    while (analyser_.cur_pos < analyser_.cur_len && t[analyser_.cur_pos] != '\r')
      ++analyser_.cur_pos;
    analyser_.skip_rest_of_line = false;
  }
  analyser_.check_statement_end();
  // A holding `if` whose line has ended leaves no else to look for.
  uint32_t p = analyser_.cur_pos;
  if (p < analyser_.cur_len && (t[p] == '\r' || t[p] == '\n')) analyser_.else_state = 0;
  analyser_.cur_pos = std::min(analyser_.cur_pos + analyser_.sep_len, analyser_.cur_len);
  subst_.release();
}

uint32_t Executor::find_else(uint32_t p, bool ignore_first_then) const {
  const char* t = analyser_.cur_text;
  const uint32_t n = analyser_.cur_len;
  int depth = 1;
  for (;;) {
    if (p >= n || t[p] == '\r' || t[p] == '\0') return p;
    std::string_view rest(t + p, std::min<uint32_t>(5, n - p));
    if (rest.size() == 5 && compare_nocase(rest, "then ") == 0) {
      if (ignore_first_then) {
        ignore_first_then = false;
        p += 1;
      } else {
        ++depth;
        p += 5;
      }
    } else if (rest.size() == 5 && compare_nocase(rest, "else ") == 0) {
      --depth;
      p += 5;
    } else {
      p += 1;
    }
    if (depth == 0) return p;
  }
}

// ---- The run ----

uint32_t Executor::run_location(uint32_t location) {
  const uint32_t count = locations_.count();
  Run run;
  run.location = location;
  if (state.resume_pending) {
    run.slot = state.resume_source;
    run.start_offset = state.resume_offset;
    state.resume_pending = false;
  } else if (location < count) {
    run.slot = locations_.at(location).slot;
    run.start_offset = locations_.at(location).start;
  } else {
    return count;  // no such location and nothing to resume
  }

  const SpecialVariables& sv = store_.specials();
  if (state.new_entry) {
    if (sv.previous_loc && sv.current_loc) {
      std::string current = sv.current_loc->text;
      store_.set_text(*sv.previous_loc, current);
      if (location < count) store_.set_text(*sv.current_loc, locations_.name(location));
    }
    state.new_entry = false;
  }
  if (state.keep_visit_count) {
    state.keep_visit_count = false;
  } else if (state.count_visits && location < count && location != store_.common_location()) {
    if (Variable* v = store_.visit_counter(location)) v->value += 1;
  }
  if (run.slot == 0 && sources_.count() > 0) {
    const SourceBuffer& quest = sources_.entries[0];
    analyser_.set_text(quest.data(), quest.length());
    // The quest text never changes once loaded: its statements are analysed once.
    analyser_.statement_cache.designate(quest.data(), quest.length());
  }
  analyser_.cur_pos = std::min(run.start_offset, analyser_.cur_len);
  if (store_.replay_counter != 0) --store_.replay_counter;
  console_.paged_flag = false;

  for (;;) {
    run.may_release_copy = true;
    if_false_ = false;
    if (!subst_.subst_active) {
      remember_statement();
      subst_.substitute_all();
      enter_statement_copy();
    }
    run.span = StatementSpan{analyser_.cur_pos, 0};
    analyser_.analyse_line(run.span);
    run.keyword = -1;
    uint32_t result = 0;
    Flow flow = dispatch(run, result);
    // A goto or proc that ends the run counts as a statement too, so that a quest that
    // only jumps (`:a` then `goto a`) still meets the step limit.
    const bool ends_run = flow == Flow::Return;
    if (!ends_run) {
      if (run.may_release_copy && subst_.subst_active) leave_statement_copy();
      if (run.keyword == KwEnd || run.keyword == KwPause) break;
    }
    // The keyboard has gone (end of the key script, a closed terminal, a step limit):
    // the program ends as soon as it can.
    if (!platform_.count_step() || platform_.closed()) {
      state.after_game_choice = 3;
      calls_.clear_frames();
      return count;
    }
    if (ends_run) return result;
  }
  return end_of_run(run);
}

Executor::Flow Executor::dispatch(Run& run, uint32_t& result) {
  Analyser& a = analyser_;
  if (a.record_count == 0) return Flow::Next;
  const LineRecord& r0 = a.records[0];
  if (r0.kind == RecordKind::Label) return Flow::Next;
  if (r0.kind == RecordKind::Let) {
    do_assignment();
    return Flow::Next;
  }
  if (r0.kind != RecordKind::Keyword) return Flow::Next;
  run.keyword = r0.subtype;
  const uint32_t count = locations_.count();
  switch (r0.subtype) {
    case KwPrint:
    case KwP:
    case KwPrintln:
    case KwPln:
      print_record(r0.subtype);
      break;
    case KwBtn:
      do_btn(run);
      break;
    case KwCls:
      console_.clear_text();
      break;
    case KwEnd:
      break;
    case KwInv:
      do_inv(run);
      break;
    case KwInvkill:
      do_invkill(run);
      break;
    case KwPerkill:
      // A location shown again changes nothing, deletions included.
      if (store_.replay_counter == 0) store_.delete_all(DeleteScope::Variables);
      break;
    case KwGoto: {
      uint32_t target = locations_.find_location(rest_from(1, run));
      if (target < count) {
        result = target;
        return Flow::Return;
      }
      break;
    }
    case KwIf:
      return do_if(run);
    case KwProc: {
      uint32_t target = locations_.find_location(rest_from(1, run));
      if (target < count) {
        if (subst_.subst_active) leave_statement_copy();
        calls_.push_frame(run.location, run.slot, analyser_.cur_pos, false);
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

uint32_t Executor::end_of_run(Run& run) {
  const uint32_t count = locations_.count();
  platform_.present();
  if (run.keyword == KwEnd && !calls_.is_empty()) return count;
  if (run.keyword == KwEnd && console_.buttons.count == 0) return count;
  console_.show_buttons();
  const bool timed = run.keyword == KwPause;
  auto resume_after_pause = [&]() {
    state.resume_pending = true;
    state.resume_source = run.slot;
    state.resume_offset = analyser_.cur_pos;
    state.keep_visit_count = true;
    return run.location;
  };
  if (timed && console_.buttons.count == 0) {
    platform_.wait_until(run.pause_deadline);
    if (platform_.closed()) {
      state.after_game_choice = 3;
      return count;
    }
    return resume_after_pause();
  }
  Location* loc = run.location < count ? &locations_.at(run.location) : nullptr;
  uint32_t chosen = 0;
  uint16_t key = console_.run_menu(loc ? loc->last_button : 0, timed, run.pause_deadline, chosen);
  if (loc) loc->last_button = static_cast<uint8_t>(chosen);
  switch (key) {
    case 0:
      return resume_after_pause();
    case key::kEnter: {
      const Button& b = console_.buttons.slots[chosen];
      state.new_entry = true;
      if (Variable* v = store_.specials().last_btn_caption) store_.set_text(*v, b.caption);
      return b.target;
    }
    case key::kU: {
      uint32_t action = console_.use_menu();
      if (action >= count) {
        store_.replay_counter = 2;
        return run.location;
      }
      state.item_return_mark.set = true;
      state.item_return_mark.location = run.location;
      state.item_return_mark.slot = run.slot;
      state.item_return_mark.offset = run.start_offset;
      calls_.push_frame(run.location, run.slot, run.start_offset, false);
      return action;
    }
    case key::kI:
      console_.show_inventory();
      return run.location;
    case key::kBackquote:
      state.after_game_choice = 3;
      return count;
    default:
      return count;
  }
}

}  // namespace zok
