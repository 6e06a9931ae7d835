// zok_dos in a browser: the browser build's entry, beside src/main.cpp, the native one.
// The page calls zok_web_run with a command line, a list of arguments; the run waits
// for keys by suspending, so the page gets its exit status through a promise.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "driver/command_line.hpp"
#include "driver/driver.hpp"
#include "options/run_options.hpp"

// `arguments` is the command line after the program name: `count` NUL-terminated
// texts, each one argument as it is (a line feed in one is part of it). Returns the
// program's exit status.
extern "C" EMSCRIPTEN_KEEPALIVE int zok_web_run(int count, const char* const* arguments) {
  std::vector<std::string> words = {"zok_dos"};
  for (int i = 0; i < count; ++i) words.emplace_back(arguments[i]);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return zok::run_program(static_cast<int>(words.size()), argv.data());
}

// The names of the files that a game of the quest at `quest_path` writes, for the
// page that keeps them: the saved game, a line feed, and what every game log's name
// begins with (three digits follow it). The caller frees the text with free().
extern "C" EMSCRIPTEN_KEEPALIVE char* zok_web_game_files(const char* quest_path) {
  zok::RunOptions options;
  options.paths.quest_path = quest_path;
  options.play.write_log = true;
  zok::derive_paths(options);
  const zok::FilePaths& paths = options.paths;
  std::string names = paths.save_path + "\n" + paths.log_path.substr(0, paths.log_number_field);
  char* copy = static_cast<char*>(std::malloc(names.size() + 1));
  if (copy) std::memcpy(copy, names.c_str(), names.size() + 1);
  return copy;
}
