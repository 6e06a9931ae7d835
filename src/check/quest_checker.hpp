#pragma once
// The quest checker: reads a quest as play would (its character set, the qs1 form,
// a qs2 container, includes, comments, continued lines) and, without playing it,
// finds what an author would want to know: statements the analyser rejects, lines
// that do nothing, jumps to labels that do not exist, labels defined twice, an `if`
// without `then`, unclosed quotes, `else` without `if`; and, as warnings, locations
// nothing reaches, item actions for items never added, includes left out, characters
// the code page lacks and `;` comments inside printed text. Each finding names the
// file and line it stands on, through includes and continued lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "options/run_options.hpp"
#include "platform/platform.hpp"

namespace zok {

enum class Severity : uint8_t { Error, Warning };

struct Finding {
  Severity severity = Severity::Error;
  std::string file;  // as the quest names it, UTF-8
  uint32_t line = 0;
  std::string text;  // UTF-8
};

struct CheckReport {
  // False when the quest could not be read at all; `problems` then says why.
  bool loaded = false;
  // Lines for the error output: a quest that cannot be read, an unsupported or damaged
  // container, an included file that cannot be read.
  std::vector<std::string> problems;
  // In the order of the files (the quest first, then each included file where it is
  // first spliced in) and of the lines in each.
  std::vector<Finding> findings;

  bool has_errors() const;
};

// Checks the quest at `path` read with `options`; qs2 containers open with
// key_material. The statements are read in up to `parts` parts at once (0: as many as
// the system runs at once, for a quest long enough to be worth it); the report is the
// same whatever the number.
CheckReport check_quest(const std::string& path, const SourceOptions& options, FileSystem& files,
                        std::string_view key_material, unsigned parts = 0);

// A finding as editors read it: "FILE:LINE: ошибка: TEXT" or
// "FILE:LINE: предупреждение: TEXT".
std::string format_finding(const Finding& finding);

}  // namespace zok
