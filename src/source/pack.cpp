#include "source/pack.hpp"

#include <cstdint>

#include "source/container.hpp"
#include "source/qs1.hpp"

namespace zok {

int pack_quest(const std::string& quest_path, const std::string& form, const std::string& out_path,
               FileSystem& files, std::string_view key_material, std::string* error) {
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return 1;
  };
  if (form != "qs2" && form != "qs1") {
    return fail("unknown pack form '" + form + "' (qs2 or qs1 expected)");
  }
  FileResult result;
  std::optional<std::string> data = files.read_file(quest_path, &result);
  if (!data) return fail(quest_path + ": " + result.message);

  std::string packed;
  if (form == "qs2") {
    if (data->size() > UINT32_MAX) return fail(quest_path + ": File too large");
    Container container;
    container.prepare(key_material);
    packed = container.wrap_container(*data);
  } else {
    packed = std::move(*data);
    qs1_scramble(packed.data(), packed.size());
  }

  std::unique_ptr<OutputFile> out = files.create(out_path, CreateMode::Truncate, &result);
  if (!out) return fail(out_path + ": " + result.message);
  if (!out->write(packed) || !out->close()) return fail(out_path + ": write failed");
  if (error) error->clear();
  return 0;
}

}  // namespace zok
