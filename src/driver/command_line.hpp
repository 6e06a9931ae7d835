#pragma once
// The command line: the program's own long options (taken out first, wherever they
// stand), the DOS option arguments with their letters, the saved-game and log file
// names derived from the quest file's name, and the two environment variables.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "options/run_options.hpp"
#include "platform/platform.hpp"

namespace zok {

// The statements scripted play lets run between two key reads unless --step-limit
// says otherwise.
inline constexpr uint64_t kDefaultStepLimit = 100000000;

// The program's own long options as given.
struct LongOptions {
  std::optional<std::string> keys_path;    // --keys=FILE: scripted play ("-": standard input)
  bool snapshots = false;                  // --snapshots
  std::optional<std::string> svg_dir;      // --svg=DIR: pictures of the screen
  std::optional<uint32_t> seed;            // --seed=N
  std::optional<std::string> record_path;  // --record=FILE
  std::optional<uint64_t> step_limit;      // --step-limit=N (default kDefaultStepLimit)
  std::optional<std::string> pack_form;    // --pack=FORM:FILE: "qs1" or "qs2"
  std::string pack_path;                   //   and FILE
  bool check = false;                      // --check: report the quest's problems
  std::optional<std::string> map_path;     // --map=FILE: the quest as a graph (.svg or .dot)
  bool explore = false;                    // --explore: play every way through
  std::optional<std::string> answers_path; // --answers=FILE: what input is answered
  std::optional<uint64_t> explore_states;  // --explore-states=N
  std::optional<uint32_t> explore_depth;   // --explore-depth=N
  std::optional<uint32_t> explore_time;    // --explore-time=SECONDS
  std::optional<uint32_t> explore_seeds;   // --explore-seeds=N
  std::vector<std::string> explore_ignore; // --explore-ignore=NAME,...: UTF-8
  bool explore_keep_all = false;           // --explore-keep-all: nothing left out unasked
  bool help = false;                       // --help
  bool version = false;                    // --version
};

// One long option: its name, the form of its value (empty when it takes none), its
// lines in the usage text of --help (LF between them), and what it sets: the setter
// returns what is wrong with the value, or "" when it took it.
struct LongOption {
  std::string_view name;
  std::string_view value;
  std::string_view help;
  std::string (*set)(std::string_view value, LongOptions& options);
};

// Every long option, in the order the usage text lists them.
std::span<const LongOption> long_option_table();

struct CommandLine {
  LongOptions long_options;
  // The arguments left, in order: the DOS option arguments, then the quest file.
  std::vector<std::string> dos_arguments;
};

// Takes every argument that begins with "--" out of `arguments` (the program name
// not included) as a long option; a later one of the same name wins. Returns nullopt
// with the usage error in *error (one line, without the "zok_dos: " before it) for an
// unknown long option, a malformed or missing value, --snapshots, --svg or
// --step-limit without --keys, --record with --keys, --pack or --check without a
// quest file, and --check with --keys, --record or --pack (it plays nothing); --map
// likewise, and with --check.
std::optional<CommandLine> split_command_line(const std::vector<std::string>& arguments,
                                              std::string* error);

// One DOS option argument: a sign ("-" or "/") and option letters, folded to lower
// case (a, c, d, l, r, nocp). Sets the options its letters name, the recognised ones
// even when others are not. Returns true when the argument is strange (no sign, or
// a letter that is not an option) and must be reported; a bare sign is not strange.
bool parse_option_argument(std::string_view text, RunOptions& options);

// Fills save_path (the quest path with its extension replaced by ".qsv") and, with
// write_log, log_path (extension replaced by a dot and three blanks) and
// log_number_field (the first of those blanks). The extension starts at the last dot
// after the path's first character and after its last backslash or slash; without
// one, at the end of the path.
void derive_paths(RunOptions& options);

// ZOK_CODING equal to "dos" in any case makes quest files CP866; "utf8" (or "utf-8")
// makes them UTF-8 unless option a has made them CP866. ZOK_DELAY, when set, is
// read as a decimal number (leading blanks, sign, fraction, exponent; reading stops
// at the first character that does not fit; no number gives 0), its fraction dropped
// and the result wrapped to an unsigned 32-bit number, into delay_default.
void read_environment(const Environment& environment, RunOptions& options);

// The value ZOK_DELAY gives delay_default (see read_environment).
uint32_t delay_from_text(std::string_view text);

}  // namespace zok
