#pragma once
// The engine: the one object that owns every table of a program run — the loaded
// texts, the location index, the variable store, the console, the language front
// end, the call stack, the records — and hands the parts to each other by reference.
// Its run_games is the game loop: load once, then play games until the player leaves.

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/console.hpp"
#include "options/run_options.hpp"
#include "interp/call_stack.hpp"
#include "interp/console_output.hpp"
#include "interp/executor.hpp"
#include "lang/front_end.hpp"
#include "platform/platform.hpp"
#include "records/game_log.hpp"
#include "records/saved_game.hpp"
#include "source/container.hpp"
#include "source/loader.hpp"
#include "source/location_table.hpp"
#include "source/source_table.hpp"
#include "state/variable_store.hpp"

namespace zok {

class Engine {
 public:
  // A container already prepared with the key material (`prepared`) is copied in place
  // of preparing one.
  Engine(Platform& platform, FileSystem& files, const RunOptions& options, uint32_t seed,
         std::string_view key_material, const Container* prepared = nullptr);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Plays games until the player leaves; returns the exit status (0, or 1 when the
  // quest cannot be loaded).
  int run_games();

  // The quest loader, so that a test harness can load with smaller limits
  // (QuestLoader::set_limits) before run_games.
  QuestLoader& loader() { return loader_; }
  // The variables as the last game left them (for tests: a game that ends because the
  // keyboard has gone keeps them).
  const VariableStore& store() const { return store_; }
  // The pending returns and the location index (for the explorer's states).
  const CallStack& calls() const { return calls_; }
  const LocationTable& locations() const { return locations_; }
  // The quest as loaded before, with what its load found out, taken in place of
  // loading it again (the explorer plays one quest many times): only for a load that
  // showed nothing on the screen. `text` must outlive the engine.
  void use_loaded_quest(const SourceBuffer& text, const QuestFacts& facts) {
    preloaded_ = &text;
    preloaded_facts_ = facts;
  }
  // The statements run are told to `observer` (the explorer's lines run).
  // The error lines shown are told to it too.
  void set_statement_observer(StatementObserver* observer) {
    executor_.set_statement_observer(observer);
    output_.set_observer(observer);
  }

 private:
  bool start_game(bool first);
  // Loads and runs the saved-game script: the location where the game resumes, shown
  // again as a replay; nullopt when the script cannot be loaded or names no location
  // (the game then starts at location 0, with what the script set).
  std::optional<uint32_t> restore_saved_game();
  void show_notice(std::string_view cp866);

  Platform& platform_;
  const RunOptions& options_;
  QuestFacts quest_;           // what loading the quest found out
  bool restore_next_ = false;  // the next game starts by restoring the saved game
  SourceTable sources_;
  LocationTable locations_;
  VariableStore store_;
  Console console_;
  ConsoleOutput output_;  // the front end's output, on the console
  FrontEnd front_end_;
  CallStack calls_;
  Container container_;
  QuestLoader loader_;
  GameLog log_;
  GameSaver saver_;
  Executor executor_;
  uint32_t saved_common_index_ = 0;
  const SourceBuffer* preloaded_ = nullptr;
  QuestFacts preloaded_facts_;
};

}  // namespace zok
