// Fuzz target: twins. One input is a whole game as the game target takes it (the DOS
// option arguments with "--snapshots" and "--qs2", the quest text, the key script, a
// saved game beside the quest), followed by up to three files the quest may include
// ("a.qst", "b.qst", "c.qst"), all separated by kPartMark. The quest, its included
// files and its saved game are made into each form of twin_forms.hpp (with option c
// scrambled, with --qs2 wrapped, after that), checked as --check checks them, and
// played. The twins must agree:
//  - the LF twin with the file as it is, and the UTF-8 twins with each other: the same
//    transcript, the same exit, the same findings of --check (for quests without
//    includes, which --check reads with the program's own limits), the same saved
//    games and logs;
//  - a UTF-8 twin with the file as it is: the same, and the saved games and logs the
//    same after decoding (twins::compare_records) -- except where the UTF-8 twin holds
//    characters CP866 lacks (the player then warns of them on the screen) or
//    characters the Windows-1251 file's saved games cannot hold (the player names the
//    variables it could not save): then only the exit and the findings of --check are
//    compared.
// A form that cannot hold some file (twins::make_twin) is left out, and so are the
// UTF-8 forms of a quest read in CP866 (option a), which forces every file's reading,
// and of a quest in a container (--pack writes a UTF-8 quest into one in
// Windows-1251).

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "check/quest_checker.hpp"
#include "fuzz/fuzz_input.hpp"
#include "fuzz/game_play.hpp"
#include "fuzz/twin_forms.hpp"
#include "source/container.hpp"
#include "source/qs1.hpp"

