#include "source/pack.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/quiet_platform.hpp"
#include "source/code_page.hpp"
#include "source/container.hpp"
#include "source/loader.hpp"
#include "source/qs1.hpp"
#include "source/source_map.hpp"

namespace zok {

std::vector<std::string> quest_source_files(const std::string& quest_path,
                                            const SourceOptions& options, FileSystem& files,
                                            std::string_view key_material) {
  QuietPlatform platform;
  Container container;
  container.prepare(key_material);
  SourceTable sources;
  SourceMap map;
  QuestLoader loader(options, files, platform, container, sources);
  std::vector<std::string> found{quest_path};
  if (loader.load_quest(quest_path, nullptr, &map) != kLoaded) return found;
  for (uint32_t file = 0; file < map.file_count(); ++file) {
    const std::string& name = map.file_name(file);
    if (std::find(found.begin(), found.end(), name) == found.end()) found.push_back(name);
  }
  return found;
}

int pack_quest(const std::string& quest_path, const std::string& form, const std::string& out_path,
               FileSystem& files, std::string_view key_material, std::string* error,
               std::string* warning, const SourceOptions& options) {
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return 1;
  };
  if (form != "qs2" && form != "qs1") {
    return fail("unknown pack form '" + form + "' (qs2 or qs1 expected)");
  }
  // Packing a file onto itself would leave only the packed form; onto a file it
  // includes, a quest that no longer plays.
  if (files.same_file(quest_path, out_path)) {
    return fail(out_path + ": is the quest file itself; nothing written");
  }
  for (const std::string& own : quest_source_files(quest_path, options, files, key_material)) {
    if (files.same_file(own, out_path)) {
      return fail(out_path + ": is a file the quest includes (" + own + "); nothing written");
    }
  }
  FileResult result;
  // A container's plain length is a 32-bit field.
  std::optional<std::string> data = files.read_file(quest_path, &result, UINT32_MAX);
  if (!data) return fail(quest_path + ": " + result.message);

  Container container;
  container.prepare(key_material);
  // A container packed again would play as an empty game: its text would be the inner
  // container's bytes. Whether it is whole or damaged does not matter here (and the
  // data is changed only when it is a container).
  if (container.unwrap_container(*data, ContainerMode::QuestFile) != kNotContainer) {
    return fail(quest_path + ": is a qs2 container already; nothing written");
  }
  // A UTF-8 quest is published in Windows-1251, the character set of quest files that
  // every player reads.
  if (looks_like_utf8(*data)) {
    if (uint32_t line = utf8_to_1251(*data); line != 0 && warning) {
      *warning = quest_path + ":" + std::to_string(line) +
                 ": characters that Windows-1251 lacks were replaced";
    }
  }

  std::string packed;
  if (form == "qs2") {
    packed = container.wrap_container(*data);
  } else {
    packed = std::move(*data);
    qs1_scramble(packed.data(), packed.size());
  }
  if (!files.replace_file(out_path, packed, &result)) return fail(out_path + ": " + result.message);
  if (error) error->clear();
  return 0;
}

}  // namespace zok
