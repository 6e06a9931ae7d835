// Play and --check on the same statements (fuzz/check_play.hpp): each statement is
// played and checked on its own, and the two must agree on whether it is an error,
// but where they differ by design, each such difference counted by its reason.
//
//   check_play_tool generated SEED COUNT   COUNT statements written from the grammar
//                                          with SEED, each with its broken forms
//   check_play_tool lines FILE...          every line of every file, as it stands
//   check_play_tool print SEED COUNT       writes the statements of `generated`, one a
//                                          line, without judging them (fuzz seeds)
//
// Prints each disagreement (the statement, play's error lines, the check's errors) and
// a summary; exits with 1 when there is a disagreement, 2 for a usage error.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/check_play.hpp"

namespace {

struct Tally {
  uint64_t statements = 0;
  uint64_t errors = 0;  // statements both sides call errors
  uint64_t disagreements = 0;
  std::map<std::string, uint64_t> allowed;

  void judge(const std::string& statement) {
    ++statements;
    const zok::fuzz::Judgement j = zok::fuzz::judge_statement(statement);
    if (j.agree()) {
      if (!j.play_errors.empty()) ++errors;
      return;
    }
    const std::string_view why = zok::fuzz::allowed_difference(statement, j);
    if (!why.empty()) {
      ++allowed[std::string(why)];
      return;
    }
    ++disagreements;
    if (disagreements > 40) return;
    std::printf("DISAGREE: %s\n", statement.c_str());
    for (const std::string& e : j.play_errors) std::printf("  play:  Ошибка %s\n", e.c_str());
    for (const std::string& e : j.check_errors) std::printf("  check: ошибка: %s\n", e.c_str());
    if (j.play_errors.empty()) std::printf("  play:  (no error line)\n");
    if (j.check_errors.empty()) std::printf("  check: (no error)\n");
  }

  int report() const {
    std::printf("%llu statements: %llu errors on both sides, %llu disagreements\n",
                static_cast<unsigned long long>(statements), static_cast<unsigned long long>(errors),
                static_cast<unsigned long long>(disagreements));
    for (const auto& [why, count] : allowed) {
      std::printf("  differing by design (%llu): %s\n", static_cast<unsigned long long>(count),
                  why.c_str());
    }
    return disagreements == 0 ? 0 : 1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  Tally tally;
  if (mode == "generated" && argc == 4) {
    const uint64_t seed = std::strtoull(argv[2], nullptr, 10);
    const uint64_t count = std::strtoull(argv[3], nullptr, 10);
    zok::fuzz::StatementWriter writer(seed);
    for (uint64_t i = 0; i < count; ++i) {
      for (const auto& form : zok::fuzz::broken_forms(writer.next())) tally.judge(writer.join(form));
    }
    return tally.report();
  }
  if (mode == "print" && argc == 4) {
    zok::fuzz::StatementWriter writer(std::strtoull(argv[2], nullptr, 10));
    const uint64_t count = std::strtoull(argv[3], nullptr, 10);
    for (uint64_t i = 0; i < count; ++i) {
      for (const auto& form : zok::fuzz::broken_forms(writer.next()))
        std::printf("%s\n", writer.join(form).c_str());
    }
    return 0;
  }
  if (mode == "lines" && argc > 2) {
    for (int i = 2; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 2;
      }
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      size_t start = 0;
      // A byte order mark stays with the first line, where it marks the file.
      while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.find('\0') == std::string::npos && !line.empty()) tally.judge(line);
        start = end + 1;
      }
    }
    return tally.report();
  }
  std::fprintf(stderr, "usage: %s generated|print SEED COUNT | %s lines FILE...\n", argv[0],
               argv[0]);
  return 2;
}
