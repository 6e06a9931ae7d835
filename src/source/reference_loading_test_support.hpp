#pragma once
// For tests: the loading rules carried out literally on one growing buffer, moving the
// rest of the text for every deletion and every splice (quadratic, and plain to read).
// The loader must produce exactly the same text; the tests compare the two on many
// generated quests.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "options/run_options.hpp"
#include "source/qs1.hpp"
#include "source/code_page.hpp"
#include "source/container.hpp"

namespace zok::reference {

inline char at(const std::string& t, size_t i) { return i < t.size() ? t[i] : '\0'; }

// t[0] is NUL; the pass runs from 1 to the first NUL.
inline void strip_comments(std::string& t) {
  size_t i = 1;
  while (at(t, i) != '\0') {
    const char c = t[i];
    if (c == ';') {
      size_t j = i;
      while (at(t, j) != '\r' && at(t, j) != '\0') ++j;
      if (at(t, j) == '\r') {
        t.erase(i, j - i);
        continue;
      }
    } else if (c == '/' && at(t, i + 1) == '*') {
      size_t j = i + 2;
      while (at(t, j) != '\0' && !(at(t, j) == '*' && at(t, j + 1) == '/')) ++j;
      if (at(t, j) == '*') {
        t.erase(i, j + 2 - i);
        continue;
      }
    } else if (c == '\r') {
      size_t j = i + 2;
      while (at(t, j) == ' ' || at(t, j) == '\t') ++j;
      if (at(t, j) == '_') {
        t.erase(i, j + 1 - i);
        continue;
      }
    }
    ++i;
  }
}

// A file's text with a CR before every LF that had none.
inline std::string settle_line_ends(const std::string& file) {
  std::string t;
  for (size_t i = 0; i < file.size(); ++i) {
    if (file[i] == '\n' && (i == 0 || file[i - 1] != '\r')) t.push_back('\r');
    t.push_back(file[i]);
  }
  return t;
}

// Reads an include by its Windows-1251 name; nullopt when it cannot be read.
using ReadInclude = std::function<std::optional<std::string>(const std::string&)>;

// The prepared text of a quest file's bytes (QuestFile mode), or nullopt with the
// container result 2 or 3 in *failure. Includes nested deeper than max_depth, and
// includes that are unsupported or damaged containers, stay in the text.
inline std::optional<std::string> prepare_quest(std::string file, const SourceOptions& options,
                                                const Container& container,
                                                const ReadInclude& read, int max_depth,
                                                int* failure = nullptr) {
  int r = container.unwrap_container(file, ContainerMode::QuestFile);
  if (r == kUnsupportedVersion || r == kDamagedContainer) {
    if (failure) *failure = r;
    return std::nullopt;
  }
  if (options.qs1) qs1_scramble(file.data(), file.size());
  file_text_to_cp866(file, file_charset(file, options.charset));
  file = settle_line_ends(file);
  std::string t = std::string(1, '\0') + file + "\r\nend\r\n";
  std::vector<int> depth(t.size(), 0);

  size_t pos = 1;
  for (;;) {
    size_t nul = t.find('\0', 1);
    if (nul == std::string::npos) nul = t.size();
    size_t m = t.find("include", pos);
    if (m == std::string::npos || m > nul) break;
    size_t q = m + 7;
    while (at(t, q) == ' ' || at(t, q) == '\t') ++q;
    size_t close = at(t, q) == '"' ? t.find('"', q + 1) : std::string::npos;
    size_t z = t.find('\0', q + 1);
    if (close == std::string::npos || (z != std::string::npos && z < close)) {
      pos = m + 7;
      continue;
    }
    convert_text(t.data() + q + 1, close - q - 1, ConvertMode::FileName, Charset::Windows1251);
    const std::string name = t.substr(q + 1, close - q - 1);
    const int level = depth[m] + 1;
    std::optional<std::string> content;
    if (level <= max_depth) content = read(name);
    if (content && !content->empty()) {
      int cr = container.unwrap_container(*content, ContainerMode::QuestFile);
      if (cr == kUnsupportedVersion || cr == kDamagedContainer) content.reset();
    }
    if (!content || content->empty()) {
      pos = m + 7;
      continue;
    }
    if (options.qs1) qs1_scramble(content->data(), content->size());
    file_text_to_cp866(*content, file_charset(*content, options.charset));
    *content = settle_line_ends(*content);
    t.replace(m, close + 1 - m, *content);
    depth.erase(depth.begin() + static_cast<long>(m), depth.begin() + static_cast<long>(close + 1));
    depth.insert(depth.begin() + static_cast<long>(m), content->size(), level);
    pos = m;
  }
  strip_comments(t);
  return t;
}

}  // namespace zok::reference
