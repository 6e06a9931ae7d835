#include "driver/driver.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "check/quest_checker.hpp"
#include "check/quest_map.hpp"
#include "driver/command_line.hpp"
#include "driver/explorer.hpp"
#include "driver/game_loop.hpp"
#include "driver/help_text.hpp"
#include "lexicon/fold.hpp"
#include "options/run_options.hpp"
#include "platform/cp866.hpp"
#include "platform/external_program.hpp"
#include "platform/interactive_platform.hpp"
#include "platform/memory_hint.hpp"
#include "platform/platform.hpp"
#include "platform/scripted_platform.hpp"
#include "platform/stop_signal.hpp"
#include "source/pack.hpp"
#include "source/qs2_key.hpp"

namespace zok {

namespace {

int usage_error(const std::string& message) {
  std::fprintf(stderr, "zok_dos: %s\n", message.c_str());
  return 2;
}

// Opens the key script: the file, or standard input for "-". It is read as the keys
// are wanted. nullptr with "FILE: message" in *error when it cannot be opened (a
// folder cannot).
std::unique_ptr<std::istream> open_key_script(const std::string& path, std::string* error) {
  if (path == "-") return std::make_unique<std::istream>(std::cin.rdbuf());
  struct stat st {};
  int err = 0;
  if (::stat(path.c_str(), &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else if (::access(path.c_str(), R_OK) != 0) {
    err = errno;
  }
  if (err == 0) {
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (file->is_open()) return file;
    err = errno != 0 ? errno : EIO;
  }
  *error = path + ": " + std::strerror(err);
  return nullptr;
}

// The folder of --svg=DIR or of --explore's key scripts: made (with the folders above
// it) when it does not exist.
// false with "DIR: message" in *error when there is none and it cannot be made.
bool make_folder(const std::string& path, std::string* error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return true;
  std::filesystem::create_directories(path, ec);
  if (!ec && std::filesystem::is_directory(path, ec)) return true;
  *error = path + ": " + (ec ? ec.message() : std::string(std::strerror(ENOTDIR)));
  return false;
}

// The platform of one run, and what ends it.
struct Run {
  std::unique_ptr<FileSystem> files;  // before the platform: it writes pictures through it
  std::unique_ptr<std::istream> script;  // the key script, in scripted play
  std::unique_ptr<Platform> platform;
  ScriptedPlatform* scripted = nullptr;  // the platform, in scripted play
};

// Ends the run on its platform: completes the transcript and writes the pending
// error of the key script or step limit, or gives the terminal back. Returns the exit
// status: the one the platform imposes (2 or 3), 128 and the signal's number when
// Ctrl-C, SIGTERM or SIGHUP ended terminal play (130, 143, 129, as shells expect),
// otherwise `status`.
int finish(Run& run, int status) {
  if (run.scripted) {
    if (auto imposed = run.scripted->finish()) status = *imposed;
  }
  run.platform.reset();
  if (int signal = stop_signal()) status = 128 + signal;
  return status;
}

// The allocation failure: its report on the error output, the normal cursor, the run
// ended, exit status 1.
int out_of_memory(Run& run) {
  std::string message = "\n\n: " + std::string(std::strerror(ENOMEM));
  if (run.platform) {
    run.platform->report(message);
    run.platform->screen().set_cursor_shape(CursorShape::Underline);
    finish(run, 1);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  return 1;
}

// The key of qs2 containers: ZOK_QS2_KEY when it holds a valid key, otherwise the
// program's own; a malformed value is reported and the default used.
std::string key_material(const Environment& environment) {
  std::string complaint;
  std::string key =
      choose_key_material(environment.get("ZOK_QS2_KEY"), help_key_material(), &complaint);
  if (!complaint.empty()) std::fprintf(stderr, "zok_dos: %s\n", complaint.c_str());
  return key;
}

// --pack=FORM:FILE: writes the quest file to FILE in the form named; 0, or 1 with
// the failure on the error output. The DOS options before the quest say how it is read
// (which files it includes, which FILE may not be); a strange one is passed over, as
// packing always did.
int pack(const std::vector<std::string>& dos_arguments, const LongOptions& long_options,
         FileSystem& files) {
  RunOptions options;
  for (size_t i = 0; i + 1 < dos_arguments.size(); ++i) {
    parse_option_argument(dos_arguments[i], options);
  }
  std::unique_ptr<Environment> environment = make_real_environment();
  read_environment(*environment, options);
  std::string error;
  std::string warning;
  int status = pack_quest(dos_arguments.back(), *long_options.pack_form, long_options.pack_path,
                          files, key_material(*environment), &error, &warning, options.source);
  if (!warning.empty()) std::fprintf(stderr, "zok_dos: %s\n", warning.c_str());
  if (status != 0) std::fprintf(stderr, "zok_dos: %s\n", error.c_str());
  return status;
}

// What --check, --map and --explore start from: the DOS options before the quest
// named last, its file names derived, and the environment read into them.
struct QuestArguments {
  RunOptions options;
  std::unique_ptr<Environment> environment;
};

// The quest's arguments; nullopt, with the usage error written, for a strange option.
std::optional<QuestArguments> quest_arguments(const std::vector<std::string>& dos_arguments) {
  QuestArguments a;
  for (size_t i = 0; i + 1 < dos_arguments.size(); ++i) {
    if (parse_option_argument(dos_arguments[i], a.options)) {
      usage_error("strange option " + dos_arguments[i]);
      return std::nullopt;
    }
  }
  a.options.paths.quest_path = dos_arguments.back();
  derive_paths(a.options);
  a.environment = make_real_environment();
  read_environment(*a.environment, a.options);
  return a;
}

// ZOK_CHECK_THREADS: how many threads --check reads a quest on, a number from 1 to
// 64; 0 (the default, and for any other value) for as many as suit the system where
// the quest is long enough to be worth it.
unsigned check_threads(const Environment& environment) {
  const std::optional<std::string> value = environment.get("ZOK_CHECK_THREADS");
  if (!value || value->empty() || value->size() > 2) return 0;
  unsigned n = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n <= 64 ? n : 0;
}

// --check: reads the quest named last with the DOS options before it and the
// environment, and writes each finding on standard output (UTF-8); what keeps the quest
// from being read goes to the error output. 0 without errors, 1 with one, 2 for a
// strange option.
int check(const std::vector<std::string>& dos_arguments, FileSystem& files) {
  const std::optional<QuestArguments> a = quest_arguments(dos_arguments);
  if (!a) return 2;
  // The check allocates much and frees little before it ends.
  prepare_for_many_allocations(size_t{256} << 20);
  const CheckReport report = check_quest(dos_arguments.back(), a->options.source, files,
                                         key_material(*a->environment),
                                         check_threads(*a->environment));
  for (const std::string& line : report.problems) std::fprintf(stderr, "%s\n", line.c_str());
  std::string out;
  for (const Finding& finding : report.findings) {
    out += format_finding(finding);
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  return report.has_errors() ? 1 : 0;
}

// --map=FILE: reads the quest named last as --check does and writes its graph to
// FILE: as DOT, or for a .svg name as the picture Graphviz's dot lays out (given the
// DOT on its standard input, no shell, no quest text among its arguments). 0 when it
// is written; 1 when the quest cannot be read, dot is missing or fails, or FILE
// cannot be written; 2 for a strange option.
int draw_map(const std::vector<std::string>& dos_arguments, const std::string& map_path,
             FileSystem& files) {
  const std::optional<QuestArguments> a = quest_arguments(dos_arguments);
  if (!a) return 2;
  const QuestMap map = read_quest_map(dos_arguments.back(), a->options.source, files,
                                      key_material(*a->environment));
  for (const std::string& line : map.problems) std::fprintf(stderr, "%s\n", line.c_str());
  if (!map.loaded) return 1;
  std::string bytes = map_to_dot(map);
  // The option took only names that end in .svg or .dot, in any case.
  if (compare_nocase(std::string_view(map_path).substr(map_path.size() - 4), ".svg") == 0) {
    std::string picture;
    std::string error;
    const ExternalStatus status = run_filter({"dot", "-Tsvg"}, bytes, &picture, &error);
    if (status == ExternalStatus::NotFound) {
      std::fprintf(stderr,
                   "zok_dos: --map: Graphviz's dot is needed for an .svg map and is not installed "
                   "(Debian: apt-get install graphviz); a .dot map needs no dot\n");
      return 1;
    }
    if (status != ExternalStatus::Ok) {
      std::fprintf(stderr, "zok_dos: --map: %s\n", error.c_str());
      return 1;
    }
    bytes = std::move(picture);
  }
  FileResult result;
  if (!files.replace_file(map_path, bytes, &result)) {
    std::fprintf(stderr, "zok_dos: %s: %s\n", escape_controls(map_path).c_str(), result.message.c_str());
    return 1;
  }
  return 0;
}

// An error line as play shows it ("Ошибка : TEXT", "Ошибка в выражении: TEXT") without
// its first word, which the report already says: as --check writes the same error.
std::string without_error_word(const std::string& line) {
  static constexpr std::string_view kWord = "Ошибка";
  if (!line.starts_with(kWord)) return line;
  std::string_view rest = std::string_view(line).substr(kWord.size());
  if (rest.starts_with(" : ")) rest.remove_prefix(3);
  else if (rest.starts_with(' ')) rest.remove_prefix(1);
  return std::string(rest);
}

// --explore: plays the quest named last (with the DOS options before it and the
// environment) every way through, within the bounds the options set; writes the
// report on standard output, a key script for each problem into explore/NNN.keys
// and the progress line on a terminal's error output. 0 when nothing was found, 1
// when a problem was (or a location was never reached in a complete exploration, or
// the quest cannot be read), 2 for a strange option or an answers file that cannot be
// read.
int explore(const std::vector<std::string>& dos_arguments, const LongOptions& long_options,
            FileSystem& files) {
  std::optional<QuestArguments> a = quest_arguments(dos_arguments);
  if (!a) return 2;
  const RunOptions& options = a->options;
  const Environment& environment = *a->environment;
  ExploreOptions explore;
  explore.seed = long_options.seed.value_or(1);
  explore.seeds = long_options.explore_seeds.value_or(1);
  if (long_options.explore_states) explore.max_states = *long_options.explore_states;
  if (long_options.explore_depth) explore.max_depth = *long_options.explore_depth;
  if (long_options.explore_time) explore.seconds = *long_options.explore_time;
  if (long_options.step_limit) explore.step_limit = *long_options.step_limit;
  for (const std::string& name : long_options.explore_ignore) explore.ignore.push_back(utf8_to_cp866(name));
  explore.ignore_found = !long_options.explore_keep_all;
  explore.progress = ::isatty(2) != 0;
  if (long_options.answers_path) {
    FileResult result;
    const std::optional<std::string> text =
        files.read_file(*long_options.answers_path, &result, 1 << 20);
    if (!text) return usage_error(escape_controls(*long_options.answers_path) + ": " + result.message);
    size_t start = 0;
    while (start < text->size()) {
      size_t end = text->find('\n', start);
      if (end == std::string::npos) end = text->size();
      std::string answer = text->substr(start, end - start);
      if (!answer.empty() && answer.back() == '\r') answer.pop_back();
      if (!answer.empty()) explore.answers.push_back(std::move(answer));
      start = end + 1;
    }
  }
  const ExploreResult result =
      explore_quest(files, options, explore, key_material(environment), std::cerr);
  for (const std::string& line : result.reports) std::fprintf(stderr, "%s\n", line.c_str());
  if (!result.loaded) return 1;

  std::string error;
  // Without its folder the key scripts are not written; the report still is.
  const bool have_folder = result.problems.empty() || make_folder(explore.out_dir, &error);
  if (!have_folder) std::fprintf(stderr, "zok_dos: %s\n", error.c_str());
  bool failed = !result.problems.empty();
  int number = 0;
  static constexpr const char* kKind[] = {"тупик", "ошибка", "предел шагов"};
  for (const ExploreProblem& p : result.problems) {
    char name[32];
    std::snprintf(name, sizeof name, "%03d.keys", ++number);
    const std::string path = explore.out_dir + "/" + name;
    FileResult written;
    if (have_folder && !files.replace_file(path, key_script(p.seed, p.keys), &written)) {
      std::fprintf(stderr, "zok_dos: %s: %s\n", path.c_str(), written.message.c_str());
      failed = true;
    }
    std::printf("%s: %s: %s (--seed=%u, клавиш: %zu%s%s)\n", path.c_str(), kKind[static_cast<int>(p.kind)],
                without_error_word(p.text).c_str(), p.seed, p.keys.size(), p.place.empty() ? "" : ", ",
                p.place.c_str());
  }
  size_t unreached = 0;
  for (const ExploreResult::Place& place : result.locations) {
    if (place.reached) continue;
    ++unreached;
    std::printf("%s:%u: локация «%s» не достигнута\n", place.file.c_str(), place.line,
                place.label.c_str());
  }
  for (const ExploreResult::Line& line : result.lines_never_run) {
    std::printf("%s:%u: строка не выполнена ни разу\n", line.file.c_str(), line.line);
  }
  if (!result.complete) {
    std::printf("строки, не выполненные ни разу, не перечислены: исследование не закончено\n");
  }
  if (!result.ignored_found.empty() || result.ignored_played > 0) {
    std::string names;
    for (const std::string& name : result.ignored_found) names += (names.empty() ? "" : ", ") + name;
    if (result.ignored_played > 0) {
      names += (names.empty() ? "" : "; ") + std::string("переменных игрока (счётчики посещений, ") +
               "current_loc, ...), которые квест не читает: " + std::to_string(result.ignored_played);
    }
    std::printf("вне состояния (ни на что не влияют): %s\n", names.c_str());
  }
  for (const ExploreEnding& e : result.endings) {
    std::printf("конец игры: %s (--seed=%u, клавиш: %zu%s%s)\n", e.text.c_str(), e.seed, e.keys.size(),
                e.place.empty() ? "" : ", ", e.place.c_str());
  }
  if (result.complete && (unreached > 0 || !result.lines_never_run.empty())) failed = true;
  char lines[96];
  std::snprintf(lines, sizeof lines, "%llu of %llu run%s",
                static_cast<unsigned long long>(result.lines_run),
                static_cast<unsigned long long>(result.lines),
                result.complete ? "" : " (incomplete)");
  std::printf("\n  states    %llu\n  games     %llu\n  depth     %u\n  time      %.1f s\n"
              "  rate      %.0f states/s\n  bound     %s\n  reached   %zu of %zu locations\n"
              "  lines     %s\n  endings   %zu\n  problems  %zu\n",
              static_cast<unsigned long long>(result.states),
              static_cast<unsigned long long>(result.runs), result.depth, result.seconds,
              result.seconds > 0 ? static_cast<double>(result.states) / result.seconds : 0.0,
              result.complete ? "none: every state was played" : result.bound.c_str(),
              result.locations.size() - unreached, result.locations.size(), lines, result.endings.size(),
              result.problems.size());
  std::fflush(stdout);
  return failed ? 1 : 0;
}

// Start-up with the long options taken out, then the game loop.
int start_up(Run& run, int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string error;
  std::optional<CommandLine> line = split_command_line(arguments, &error);
  if (!line) return usage_error(error);
  const LongOptions& long_options = line->long_options;
  const std::vector<std::string>& dos_arguments = line->dos_arguments;

  run.files = make_real_file_system();
  FileSystem& files = *run.files;
  std::unique_ptr<std::istream> script;
  if (long_options.keys_path) {
    script = open_key_script(*long_options.keys_path, &error);
    if (!script) return usage_error(error);
  }
  if (long_options.help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (long_options.version) {
    std::printf("%.*s\n", static_cast<int>(kBanner.size()), kBanner.data());
    return 0;
  }
  if (long_options.pack_form) return pack(dos_arguments, long_options, files);
  if (long_options.check) return check(dos_arguments, files);
  if (long_options.map_path) return draw_map(dos_arguments, *long_options.map_path, files);
  if (long_options.explore) return explore(dos_arguments, long_options, files);

  RunOptions options;
  const uint64_t step_limit = long_options.step_limit.value_or(kDefaultStepLimit);
  uint32_t seed = long_options.seed ? *long_options.seed
                                    : static_cast<uint32_t>(std::time(nullptr));

  if (script) {
    PictureOutput pictures;
    if (long_options.svg_dir) {
      if (!make_folder(*long_options.svg_dir, &error)) return usage_error(error);
      pictures = {&files, *long_options.svg_dir};
    }
    auto scripted = std::make_unique<ScriptedPlatform>(
        *script, ScriptedOptions{long_options.snapshots, step_limit}, std::cout,
        std::cerr, std::move(pictures));
    run.script = std::move(script);
    run.scripted = scripted.get();
    run.platform = std::move(scripted);
  } else {
    std::string why;
    if (!interactive_play_possible(&why)) {
      // Without arguments the help is wanted: as text, for a pipe or a dumb terminal.
      if (dos_arguments.empty()) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
      }
      return usage_error(why);
    }
    run.platform = open_interactive_platform({long_options.record_path, seed}, &error);
    if (!run.platform) return usage_error(error);
  }
  Platform& platform = *run.platform;
  ScreenModel& screen = platform.screen();

  // The console defaults: the text colour is 7 (the screen starts in it).
  screen.set_attr(7);
  if (dos_arguments.empty()) {
    show_help_screen(screen);
    platform.present();
    return finish(run, 0);
  }
  screen.write("\r\n");
  screen.set_cursor_shape(CursorShape::Hidden);

  // Every argument before the last is an option argument; the last names the quest.
  static const std::string strange_option = utf8_to_cp866("Странный ключ: ");
  for (size_t i = 0; i + 1 < dos_arguments.size(); ++i) {
    if (parse_option_argument(dos_arguments[i], options)) {
      screen.write(strange_option + utf8_to_cp866(dos_arguments[i]) + "\r\n");
    }
  }
  options.paths.quest_path = dos_arguments.back();
  derive_paths(options);
  std::unique_ptr<Environment> environment = make_real_environment();
  read_environment(*environment, options);
  platform.present();

  int status = play_quest(platform, files, options, seed, key_material(*environment));

  screen.set_cursor_shape(CursorShape::Underline);
  return finish(run, status);
}

}  // namespace

int run_program(int argc, char** argv) {
  Run run;
  try {
    return start_up(run, argc, argv);
  } catch (const std::bad_alloc&) {
    return out_of_memory(run);
  }
}

}  // namespace zok
