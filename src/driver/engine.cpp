/*
 * Builds a quest engine and drives its games: the constructor wires the parts together, run_games
 * plays one game per pass, and start_game loads the quest only on the first pass. Each later game
 * resets the special variables and may restore the saved game. play_quest is the one-call entry
 * that builds an engine and runs it.
 */
#include "driver/engine.hpp"

#include "driver/game_loop.hpp"
#include "platform/cp866.hpp"

namespace zok {

// Members are built in declaration order, so each part gets references to parts declared above it;
// loader_ and saver_ hold container_ by reference, and it is only filled in the body, before any
// game is played.
Engine::Engine(Platform& platform, FileSystem& files, const RunOptions& options, uint32_t seed,
               std::string_view key_material, const Container* prepared)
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
  // These links are set after construction because console_ is declared after store_, and log_
  // after console_.
  store_.set_style_hook(&console_);
  console_.set_log(&log_);
  if (prepared != nullptr) {
    container_ = *prepared;
  } else {
    container_.prepare(key_material);
  }
  console_.set_trace(options.play.trace);
}

void Engine::show_notice(std::string_view cp866) {
  console_.write_direct(cp866, console_.current_attr());
}

int Engine::run_games() {
  bool first = true;
  for (;;) {
    // Only the first pass can fail, when the quest cannot be loaded; later passes always return
    // true.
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
    // When the game was left at once or the platform has closed, the answer stays Leave: the loop
    // ends with 0 without asking the player.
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
    // Restore makes the next game begin from the saved game; any other answer except Leave starts
    // a fresh game.
    restore_next_ = answer == AfterGame::Restore;
  }
}

bool Engine::start_game(bool first) {
  console_.reset_styles();
  executor_.begin_game();

  if (first) {
    show_notice("[loading " + utf8_to_cp866(options_.paths.quest_path) + "] ");
    platform_.present();
    if (preloaded_ != nullptr) {
      sources_.entries.assign(1, *preloaded_);
      quest_ = preloaded_facts_;
    } else if (loader_.load_quest(options_.paths.quest_path, &quest_) != 0) {
      return false;
    }
    // The authors' keys and the trace are not for quests read from a container.
    console_.set_authors_keys(!quest_.container);
    if (quest_.container) console_.set_trace(false);
    show_notice("\r[detecting locations]");
    platform_.screen().clear_to_eol();
    // The index returned here is kept and handed to every later game's start.
    saved_common_index_ = locations_.build(sources_);
    store_.create_visit_counters(options_.play.count_prefix);
    const Styles& s = console_.styles();
    store_.create_specials(options_.play.delay_default, s.text, s.button, s.cursor);
  }

  // The special variables' start-of-game values, before a saved game is restored.
  const Styles& s = console_.styles();
  // The special variables get their start-of-game values before the restore, so that a saved-game
  // script can override them.
  store_.start_game(GameStart{options_.play.delay_default, s.text, s.button, s.cursor,
                              saved_common_index_});

  if (log_.enabled()) log_.open_game_log(quest_.charset);
  // A game restored at its saved location shows that location again; its visit
  // counter already holds the visit during which the game was saved.
  uint32_t next = 0;
  bool resumes_saved_location = false;
  if (restore_next_) {
    const std::optional<uint32_t> saved = restore_saved_game();
    resumes_saved_location = saved.has_value();
    if (saved) next = *saved;
  }

  show_notice("\r");
  platform_.screen().clear_to_eol();
  console_.reset_page();
  console_.set_logging(log_.enabled());
  executor_.play(next, resumes_saved_location);
  return true;
}

std::optional<uint32_t> Engine::restore_saved_game() {
  show_notice("\r[loading " + utf8_to_cp866(options_.paths.save_path) + "] ");
  platform_.screen().clear_to_eol();
  platform_.present();
  if (loader_.load_save_script(options_.paths.save_path, quest_) != 0) return std::nullopt;
  const uint32_t location = executor_.run_save_script();
  loader_.drop_save_script();
  // A location past the table's end gives nullopt; the game then starts at 0, keeping what the
  // script set.
  if (location >= locations_.count()) return std::nullopt;
  return location;
}

int play_quest(Platform& platform, FileSystem& files, const RunOptions& options, uint32_t seed,
               std::string_view key_material) {
  Engine engine(platform, files, options, seed, key_material);
  return engine.run_games();
}

}  // namespace zok
