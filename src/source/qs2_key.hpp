#pragma once
// The key material of the qs2 container: built into the program (the driver takes it
// from its help text) and replaceable through the environment variable ZOK_QS2_KEY,
// 112 hexadecimal digits for the 56 bytes, so that a publisher can use a key of their
// own.

#include <optional>
#include <string>
#include <string_view>

namespace zok {

inline constexpr const char* kQs2KeyVariable = "ZOK_QS2_KEY";

// The 56 bytes written by env_value when it is exactly 112 hexadecimal digits (either
// case, nothing else); otherwise default_material. When env_value is set but malformed
// (empty included), *complaint (if given) receives one line saying so, without a line
// end; otherwise it is cleared.
std::string choose_key_material(const std::optional<std::string>& env_value,
                                std::string_view default_material, std::string* complaint);

}  // namespace zok
