/*
 * Turns an environment value into qs2 key material: a value of exactly twice the key size in hex
 * digits is decoded into bytes, and anything else falls back to the built-in material with an
 * optional complaint.
 */
#include "source/qs2_key.hpp"

#include "source/container.hpp"

namespace zok {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string choose_key_material(const std::optional<std::string>& env_value,
                                std::string_view default_material, std::string* complaint) {
  if (complaint) complaint->clear();
  if (!env_value) return std::string(default_material);
  const std::string& v = *env_value;
  std::string key;
  if (v.size() == 2 * kContainerKeySize) {
    for (size_t i = 0; i < v.size(); i += 2) {
      int hi = hex_digit(v[i]);
      int lo = hex_digit(v[i + 1]);
      // A bad digit stops decoding early, so the key comes up short and the size check below
      // rejects it.
      if (hi < 0 || lo < 0) break;
      key.push_back(static_cast<char>(hi * 16 + lo));
    }
  }
  if (key.size() == kContainerKeySize) return key;
  if (complaint) {
    *complaint = std::string(kQs2KeyVariable) +
                 " is not 112 hexadecimal digits; the built-in qs2 key is used";
  }
  return std::string(default_material);
}

}  // namespace zok
