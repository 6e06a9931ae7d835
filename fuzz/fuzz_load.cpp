// Fuzz target: loading in every form. One input is a flags byte, a byte that picks
// where a container is damaged, then the quest file and up to three files it may
// include ("a.qst", "b.qst", "c.qst"), separated by kPartMark. The flags choose the
// code page, the qs1 form, wrapping the quest (and "c.qst") in a qs2 container,
// damaging that container, and loading the quest as a save script instead (for a plain
// or a qs2 quest). A loaded quest is indexed as the game loop does.
//
// Flags: 1 text in CP866 (option a), 2 qs1 form (option c), 4 quest in a container,
// 8 damage the container, 16 load as a save script, 32 the quest was a container
// (a plain save script is then refused), 64 "c.qst" in a container.
//
// With flag 128 the input is compared across forms instead: the quest is packed as
// --pack does, into a qs2 container and into the qs1 form, and each form must load to
// exactly the text of the plain file (includes are refused in all three, since packing
// leaves included files as they are).

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "check/quest_checker.hpp"
#include "fuzz/fuzz_input.hpp"
#include "platform/fake_platform_test_support.hpp"
#include "platform/memory_file_system_test_support.hpp"
#include "source/code_page.hpp"
#include "source/container.hpp"
#include "source/loader.hpp"
#include "source/location_table.hpp"
#include "source/pack.hpp"