namespace zok::fuzz {
namespace {

using twins::Form;
using twins::Reading;

constexpr const char* kIncludeNames[] = {"a.qst", "b.qst", "c.qst"};

// What one twin did.
struct Outcome {
  std::string transcript;
  GameEnd end;
  std::map<std::string, std::string> records;  // files the game wrote
  Reading records_reading = Reading::Windows1251;
  std::vector<std::string> findings;  // of --check, and its problems
  bool loaded = false;
  // A UTF-8 twin of a one-byte file holds characters CP866 lacks, or characters its
  // Windows-1251 saved games cannot hold (twins::Twin).
  bool lacking = false;
};

// The files of one twin: the quest, the saved game and the includes as given.
struct TwinFiles {
  std::map<std::string, std::string> files;
  bool lacking = false;
};

std::optional<TwinFiles> make_files(const std::map<std::string, std::string>& given,
                                    std::optional<Reading> forced, Form form) {
  TwinFiles twin;
  for (const auto& [name, bytes] : given) {
    const Reading reading = forced ? *forced : twins::judged_reading(bytes);
    twins::Twin t = twins::make_twin(bytes, reading, form);
    if (!t.bytes) return std::nullopt;
    twin.lacking |= !t.lacking.empty() || !t.unkept.empty();
    twin.files[name] = std::move(*t.bytes);
  }
  return twin;
}

Outcome play_twin(const TwinFiles& twin, const GameSetup& setup, std::string_view script,
                  std::optional<Reading> forced) {
  Outcome o;
  o.lacking = twin.lacking;
  const std::string quest_path = setup.options.paths.quest_path;
  const std::string& quest_text = twin.files.at(quest_path);
  o.records_reading = forced ? *forced : twins::judged_reading(quest_text);
  MemoryFileSystem files;
  for (const auto& [name, bytes] : twin.files) {
    std::string file = bytes;
    const bool save = name == setup.options.paths.save_path;
    // A saved game is never scrambled; the container wraps the quest alone.
    if (setup.options.source.qs1 && !save) qs1_scramble(file.data(), file.size());
    if (setup.container_form && name == quest_path) {
      Container container;
      container.prepare(key_material());
      file = container.wrap_container(file);
    }
    files.add_file(name, std::move(file));
  }
  const std::map<std::string, std::string> before = files.files;

  // --check reads includes with the program's own limits, under which files that
  // include each other many times cost seconds: only quests without them are checked.
  bool includes = false;
  for (const auto& [name, bytes] : twin.files) includes |= bytes.find("include") != std::string::npos;
  if (!includes) {
    const CheckReport report = check_quest(quest_path, setup.options.source, files, key_material());
    o.loaded = report.loaded;
    o.findings = report.problems;
    for (const Finding& f : report.findings) o.findings.push_back(format_finding(f));
  }

  std::ostringstream out;
  o.end = play_game(files, setup, script, out);
  o.transcript = out.str();
  for (const auto& [name, bytes] : files.files) {
    auto it = before.find(name);
    if (it == before.end() || it->second != bytes) o.records[name] = bytes;
  }
  return o;
}

// A record as its quest's reader sees it: a qs2 quest's saved game unwrapped.
std::string record_text(std::string bytes, bool container_quest) {
  if (container_quest) {
    Container container;
    container.prepare(key_material());
    if (container.unwrap_container(bytes, ContainerMode::SaveFile) != kContainerValid) {
      broken("a qs2 quest's saved game is a container");
    }
  }
  return bytes;
}

void same_records(const Outcome& a, const Outcome& b, bool container_quest, const char* what) {
  if (a.records.size() != b.records.size()) broken(what);
  for (const auto& [name, bytes] : a.records) {
    auto it = b.records.find(name);
    if (it == b.records.end()) broken(what);
    // Only the saved game is wrapped; a log never is.
    const bool wrapped = container_quest && name.ends_with(".qsv");
    if (!twins::compare_records(record_text(bytes, wrapped), a.records_reading,
                                record_text(it->second, wrapped), b.records_reading)
             .empty()) {
      broken(what);
    }
  }
}

// Writes the first line where two texts differ, for whoever looks into a fault.
void show_difference(const char* what, std::string_view a, std::string_view b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t line_start = a.rfind('\n', at) == std::string_view::npos ? 0 : a.rfind('\n', at) + 1;
  auto line = [&](std::string_view t) {
    const std::string_view rest = t.substr(std::min(line_start, t.size()));
    return std::string(rest.substr(0, rest.find('\n')));
  };
  std::fprintf(stderr, "%s differ:\n  %s\n  %s\n", what, line(a).c_str(), line(b).c_str());
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

void same_play(const Outcome& a, const Outcome& b, const GameSetup& setup, bool all) {
  if (a.loaded != b.loaded || a.findings != b.findings) {
    show_difference("the reports of --check", joined(a.findings), joined(b.findings));
    broken("twins get the same findings of --check");
  }
  if (a.end.status != b.end.status || a.end.imposed != b.end.imposed) broken("twins end alike");
  if (!all) return;
  if (a.transcript != b.transcript) {
    show_difference("the transcripts", a.transcript, b.transcript);
    broken("twins show the same transcript");
  }
  same_records(a, b, setup.container_form, "twins leave the same saved games and logs");
}

void run(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts = split_parts(input, 7);
  parts.resize(7);

  const GameSetup setup = parse_game_setup(parts[0]);
  std::optional<Reading> forced;
  if (setup.options.source.charset == Charset::Cp866) forced = Reading::Cp866;
  if (setup.options.source.charset == Charset::Utf8) forced = Reading::Utf8;

  std::map<std::string, std::string> given;
  given[setup.options.paths.quest_path] = std::string(parts[1]);
  if (!parts[3].empty()) given[setup.options.paths.save_path] = std::string(parts[3]);
  for (size_t i = 4; i < 7; ++i) {
    if (!parts[i].empty()) given[kIncludeNames[i - 4]] = std::string(parts[i]);
  }

  std::map<Form, Outcome> outcomes;
  for (Form form : twins::kForms) {
    if ((forced || setup.container_form) && form != Form::AsItIs && form != Form::Lf) continue;
    std::optional<TwinFiles> twin = make_files(given, forced, form);
    if (!twin) continue;
    outcomes[form] = play_twin(*twin, setup, parts[2], forced);
  }
  auto has = [&](Form f) { return outcomes.count(f) != 0; };
  if (has(Form::AsItIs) && has(Form::Lf)) {
    same_play(outcomes[Form::AsItIs], outcomes[Form::Lf], setup, true);
  }
  if (has(Form::Utf8Lf) && has(Form::Utf8BomCrLf)) {
    same_play(outcomes[Form::Utf8Lf], outcomes[Form::Utf8BomCrLf], setup, true);
  }
  for (Form utf8 : {Form::Utf8Lf, Form::Utf8BomCrLf}) {
    if (!has(Form::AsItIs) || !has(utf8)) continue;
    const Outcome& a = outcomes[Form::AsItIs];
    const Outcome& b = outcomes[utf8];
    same_play(a, b, setup, !b.lacking);
  }
}

}  // namespace
}  // namespace zok::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zok::fuzz::run(data, size);
  return 0;
}
