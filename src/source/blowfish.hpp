#pragma once
// The Blowfish block cipher: 64-bit blocks, 16 rounds, keys of 1 to 56 bytes, with the
// published key schedule and initial tables (the hexadecimal digits of pi). The qs2
// container enciphers its payload with it.

#include <array>
#include <cstdint>
#include <string_view>

namespace zok {

class Blowfish {
 public:
  // Starts from the initial tables and runs the key schedule: the key bytes, taken
  // cyclically and most significant first, are XOR-ed into the 18 P words, then the
  // all-zero block is enciphered over and over to replace P and the S-boxes. A key
  // longer than 56 bytes is cut to 56; an empty key leaves P as it starts.
  void set_key(std::string_view key);

  // One block, as two 32-bit halves.
  void encipher(uint32_t& left, uint32_t& right) const;
  void decipher(uint32_t& left, uint32_t& right) const;

 private:
  uint32_t round_function(uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) +
           s_[3][x & 0xFF];
  }

  std::array<uint32_t, 18> p_{};
  std::array<std::array<uint32_t, 256>, 4> s_{};
};

}  // namespace zok
