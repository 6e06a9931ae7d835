#include "driver/command_line.hpp"

#include <charconv>
#include <cmath>

#include "lexicon/fold.hpp"
#include "lexicon/lexicon.hpp"

namespace zok {

namespace {

// A whole number of decimal digits only, no larger than `max`.
std::optional<uint64_t> parse_whole(std::string_view text, uint64_t max) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

// Applies one long option; false with the usage error in *error.
bool take_long_option(std::string_view argument, LongOptions& options, std::string* error) {
  std::string_view body = argument.substr(2);
  size_t eq = body.find('=');
  std::string_view name = body.substr(0, eq);
  std::optional<std::string_view> value;
  if (eq != std::string_view::npos) value = body.substr(eq + 1);
  std::string shown(argument);

  auto needs_value = [&](std::string_view form) {
    if (value && !value->empty()) return true;
    *error = "--" + std::string(name) + " needs a value: --" + std::string(form);
    return false;
  };
  auto no_value = [&] {
    if (!value) return true;
    *error = "--" + std::string(name) + " takes no value";
    return false;
  };

  if (name == "keys") {
    if (!needs_value("keys=FILE")) return false;
    options.keys_path = std::string(*value);
  } else if (name == "snapshots") {
    if (!no_value()) return false;
    options.snapshots = true;
  } else if (name == "svg") {
    if (!needs_value("svg=DIR")) return false;
    options.svg_dir = std::string(*value);
  } else if (name == "seed") {
    if (!needs_value("seed=N")) return false;
    auto n = parse_whole(*value, UINT32_MAX);
    if (!n) {
      *error = shown + ": not a whole number from 0 to 4294967295";
      return false;
    }
    options.seed = static_cast<uint32_t>(*n);
  } else if (name == "record") {
    if (!needs_value("record=FILE")) return false;
    options.record_path = std::string(*value);
  } else if (name == "step-limit") {
    if (!needs_value("step-limit=N")) return false;
    auto n = parse_whole(*value, UINT64_MAX);
    if (!n) {
      *error = shown + ": not a whole number";
      return false;
    }
    options.step_limit = *n;
  } else if (name == "pack") {
    if (!needs_value("pack=FORM:FILE")) return false;
    size_t colon = value->find(':');
    std::string_view form = value->substr(0, colon);
    if (colon == std::string_view::npos || colon + 1 == value->size()) {
      *error = shown + ": write --pack=FORM:FILE";
      return false;
    }
    if (form != "qs1" && form != "qs2") {
      *error = shown + ": the form is qs1 or qs2";
      return false;
    }
    options.pack_form = std::string(form);
    options.pack_path = std::string(value->substr(colon + 1));
  } else if (name == "help") {
    if (!no_value()) return false;
    options.help = true;
  } else if (name == "version") {
    if (!no_value()) return false;
    options.version = true;
  } else {
    *error = "unknown option " + shown;
    return false;
  }
  return true;
}

}  // namespace

std::optional<CommandLine> split_command_line(const std::vector<std::string>& arguments,
                                              std::string* error) {
  CommandLine line;
  for (const std::string& argument : arguments) {
    if (argument.starts_with("--")) {
      if (!take_long_option(argument, line.long_options, error)) return std::nullopt;
    } else {
      line.dos_arguments.push_back(argument);
    }
  }
  const LongOptions& o = line.long_options;
  if (o.snapshots && !o.keys_path) {
    *error = "--snapshots needs --keys=FILE";
    return std::nullopt;
  }
  if (o.svg_dir && !o.keys_path) {
    *error = "--svg needs --keys=FILE";
    return std::nullopt;
  }
  if (o.step_limit && !o.keys_path) {
    *error = "--step-limit is for scripted play: it needs --keys=FILE";
    return std::nullopt;
  }
  if (o.record_path && o.keys_path) {
    *error = "--record is for terminal play: it cannot be used with --keys";
    return std::nullopt;
  }
  if (o.pack_form && line.dos_arguments.empty()) {
    *error = "--pack needs the quest file to pack";
    return std::nullopt;
  }
  return line;
}

bool parse_option_argument(std::string_view text, RunOptions& options) {
  if (text.empty() || (text[0] != '-' && text[0] != '/')) return true;
  bool strange = false;
  for (size_t i = 1; i < text.size(); ++i) {
    switch (fold(static_cast<uint8_t>(text[i]))) {
      case 'a': options.source.charset = Charset::Cp866; break;
      case 'c': options.source.qs1 = true; break;
      case 'd': options.play.trace = true; break;
      case 'l': options.play.write_log = true; break;
      case 'r': options.play.restore_at_start = true; break;
      case 'n':
        if (compare_nocase_n(text.substr(i + 1), "ocp", 3) == 0) {
          options.play.count_prefix = false;
          i += 3;
        } else {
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
  options.paths.save_path = path.substr(0, extension) + ".qsv";
  if (options.play.write_log) {
    options.paths.log_path = path.substr(0, extension) + ".   ";
    options.paths.log_number_field = extension + 1;
  } else {
    options.paths.log_path.clear();
    options.paths.log_number_field = 0;
  }
}

uint32_t delay_from_text(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  const size_t length = decimal_prefix_length(text.substr(i));
  if (length == 0) return 0;
  const bool negative = text[i] == '-';
  const size_t sign = text[i] == '-' || text[i] == '+' ? 1 : 0;
  const std::string number(text.substr(i + sign, length - sign));
  double value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // Too small is 0; too large has no whole value that could wrap.
    return 0;
  }
  value = std::trunc(negative ? -value : value);
  if (!std::isfinite(value)) return 0;
  double wrapped = std::fmod(value, 4294967296.0);
  if (wrapped < 0) wrapped += 4294967296.0;
  return static_cast<uint32_t>(wrapped);
}

void read_environment(const Environment& environment, RunOptions& options) {
  if (auto coding = environment.get("ZOK_CODING")) {
    if (compare_nocase(*coding, "DOS") == 0) options.source.charset = Charset::Cp866;
  }
  if (auto delay = environment.get("ZOK_DELAY")) options.play.delay_default = delay_from_text(*delay);
}

}  // namespace zok
