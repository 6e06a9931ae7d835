#pragma once
// The game loop's entry: builds the engine for one program run and plays games one
// after another until the player leaves.

#include <cstdint>
#include <string_view>

#include "options/run_options.hpp"
#include "platform/platform.hpp"

namespace zok {

// Loads the quest named by options.paths.quest_path, plays it and returns the exit status:
// 0 when the player leaves, 1 when the quest cannot be loaded. key_material is the
// 56 bytes that key qs2 containers.
int play_quest(Platform& platform, FileSystem& files, const RunOptions& options, uint32_t seed,
               std::string_view key_material);

}  // namespace zok
