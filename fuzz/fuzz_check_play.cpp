// Fuzz target: play and --check side by side (check_play.hpp). One input is one
// statement (up to its first CR, LF or NUL, at most 400 bytes): it is played on its own
// and checked as --check checks it, and play must show an error line exactly when the
// check reports an error at its line, but where the two differ by design.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/check_play.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  input = input.substr(0, std::min<size_t>(input.find_first_of(std::string_view("\r\n\0", 3)), 400));
  const std::string statement(input);
  const zok::fuzz::Judgement j = zok::fuzz::judge_statement(statement);
  if (j.agree() || !zok::fuzz::allowed_difference(statement, j).empty()) return 0;
  std::fprintf(stderr, "statement: %s\n", statement.c_str());
  for (const std::string& e : j.play_errors) std::fprintf(stderr, "play: %s\n", e.c_str());
  for (const std::string& e : j.check_errors) std::fprintf(stderr, "check: %s\n", e.c_str());
  zok::fuzz::broken("play shows an error line exactly when --check reports an error");
}