namespace zok::fuzz {
namespace {

constexpr size_t kFuzzIncludeGrowth = 64 << 10;

void check_prepared(const SourceBuffer& buffer) {
  const std::string& b = buffer.bytes;
  if (b.empty() || b[0] != '\0') broken("a prepared text starts with NUL");
  if (b.size() < 8 || b.compare(b.size() - 7, 7, "\r\nend\r\n") != 0)
    broken("a prepared text ends with CR LF end CR LF");
}

// Loads `path` from files with includes refused; the prepared text, or nullopt when
// it did not load. *container_file tells whether the file was a qs2 container.
std::optional<std::string> load_alone(MemoryFileSystem& files, const std::string& path, bool cp866,
                                      bool qs1, bool* container_file) {
  SourceOptions options;
  if (cp866) options.charset = Charset::Cp866;
  options.qs1 = qs1;
  FakePlatform platform;
  Container container;
  container.prepare(key_material());
  SourceTable sources;
  QuestLoader loader(options, files, platform, container, sources);
  loader.set_limits(0, kMaxTextSize, kFuzzIncludeGrowth);
  QuestFacts facts;
  if (loader.load_quest(path, &facts) != kLoaded) return std::nullopt;
  *container_file = facts.container;
  return sources.entries[0].bytes;
}

// --check gives the same report whether the quest's statements are read in one part or
// in `parts` parts at once. A quest with an include is left out: --check reads it with
// the program's own limits, and one that includes itself grows for seconds.
void compare_check_parts(FileSystem& files, const SourceOptions& options, unsigned parts) {
  const std::optional<std::string> quest = files.read_file("quest.qst", nullptr, kMaxTextSize);
  if (!quest) return;
  std::string folded(*quest);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (folded.find("include") != std::string::npos) return;
  const CheckReport one = check_quest("quest.qst", options, files, key_material(), 1);
  const CheckReport many = check_quest("quest.qst", options, files, key_material(), parts);
  if (one.loaded != many.loaded || one.problems != many.problems ||
      one.findings.size() != many.findings.size())
    broken("--check in parts reports what one part reports");
  for (size_t i = 0; i < one.findings.size(); ++i) {
    const Finding& a = one.findings[i];
    const Finding& b = many.findings[i];
    if (a.severity != b.severity || a.file != b.file || a.line != b.line || a.text != b.text)
      broken("--check in parts reports what one part reports");
  }
}

// A packed quest loads exactly like its source.
void compare_forms(std::string_view quest, bool cp866) {
  // A UTF-8 quest is packed in Windows-1251, which lacks some characters of CP866.
  if (looks_like_utf8(quest)) return;
  MemoryFileSystem files;
  files.add_file("plain.qst", std::string(quest));
  bool container_file = false;
  std::optional<std::string> plain = load_alone(files, "plain.qst", cp866, false, &container_file);
  // A container already: packing wraps it once more.
  if (!plain || container_file) return;
  std::string error;
  if (pack_quest("plain.qst", "qs2", "packed.qs2", files, key_material(), &error) != 0 ||
      pack_quest("plain.qst", "qs1", "packed.qs1", files, key_material(), &error) != 0)
    broken("packing in memory succeeds");
  std::optional<std::string> qs2 = load_alone(files, "packed.qs2", cp866, false, &container_file);
  if (!qs2 || !container_file || *qs2 != *plain)
    broken("a quest packed as qs2 loads like its source");
  std::optional<std::string> qs1 = load_alone(files, "packed.qs1", cp866, true, &container_file);
  // The container check comes before unscrambling: scrambled bytes that happen to be
  // a container are read as one.
  if (qs1 && !container_file && *qs1 != *plain)
    broken("a quest packed as qs1 loads like its source");
}

void run(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const uint8_t flags = data[0];
  const uint8_t damage_at = data[1];
  std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::vector<std::string_view> parts = split_parts(input, 4);
  if (flags & 128) {
    compare_forms(input, flags & 1);
    return;
  }

  SourceOptions options;
  if (flags & 1) options.charset = Charset::Cp866;
  options.qs1 = flags & 2;
  MemoryFileSystem files;
  FakePlatform platform;
  Container container;
  container.prepare(key_material());
  SourceTable sources;
  QuestFacts quest_facts;  // the quest whose saved game is loaded
  quest_facts.container = flags & 32;
  quest_facts.charset = options.charset.value_or(Charset::Windows1251);

  std::string quest(parts[0]);
  if (flags & 4) {
    quest = container.wrap_container(quest);
    if (flags & 8) quest[damage_at * 7 % quest.size()] ^= static_cast<char>(damage_at | 1);
  }
  files.add_file("quest.qst", quest);
  static const char* const kNames[] = {"a.qst", "b.qst", "c.qst"};
  for (size_t i = 1; i < parts.size(); ++i) {
    std::string file(parts[i]);
    if (i == 3 && (flags & 64)) file = container.wrap_container(file);
    files.add_file(kNames[i - 1], std::move(file));
  }

  QuestLoader loader(options, files, platform, container, sources);
  // A smaller limit on the growth by includes than the program's, so that a file
  // that includes itself many times costs milliseconds, not seconds.
  loader.set_limits(kMaxIncludeDepth, kMaxTextSize, kFuzzIncludeGrowth);
  const bool save_file = flags & 16;
  const int result = save_file ? loader.load_save_script("quest.qst", quest_facts)
                               : loader.load_quest("quest.qst");
  if (result < 0 || result > 3) broken("a load gives 0, 1, 2 or 3");

  if (save_file) {
    if ((result == kLoaded) != sources.restore_buffer.has_value())
      broken("a save script is held exactly when it loaded");
    if (sources.restore_buffer) check_prepared(*sources.restore_buffer);
    return;
  }
  if (result != kLoaded) {
    if (!sources.entries.empty()) broken("a failed load leaves no quest");
    return;
  }
  if (sources.count() != 1) broken("a loaded quest is one text");
  check_prepared(sources.entries[0]);

  LocationTable locations;
  const uint32_t common = locations.build(sources);
  const uint32_t count = locations.count();
  if (common > count) broken("the common location is a location or none");
  const uint32_t length = sources.entries[0].length();
  for (uint32_t i = 0; i < count; ++i) {
    const Location& loc = locations.at(i);
    if (loc.start > length || loc.name_start + loc.name_length > length)
      broken("a location lies inside its text");
    const uint32_t found = locations.find_location(locations.name(i));
    if (found > i) broken("a label finds its own location or an earlier one of its name");
  }
  compare_check_parts(files, options, 2 + damage_at % 5);
}

}  // namespace
}  // namespace zok::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zok::fuzz::run(data, size);
  return 0;
}
