#pragma once
// Interactive play: the platform a player plays on when no key script is given. Each
// build of the program has one backend for it: the terminal natively, the page in
// the browser build. The driver opens it through this one function.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.hpp"

namespace zok {

struct InteractiveOptions {
  // --record=FILE: every key the player gives is written there as a key script line.
  std::optional<std::string> record_path;
  // The random seed in use, named in the record's first line.
  uint32_t seed = 0;
};

// Whether interactive play can start here (natively: standard input and output are a
// terminal that can move the cursor); false with the reason in *why (one line)
// otherwise.
bool interactive_play_possible(std::string* why);

// The platform of interactive play; nullptr with the usage error in *error (one line)
// when play cannot start here.
std::unique_ptr<Platform> open_interactive_platform(const InteractiveOptions& options,
                                                    std::string* error);

}  // namespace zok
