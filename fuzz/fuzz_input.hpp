#pragma once
// What the fuzz targets share: cutting one fuzz input into its parts, the key that
// the targets give qs2 containers, and an output stream that discards everything.
// The targets hold no state between inputs: every input builds its own objects.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace zok::fuzz {

// The line that separates the parts of an input (the quest from its included files,
// the quest from its key script). Written in the dictionaries, so mutations find it.
inline constexpr std::string_view kPartMark = "\n--next--\n";

// The input cut at each kPartMark into at most max_parts parts (the last part keeps
// any further marks).
inline std::vector<std::string_view> split_parts(std::string_view input, size_t max_parts) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < max_parts) {
    size_t at = input.find(kPartMark);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + kPartMark.size());
  }
  parts.push_back(input);
  return parts;
}

// 56 bytes of key material for the containers a target makes and reads.
inline std::string key_material() {
  std::string key;
  for (int i = 0; i < 56; ++i) key.push_back(static_cast<char>(0x5A + i * 7));
  return key;
}

// A stream that takes everything and keeps nothing (transcripts, reports).
class NullStream : public std::ostream {
 public:
  NullStream() : std::ostream(&buffer_) {}

 private:
  struct Buffer : std::streambuf {
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  };
  Buffer buffer_;
};

// Stops the run when a property the program promises does not hold, so that the
// fuzzer keeps the input as a fault.
[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace zok::fuzz
