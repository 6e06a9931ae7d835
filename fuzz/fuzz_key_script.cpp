// Fuzz target: key scripts. One input is a whole key script. It is read as
// parse_key_script reads it and as scripted play takes it, a line at a time as keys
// are wanted, and checked against the script's rules worked out here on their own:
//  - the lines that count are those that hold something after their blanks and are
//    not `#` comments; each gives one item, with its line number and its text;
//  - a line is malformed UTF-8 exactly when the system's iconv(3) refuses it (overlong
//    forms such as C0 AF, surrogates, values above U+10FFFF, bytes cut short), and
//    then its item is the error "malformed UTF-8";
//  - `type TEXT` gives one key for each character of TEXT;
//  - scripted play gives exactly the keys of the items, in order, up to the first
//    error or `wait` (at a read without a deadline), and then ends the run with exit
//    status 2; a script without one ends without a status of its own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.hpp"
#include "fuzz/twin_forms.hpp"
#include "platform/scripted_platform.hpp"

namespace zok::fuzz {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The characters of well-formed UTF-8 text, by iconv(3); nullopt when it is not.
std::optional<size_t> character_count(std::string_view text) {
  std::optional<std::string> wide = twins::system_convert("UTF-8", "UTF-32LE", text);
  if (!wide) return std::nullopt;
  return wide->size() / 4;
}

// A line of the script that gives an item, as the rules above say.
struct Line {
  int number;
  std::string_view text;
};

std::vector<Line> counted_lines(std::string_view script) {
  std::vector<Line> lines;
  int number = 0;
  while (!script.empty()) {
    const size_t end = script.find('\n');
    std::string_view line = script.substr(0, end);
    script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
    ++number;
    // A line too long is an error whatever it holds.
    if (line.size() > kMaxScriptLine) {
      lines.push_back({number, {}});
      continue;
    }
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    line = trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    lines.push_back({number, line});
  }
  return lines;
}

void check_items(std::string_view script, const std::vector<ScriptItem>& items) {
  const std::vector<Line> lines = counted_lines(script);
  if (items.size() != lines.size()) broken("one item for each line that holds one");
  for (size_t i = 0; i < items.size(); ++i) {
    const ScriptItem& item = items[i];
    const Line& line = lines[i];
    if (item.line != line.number) broken("an item knows its line");
    if (line.text.data() == nullptr) {
      if (item.kind != ScriptItem::Kind::Error) broken("a line too long is an error");
      continue;
    }
    if (item.text != line.text) broken("an item's text is its line without blanks");
    const std::optional<size_t> characters = character_count(line.text);
    const bool malformed = item.kind == ScriptItem::Kind::Error && item.error == "malformed UTF-8";
    if (malformed != !characters) broken("malformed UTF-8 exactly where iconv refuses the line");
    if (item.kind == ScriptItem::Kind::Keys) {
      if (item.keys.empty()) broken("an item gives a key");
      if (line.text.starts_with("type ") &&
          item.keys.size() != character_count(line.text.substr(5)).value_or(0)) {
        broken("type gives one key for each character");
      }
    } else if (!item.keys.empty()) {
      broken("only a key item gives keys");
    }
  }
}

// Scripted play takes the keys of the items in order, up to the first error or wait.
void check_play(std::string_view script, const std::vector<ScriptItem>& items) {
  std::vector<uint16_t> expected;
  bool stops_with_error = false;
  for (const ScriptItem& item : items) {
    if (item.kind != ScriptItem::Kind::Keys) {
      stops_with_error = true;
      break;
    }
    expected.insert(expected.end(), item.keys.begin(), item.keys.end());
  }
  std::istringstream in{std::string(script)};
  NullStream out;
  NullStream err;
  ScriptedPlatform platform(in, ScriptedOptions{}, out, err);
  std::vector<uint16_t> taken;
  for (;;) {
    const uint16_t key = platform.read_key(WaitKind::Menu);
    if (platform.closed()) break;
    taken.push_back(key);
    if (taken.size() > expected.size()) broken("no more keys than the items give");
  }
  if (taken != expected) broken("play takes the items' keys in order");
  const std::optional<int> status = platform.finish();
  if (status.has_value() != stops_with_error || (status && *status != 2)) {
    broken("an error or a wait ends the run with status 2, and only they do");
  }
}

}  // namespace
}  // namespace zok::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zok::fuzz;
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  const std::vector<zok::ScriptItem> items = zok::parse_key_script(script);
  check_items(script, items);
  check_play(script, items);
  return 0;
}
