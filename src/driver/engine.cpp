#include "driver/engine.hpp"

#include "driver/game_loop.hpp"
#include "platform/cp866.hpp"
#include "platform/keys.hpp"

namespace zok {

Engine::Engine(Platform& platform, FileSystem& files, const RunOptions& options, uint32_t seed,
               std::string_view key_material)
    : platform_(platform),
      options_(options),
      restore_next_(options.play.restore_at_start),
      store_(locations_),
      console_(platform, store_),
      analyser_(console_, store_, platform),
      evaluator_(analyser_, store_, platform, seed),
      substituter_(analyser_, evaluator_, store_, console_),
      loader_(options.source, files, platform, container_, sources_),
      log_(options.play.write_log, options.paths, files, platform),
      executor_(ExecutorParts{platform, files, options.paths, quest_, sources_, locations_, store_,
                              console_, analyser_, evaluator_, substituter_, calls_,
                              container_}) {
  store_.set_style_hook(&console_);
  console_.set_log(&log_);
  container_.prepare(key_material);
  console_.set_trace(options.play.trace);
}

void Engine::show_notice(std::string_view cp866) {
  console_.write_direct(cp866, console_.current_attr());
}

int Engine::run_games() {
  bool first = true;
  for (;;) {
    if (!start_game(first)) {
      console_.set_cursor_shape(CursorShape::Underline);
      return 1;
    }
    first = false;

    // The end of a game.
    ExecutorState& st = executor_.state;
    if (log_.enabled()) {
      console_.log_active = false;
      log_.close_game_log();
    }
    uint8_t choice = 0;
    if (st.after_game_choice == 3 || platform_.closed()) {
      st.after_game_choice = 0;
    } else {
      store_.delete_all(DeleteScope::Everything);
      calls_.clear_frames();
      if (substituter_.subst_active) substituter_.release();
      choice = ask_after_game();
    }
    if (choice == 0) {
      console_.set_cursor_shape(CursorShape::Underline);
      platform_.present();
      return 0;
    }
    st.after_game_choice = choice;
    restore_next_ = choice == 2;
  }
}

bool Engine::start_game(bool first) {
  ExecutorState& st = executor_.state;
  console_.reset_styles();
  st.count_visits = false;
  store_.replay_counter = 0;

  if (first) {
    show_notice("[loading " + utf8_to_cp866(options_.paths.quest_path) + "] ");
    platform_.present();
    if (loader_.load_quest(options_.paths.quest_path, &quest_) != 0) return false;
    // The authors' keys and the trace are not for quests read from a container.
    console_.set_authors_keys(!quest_.container);
    if (quest_.container) console_.set_trace(false);
    show_notice("\r[detecting locations]");
    platform_.screen().clear_to_eol();
    saved_common_index_ = locations_.build(sources_);
    store_.create_visit_counters(options_.play.count_prefix);
    const Styles& s = console_.styles();
    store_.create_specials(options_.play.delay_default, s.text, s.button, s.cursor);
  }

  // The special variables' start-of-game values.
  const SpecialVariables& sv = store_.specials();
  const Styles& s = console_.styles();
  store_.set_text(*sv.last_btn_caption, "");
  store_.assign_number(2, false, "fp_prec", AssignMode::Set);
  store_.set_text(*sv.tokens_delim, " ,!.?\"");
  sv.zok_delay->value = options_.play.delay_default;
  store_.set_common_location(saved_common_index_);
  sv.inv->value = 1;
  sv.text_color->value = s.text;
  sv.button_color->value = s.button;
  sv.cursor_color->value = s.cursor;
  sv.fill_eol->value = 1;

  uint32_t next = 0;
  st.resume_source = 0;
  st.resume_offset = 1;
  st.resume_pending = true;
  if (log_.enabled()) log_.open_game_log(quest_.charset);
  // The location texts start at the first location's label before a saved game is
  // restored, so that a script without lines for them leaves no text of an earlier game
  // in them, and one with lines for them gets its own texts back.
  if (locations_.count() > 0) {
    store_.set_text(*sv.current_loc, locations_.name(0));
    store_.set_text(*sv.previous_loc, locations_.name(0));
  }
  // A game restored at its saved location shows that location again as a replay; its
  // visit counter already holds the visit during which the game was saved.
  bool resumes_saved_location =
      restore_next_ && restore_saved_game(next) && store_.replay_counter != 0;

  show_notice("\r");
  platform_.screen().clear_to_eol();
  const SourceBuffer& quest = sources_.entries[0];
  analyser_.set_text(quest.data(), quest.length());
  analyser_.cur_pos = st.resume_pending || next >= locations_.count()
                          ? 1
                          : locations_.at(next).start;
  analyser_.check_statement_end();
  st.count_visits = true;
  st.keep_visit_count = resumes_saved_location;
  console_.line_count = 0;
  console_.seen_mark = 0;
  console_.log_active = log_.enabled();
  st.item_return_mark.set = false;
  run_game(next);
  return true;
}

bool Engine::restore_saved_game(uint32_t& next) {
  ExecutorState& st = executor_.state;
  show_notice("\r[loading " + utf8_to_cp866(options_.paths.save_path) + "] ");
  platform_.screen().clear_to_eol();
  platform_.present();
  if (loader_.load_save_script(options_.paths.save_path, quest_) != 0) return false;
  // The script empties the items with `invkill`, which keeps `inv`, and then adds
  // the saved count of `inv`: start it from 0 so that the count comes back exact.
  store_.specials().inv->value = 0;
  const SourceBuffer& script = *sources_.restore_buffer;
  analyser_.set_text(script.data(), script.length());
  st.resume_source = 11;
  st.resume_offset = 1;
  st.resume_pending = true;
  uint32_t loc = executor_.run_location(0);
  if (substituter_.subst_active) executor_.leave_statement_copy();
  // Nothing of the script's own runs may outlive its text.
  calls_.clear_frames();
  console_.clear_buttons();
  st.resume_pending = false;
  if (loc < locations_.count()) {
    next = loc;
    store_.replay_counter = 2;
  } else {
    st.resume_source = 0;
    next = 0;
  }
  const SourceBuffer& quest = sources_.entries[0];
  analyser_.set_text(quest.data(), quest.length());
  sources_.restore_buffer.reset();
  return true;
}

void Engine::run_game(uint32_t next) {
  ExecutorState& st = executor_.state;
  const uint32_t count = locations_.count();
  do {
    if (store_.common_location() < count && st.new_entry && !st.resume_pending && next < count) {
      const Location& loc = locations_.at(next);
      calls_.push_frame(next, loc.slot, loc.start, true);
      next = store_.common_location();
      st.new_entry = false;
    }
    next = executor_.run_location(next);
    if (substituter_.subst_active) executor_.leave_statement_copy();
    if (platform_.closed()) {
      st.after_game_choice = 3;
      break;
    }
    if (next >= count && !calls_.is_empty()) {
      CallFrame f = *calls_.pop_frame();
      st.resume_pending = true;
      next = f.location;
      st.resume_source = f.slot;
      st.resume_offset = f.offset;
      st.new_entry = f.new_entry;
      auto& mark = st.item_return_mark;
      if (mark.set && mark.location == f.location && mark.slot == f.slot &&
          mark.offset == f.offset) {
        store_.replay_counter = 2;
        mark.set = false;
      }
    }
  } while (st.resume_pending || next < count);
}

uint8_t Engine::ask_after_game() {
  static const std::string question =
      utf8_to_cp866("\r\n[b - начать с начала, r - загрузить игру, любая другая клавиша - выход]");
  console_.set_text_color(7);
  console_.write_direct(question, 7);
  int y = platform_.screen().row();
  console_.paint_cells(2, 2, y, 15);
  console_.paint_cells(23, 23, y, 15);
  console_.paint_cells(43, 47, y, 15);
  uint16_t k = platform_.read_key(WaitKind::Question);
  uint8_t choice = k == key::kB ? 1 : k == key::kR ? 2 : 0;
  console_.set_text_color(7);
  console_.write_direct(choice ? "\r\n\r\n" : "\r\n", 7);
  return choice;
}

int play_quest(Platform& platform, FileSystem& files, const RunOptions& options, uint32_t seed,
               std::string_view key_material) {
  Engine engine(platform, files, options, seed, key_material);
  return engine.run_games();
}

}  // namespace zok
