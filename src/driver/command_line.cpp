/*
 * Turns the program's argument list and environment variables into run options. split_command_line
 * walks the arguments once. It passes each one that begins with "--" to take_long_option, which
 * finds the matching entry of kLongOptionTable and calls its setter on a LongOptions, and it keeps
 * every other argument, in order, as a DOS argument. Only after the walk does it check which long
 * options may be combined. parse_option_argument reads the letters of one DOS argument,
 * derive_paths builds the save and log names from the quest path, and read_environment applies
 * ZOK_CODING and ZOK_DELAY. long_option_table exposes the same table, so its order is the order of
 * the usage text.
 */
#include "driver/command_line.hpp"

#include <charconv>
#include <cmath>

#include "lexicon/decimal.hpp"
#include "lexicon/fold.hpp"
#include "lexicon/lexicon.hpp"

namespace zok {

namespace {

// A whole number of decimal digits only, no larger than `max`.
std::optional<uint64_t> parse_whole(std::string_view text, uint64_t max) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  // from_chars takes no sign and no leading blanks, so "+5", "-1" and " 1" fail here, and a number
  // too large for 64 bits fails with result_out_of_range.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used, so "1x" is rejected. The max bound narrows the range:
  // "4294967296" fits in 64 bits but fails a seed's bound of UINT32_MAX.
  if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

// A whole number that is the value of an option; the complaint when it is not one.
std::string take_whole(std::string_view value, uint64_t max, std::string_view complaint,
                       uint64_t& out) {
  const std::optional<uint64_t> n = parse_whole(value, max);
  // On failure `out` is left untouched, so the setter leaves its option unset.
  if (!n) return std::string(complaint);
  out = *n;
  return {};
}

// The long options, in the order --help lists them. Each setter takes the value
// (empty for an option without one) and returns what is wrong with it, or "".
const LongOption kLongOptionTable[] = {
    {"keys", "FILE",
     "scripted play: keys from the key script FILE (- for standard\n"
     "input), the screen's text as a transcript on standard output",
     [](std::string_view v, LongOptions& o) {
       // The value is never empty here, because take_long_option rejects an empty value for an
       // option that needs one; "-" is stored as it stands.
       o.keys_path = std::string(v);
       return std::string();
     }},
    {"snapshots", "", "with --keys: the whole screen at every key read instead",
     [](std::string_view, LongOptions& o) {
       o.snapshots = true;
       return std::string();
     }},
    {"svg", "DIR",
     "with --keys: also the screen at every key read, and the\n"
     "final screen, as SVG pictures DIR/0001.svg, ... in colour",
     [](std::string_view v, LongOptions& o) {
       o.svg_dir = std::string(v);
       return std::string();
     }},
    {"seed", "N", "seed the random numbers with N instead of the clock",
     [](std::string_view v, LongOptions& o) {
       uint64_t n = 0;
       // The bound UINT32_MAX makes the narrowing cast below lossless.
       std::string complaint = take_whole(v, UINT32_MAX, "not a whole number from 0 to 4294967295", n);
       if (complaint.empty()) o.seed = static_cast<uint32_t>(n);
       return complaint;
     }},
    {"record", "FILE",
     "terminal play: also write the keys given to FILE as a key\n"
     "script, to replay the game with --keys=FILE --seed=N",
     [](std::string_view v, LongOptions& o) {
       o.record_path = std::string(v);
       return std::string();
     }},
    {"step-limit", "N",
     "scripted play: at most N statements between two key reads\n"
     "(default 100000000, 0 for no limit)",
     [](std::string_view v, LongOptions& o) {
       uint64_t n = 0;
       // Any 64-bit value passes; 0 is stored as an engaged 0, not as unset.
       std::string complaint = take_whole(v, UINT64_MAX, "not a whole number", n);
       if (complaint.empty()) o.step_limit = n;
       return complaint;
     }},
    {"pack", "FORM:FILE",
     "instead of playing, write the quest file to FILE in the form\n"
     "qs2 (encrypted container) or qs1 (scrambled)",
     [](std::string_view v, LongOptions& o) {
       // Only the first colon splits, so FILE may contain colons itself: "qs2:C:\out" gives form
       // "qs2" and path "C:\out".
       const size_t colon = v.find(':');
       // A missing colon or an empty FILE is malformed. An empty form such as ":x" passes this
       // test and fails the form test below.
       if (colon == std::string_view::npos || colon + 1 == v.size())
         return std::string("write --pack=FORM:FILE");
       const std::string_view form = v.substr(0, colon);
       if (form != "qs1" && form != "qs2") return std::string("the form is qs1 or qs2");
       o.pack_form = std::string(form);
       o.pack_path = std::string(v.substr(colon + 1));
       return std::string();
     }},
    {"check", "",
     "instead of playing, read the quest as play would and report\n"
     "each problem as FILE:LINE: ошибка or предупреждение: TEXT\n"
     "(exit status 1 when there is an error)",
     [](std::string_view, LongOptions& o) {
       o.check = true;
       return std::string();
     }},
    {"map", "FILE",
     "instead of playing, draw the quest's locations as a graph:\n"
     "FILE.svg laid out by Graphviz's dot, FILE.dot as the graph\n"
     "itself (exit status 1 when dot is not installed)",
     [](std::string_view v, LongOptions& o) {
       // This looks only at the last four characters, compared without case, so "X.SVG" is
       // accepted and a name shorter than four characters gets an empty ext that matches neither.
       const std::string_view ext = v.size() >= 4 ? v.substr(v.size() - 4) : std::string_view();
       if (compare_nocase(ext, ".svg") != 0 && compare_nocase(ext, ".dot") != 0)
         return std::string("the map's file name ends in .svg or .dot");
       o.map_path = std::string(v);
       return std::string();
     }},
    {"explore", "",
     "instead of playing, play every way through the quest: each\n"
     "button, item action and input answer, over a range of seeds;\n"
     "report what was never reached, the endings, dead ends, error\n"
     "lines and step-limit hits, each problem's keys written to\n"
     "explore/NNN.keys (exit status 1 when a problem was found)",
     [](std::string_view, LongOptions& o) {
       o.explore = true;
       return std::string();
     }},
    {"answers", "FILE", "with --explore: the answers to try at input, one a line",
     [](std::string_view v, LongOptions& o) {
       o.answers_path = std::string(v);
       return std::string();
     }},
    {"explore-states", "N", "with --explore: at most N states (default 20000)",
     [](std::string_view v, LongOptions& o) {
       uint64_t n = 0;
       std::string complaint = take_whole(v, UINT64_MAX, "not a whole number", n);
       if (complaint.empty()) o.explore_states = n;
       return complaint;
     }},
    {"explore-depth", "N", "with --explore: at most N choices from the start\n"
     "(default 60)",
     [](std::string_view v, LongOptions& o) {
       uint64_t n = 0;
       // Same bound and cast as --seed; zero is allowed.
       std::string complaint = take_whole(v, UINT32_MAX, "not a whole number", n);
       if (complaint.empty()) o.explore_depth = static_cast<uint32_t>(n);
       return complaint;
     }},
    {"explore-time", "SECONDS", "with --explore: stop after SECONDS (default 60)",
     [](std::string_view v, LongOptions& o) {
       uint64_t n = 0;
       std::string complaint = take_whole(v, UINT32_MAX, "not a whole number", n);
       if (complaint.empty()) o.explore_time = static_cast<uint32_t>(n);
       return complaint;
     }},
    {"explore-seeds", "N",
     "with --explore: the seeds --seed (default 1) to --seed+N-1\n"
     "for rnd (default 1)",
     [](std::string_view v, LongOptions& o) {
       uint64_t n = 0;
       std::string complaint = take_whole(v, UINT32_MAX, "not a whole number", n);
       // The zero test runs only after a successful parse, so "x" keeps the parse complaint and
       // "0" gets "at least 1".
       if (complaint.empty() && n == 0) complaint = "at least 1";
       if (complaint.empty()) o.explore_seeds = static_cast<uint32_t>(n);
       return complaint;
     }},
    {"explore-ignore", "NAMES",
     "with --explore: variables, separated by commas, left\n"
     "out of the state (a move counter only shown)",
     [](std::string_view v, LongOptions& o) {
       // A later --explore-ignore replaces the earlier list rather than adding to it.
       o.explore_ignore.clear();
       size_t start = 0;
       // Using `<=` lets the last piece be read when there is no trailing comma. Tracing "a,,b":
       // "a" is taken, the empty piece between the commas is skipped, "b" is taken, and start
       // becomes 5, which ends the loop. A trailing comma leaves only an empty piece, which is
       // skipped.
       while (start <= v.size()) {
         size_t end = v.find(',', start);
         if (end == std::string_view::npos) end = v.size();
         if (end > start) o.explore_ignore.emplace_back(v.substr(start, end - start));
         start = end + 1;
       }
       return std::string();
     }},
    {"explore-keep-all", "",
     "with --explore: keep in the state also the variables\n"
     "found to decide nothing (only printed or counted)",
     [](std::string_view, LongOptions& o) {
       o.explore_keep_all = true;
       return std::string();
     }},
    {"help", "", "this text",
     [](std::string_view, LongOptions& o) {
       o.help = true;
       return std::string();
     }},
    {"version", "", "the banner",
     [](std::string_view, LongOptions& o) {
       o.version = true;
       return std::string();
     }},
};

// Applies one long option; false with the usage error in *error.
bool take_long_option(std::string_view argument, LongOptions& options, std::string* error) {
  // The caller has already checked for "--". A bare "--" gives an empty name, which matches no
  // entry and is reported as unknown.
  const std::string_view body = argument.substr(2);
  const size_t eq = body.find('=');
  // With no '=', eq is npos and the whole body is the name.
  const std::string_view name = body.substr(0, eq);
  std::optional<std::string_view> value;
  // An empty value after '=' is still engaged, so "--help=" is told apart from "--help" and
  // reported as taking no value.
  if (eq != std::string_view::npos) value = body.substr(eq + 1);

  // The scan is linear and compares names exactly, with case, so "--Keys" is unknown.
  for (const LongOption& option : kLongOptionTable) {
    if (option.name != name) continue;
    if (option.value.empty() && value) {
      *error = "--" + std::string(name) + " takes no value";
      return false;
    }
    if (!option.value.empty() && (!value || value->empty())) {
      *error = "--" + std::string(name) + " needs a value: --" + std::string(name) + "=" +
               std::string(option.value);
      return false;
    }
    const std::string complaint = option.set(value.value_or(std::string_view()), options);
    if (!complaint.empty()) {
      *error = std::string(argument) + ": " + complaint;
      return false;
    }
    return true;
  }
  *error = "unknown option " + std::string(argument);
  return false;
}

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const LongOption> long_option_table() { return kLongOptionTable; }

std::optional<CommandLine> split_command_line(const std::vector<std::string>& arguments,
                                              std::string* error) {
  CommandLine line;
  // Setters assign, so a later long option of the same name overwrites an earlier one. An argument
  // with a single dash, such as "-keys=x", stays a DOS argument.
  for (const std::string& argument : arguments) {
    if (argument.starts_with("--")) {
      // The first bad long option stops the walk; take_long_option has already filled *error.
      if (!take_long_option(argument, line.long_options, error)) return std::nullopt;
    } else {
      line.dos_arguments.push_back(argument);
    }
  }
  // These checks run after every argument is taken, so the order of options does not matter:
  // --snapshots may come before --keys.
  const LongOptions& o = line.long_options;
  if (o.snapshots && !o.keys_path) {
    *error = "--snapshots needs --keys=FILE";
    return std::nullopt;
  }
  if (o.svg_dir && !o.keys_path) {
    *error = "--svg needs --keys=FILE";
    return std::nullopt;
  }
  // step_limit counts as given even when it is 0.
  if (o.step_limit && !o.keys_path && !o.explore) {
    *error = "--step-limit is for scripted play: it needs --keys=FILE or --explore";
    return std::nullopt;
  }
  if (o.record_path && o.keys_path) {
    *error = "--record is for terminal play: it cannot be used with --keys";
    return std::nullopt;
  }
  // This checks only that some DOS argument is present, not that one of them is a quest file.
  if (o.pack_form && line.dos_arguments.empty()) {
    *error = "--pack needs the quest file to pack";
    return std::nullopt;
  }
  if (o.check) {
    // When several conflict, the first in this order is named.
    const char* other = o.keys_path ? "--keys" : o.record_path ? "--record" : o.pack_form ? "--pack" : nullptr;
    if (other) {
      *error = std::string("--check reads the quest without playing it: it cannot be used with ") + other;
      return std::nullopt;
    }
    if (line.dos_arguments.empty()) {
      *error = "--check needs the quest file to check";
      return std::nullopt;
    }
  }
  // An engaged optional counts as given even when its value is 0, so --explore-states=0 alone is
  // also an error.
  if ((o.answers_path || o.explore_states || o.explore_depth || o.explore_time || o.explore_seeds ||
       !o.explore_ignore.empty() || o.explore_keep_all) &&
      !o.explore) {
    *error = "--answers and --explore-... are for --explore";
    return std::nullopt;
  }
  if (o.explore) {
    // --map is excluded here, which also covers --map combined with --explore, since the --map
    // block below does not name --explore.
    const char* other = o.keys_path     ? "--keys"
                        : o.record_path ? "--record"
                        : o.pack_form   ? "--pack"
                        : o.check       ? "--check"
                        : o.map_path    ? "--map"
                                        : nullptr;
    if (other) {
      *error = std::string("--explore plays the quest by itself: it cannot be used with ") + other;
      return std::nullopt;
    }
    if (line.dos_arguments.empty()) {
      *error = "--explore needs the quest file to explore";
      return std::nullopt;
    }
  }
  if (o.map_path) {
    const char* other = o.keys_path     ? "--keys"
                        : o.record_path ? "--record"
                        : o.pack_form   ? "--pack"
                        : o.check       ? "--check"
                                        : nullptr;
    if (other) {
      *error = std::string("--map reads the quest without playing it: it cannot be used with ") + other;
      return std::nullopt;
    }
    if (line.dos_arguments.empty()) {
      *error = "--map needs the quest file to draw";
      return std::nullopt;
    }
  }
  return line;
}

bool parse_option_argument(std::string_view text, RunOptions& options) {
  // An empty argument or one with no sign is strange at once and sets nothing.
  if (text.empty() || (text[0] != '-' && text[0] != '/')) return true;
  bool strange = false;
  // The loop starts after the sign, so a bare "-" or "/" reads no letters and is not strange.
  for (size_t i = 1; i < text.size(); ++i) {
    switch (fold(static_cast<uint8_t>(text[i]))) {
      // Each letter sets its own option, so the known letters of "-axl" still take effect while x
      // makes the argument strange.
      case 'a': options.source.charset = Charset::Cp866; break;
      case 'c': options.source.qs1 = true; break;
      case 'd': options.play.trace = true; break;
      case 'l': options.play.write_log = true; break;
      case 'r': options.play.restore_at_start = true; break;
      case 'n':
        // "nocp" is the only multi-letter option; the three letters after n are compared without
        // case, so "-NOCP" works.
        if (compare_nocase_n(text.substr(i + 1), "ocp", 3) == 0) {
          options.play.count_prefix = false;
          // This skips "ocp"; the loop's ++i then moves past p, so in "-nocpl" the next letter
          // read is l.
          i += 3;
        } else {
          // A failed n consumes only itself, so the letter after it is read again: "-nr" still
          // restores.
          strange = true;
        }
        break;
      default: strange = true; break;
    }
  }
  return strange;
}

void derive_paths(RunOptions& options) {
  const std::string& path = options.paths.quest_path;
  size_t n = path.size();
  size_t extension = n;
  // The scan stops at a directory separator: a dot before it belongs to a folder's
  // name. The first character is never looked at, so ".QST" is a name, not an
  // extension.
  for (size_t i = n; i-- > 1;) {
    if (path[i] == '.') {
      extension = i;
      break;
    }
    if (path[i] == '\\' || path[i] == '/') break;
  }
  // With no extension found, extension equals n and the whole path is kept. "a.tar.gz" has its
  // last dot at 5, giving "a.tar.qsv".
  options.paths.save_path = path.substr(0, extension) + ".qsv";
  if (options.play.write_log) {
    options.paths.log_path = path.substr(0, extension) + ".   ";
    // This is the index of the first of the three blanks: for "GAME.QST" the dot is at 4, so the
    // field is 5.
    options.paths.log_number_field = extension + 1;
  } else {
    // Clearing here means a repeated call without write_log leaves no stale log name.
    options.paths.log_path.clear();
    options.paths.log_number_field = 0;
  }
}

uint32_t delay_from_text(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  // The length includes any sign, which is why the sign is subtracted from it below. A length of 0
  // covers "abc", "-" and "" and gives 0.
  const size_t length = decimal_prefix_length(text.substr(i));
  if (length == 0) return 0;
  const bool negative = text[i] == '-';
  const size_t sign = text[i] == '-' || text[i] == '+' ? 1 : 0;
  // The sign is stripped before parse_decimal and applied after it, at the truncation.
  const std::string number(text.substr(i + sign, length - sign));
  DecimalValue d = parse_decimal(number);
  double value = d.value;
  if (d.out_of_range) {
    // Too small is 0; too large has no whole value that could wrap.
    return 0;
  }
  // trunc rounds toward zero, so "-25.9" becomes -25.
  value = std::trunc(negative ? -value : value);
  if (!std::isfinite(value)) return 0;
  // fmod keeps the sign of its first operand, so -25 yields -25, and adding 2^32 gives 4294967271.
  // 1e10 yields 10000000000 − 2·4294967296 = 1410065408.
  double wrapped = std::fmod(value, 4294967296.0);
  if (wrapped < 0) wrapped += 4294967296.0;
  return static_cast<uint32_t>(wrapped);
}

void read_environment(const Environment& environment, RunOptions& options) {
  if (auto coding = environment.get("ZOK_CODING")) {
    // "DOS" sets CP866 whatever was set before.
    if (compare_nocase(*coding, "DOS") == 0) {
      options.source.charset = Charset::Cp866;
    } else if ((compare_nocase(*coding, "UTF8") == 0 || compare_nocase(*coding, "UTF-8") == 0) &&
               !options.source.charset) {
      // Option a, on the command line, wins over the environment.
      options.source.charset = Charset::Utf8;
    }
  }
  // A variable that is set but empty still replaces the default, with 0.
  if (auto delay = environment.get("ZOK_DELAY")) options.play.delay_default = delay_from_text(*delay);
}

}  // namespace zok
