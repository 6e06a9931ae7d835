#include "driver/engine.hpp"

#include "driver/game_loop.hpp"
#include "platform/cp866.hpp"

namespace zok {

Engine::Engine(Platform& platform, FileSystem& files, const RunOptions& options, uint32_t seed,
               std::string_view key_material)
    : platform_(platform),
      options_(options),
      restore_next_(options.play.restore_at_start),
      store_(locations_),
      console_(platform, store_),
      output_(console_),
      front_end_(output_, store_, platform, seed),
      loader_(options.source, files, platform, container_, sources_),
      log_(options.play.write_log, options.paths, files, platform),
      saver_(options.paths.save_path, quest_, files, platform, container_),
      executor_(ExecutorParts{platform, sources_, locations_, store_, console_, front_end_, calls_,
                              saver_}) {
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
    if (log_.enabled()) {
      console_.set_logging(false);
      log_.close_game_log();
    }
    AfterGame answer = AfterGame::Leave;
    if (!executor_.left_at_once() && !platform_.closed()) {
      store_.delete_all(DeleteScope::Everything);
      calls_.clear_frames();
      executor_.end_game();
      answer = console_.ask_after_game();
    }
    if (answer == AfterGame::Leave) {
      console_.set_cursor_shape(CursorShape::Underline);
      platform_.present();
      return 0;
    }
    restore_next_ = answer == AfterGame::Restore;
  }
}

bool Engine::start_game(bool first) {
  console_.reset_styles();
  executor_.begin_game();
  store_.stop_replay();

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
  const bool resumes_saved_location =
      restore_next_ && restore_saved_game(next) && store_.replaying();

  show_notice("\r");
  platform_.screen().clear_to_eol();
  console_.reset_page();
  console_.set_logging(log_.enabled());
  executor_.play(next, resumes_saved_location);
  return true;
}

bool Engine::restore_saved_game(uint32_t& next) {
  show_notice("\r[loading " + utf8_to_cp866(options_.paths.save_path) + "] ");
  platform_.screen().clear_to_eol();
  platform_.present();
  if (loader_.load_save_script(options_.paths.save_path, quest_) != 0) return false;
  // The script empties the items with `invkill`, which keeps `inv`, and then adds
  // the saved count of `inv`: start it from 0 so that the count comes back exact.
  store_.specials().inv->value = 0;
  const uint32_t location = executor_.run_save_script();
  if (location < locations_.count()) {
    next = location;
    store_.start_replay();
  } else {
    next = 0;
  }
  sources_.restore_buffer.reset();
  return true;
}

int play_quest(Platform& platform, FileSystem& files, const RunOptions& options, uint32_t seed,
               std::string_view key_material) {
  Engine engine(platform, files, options, seed, key_material);
  return engine.run_games();
}

}  // namespace zok
