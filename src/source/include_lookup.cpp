/*
 * Finds the file an include names, trying exact paths before case-insensitive walks. read_include
 * builds its roots (the root folder "/" for a name that starts with a separator, otherwise
 * quest_dir when set and then the current folder) and tries each exact form of the name in each
 * root. All reads go through one Search, whose try_read ends the lookup at the first path whose
 * outcome is not NotFound and records that path and result in the failure. Only when nothing ended
 * the lookup does read_ignoring_case walk the split parts folder by folder, matching entries
 * through name_matches.
 */
#include "source/include_lookup.hpp"

#include <algorithm>
#include <vector>

#include "lexicon/fold.hpp"
#include "platform/cp866.hpp"
#include "source/code_page.hpp"

namespace zok {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Runs of separators, and leading or trailing ones, leave no empty parts: "\a\\b\" gives {"a",
// "b"}.
std::vector<std::string> split_path(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (is_separator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// An empty dir means the current folder, so the name stays relative; a dir already ending in '/',
// such as the root "/", gets no second slash.
std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The UTF-8 form of a CP866 name; control bytes and ASCII stay as they are.
std::string utf8_name(std::string_view cp866) {
  std::string out;
  for (char c : cp866) {
    auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      append_utf8(out, cp866_to_unicode(b));
    }
  }
  return out;
}

std::string slashes(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// An entry matches when its name read as UTF-8 and turned into CP866, or its bytes read as
// Windows-1251 and mapped to CP866, equal the part ignoring case.
bool name_matches(const std::string& entry, const std::string& part866) {
  if (compare_nocase(utf8_to_cp866(entry), part866) == 0) return true;
  std::string as_1251 = entry;
  for (char& c : as_1251) c = static_cast<char>(kWinToDos[static_cast<uint8_t>(c)]);
  return compare_nocase(as_1251, part866) == 0;
}

// The reads of one lookup: each path is tried until one names something.
struct Search {
  FileSystem& files;
  size_t max_size;
  IncludeFailure& failure;
  bool ended = false;  // a path named something: the lookup is over

  std::optional<std::string> try_read(const std::string& path, const std::string& shown) {
    FileResult result;
    std::optional<std::string> data = files.read_file(path, &result, max_size);
    // Only NotFound lets the lookup go on; a success or any other status ends it, and a success
    // leaves an empty result in the failure.
    if (!data && result.status == FileStatus::NotFound) return std::nullopt;
    ended = true;
    failure.path = shown;
    failure.result = data ? FileResult{} : result;
    return data;
  }
};

// Walks the parts from root, each part taken as written when it is "." or ".." and
// otherwise as the first folder entry that matches it ignoring case.
std::optional<std::string> read_ignoring_case(Search& search, const std::string& root,
                                              const std::vector<std::string>& parts866) {
  std::string path = root;
  for (const std::string& part : parts866) {
    if (part == "." || part == "..") {
      path = join(path, part);
      continue;
    }
    std::vector<std::string> entries = search.files.list_dir(path);
    // Sorting makes the chosen entry the first match in byte order rather than in the order the
    // folder was listed.
    std::sort(entries.begin(), entries.end());
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const std::string& e) { return name_matches(e, part); });
    // No match for a part gives up this root without ending the lookup, so the next root is
    // walked.
    if (it == entries.end()) return std::nullopt;
    path = join(path, *it);
  }
  return search.try_read(path, path);
}

}  // namespace

// "dir/sub/f.qst" gives "dir/sub", "/f.qst" gives "/" so the path stays absolute, and "f.qst"
// gives "".
std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::optional<std::string> read_include(FileSystem& files, std::string_view name_as_written,
                                        std::string_view file_name, const std::string& quest_dir,
                                        size_t max_size, IncludeFailure* failure) {
  IncludeFailure ignored;
  IncludeFailure& why = failure ? *failure : ignored;
  why = IncludeFailure{};
  // A lookup that ends without reading anything reports NotFound.
  why.result.status = FileStatus::NotFound;
  if (name_as_written.empty()) return std::nullopt;
  Search search{files, max_size, why};
  const bool absolute = is_separator(name_as_written[0]);
  // Beside the quest first: a quest started from another folder finds its own files.
  std::vector<std::string> roots;
  if (absolute) {
    roots.push_back("/");
  } else {
    if (!quest_dir.empty()) roots.push_back(quest_dir);
    roots.push_back("");
  }
  const std::string utf8 = slashes(utf8_name(name_as_written));
  std::vector<std::string> exact;
  exact.push_back(slashes(file_name));
  // The UTF-8 form is tried as well only when it differs from the Windows-1251 bytes.
  if (utf8 != exact[0]) exact.push_back(utf8);

  for (const std::string& root : roots) {
    for (const std::string& name : exact) {
      // The root "/" supplies the leading separator, so it is dropped here: join("/", "a/b") gives
      // "/a/b". The shown path always uses the UTF-8 form.
      std::string relative = absolute ? name.substr(1) : name;
      std::string shown = join(root, absolute ? utf8.substr(1) : utf8);
      std::optional<std::string> data = search.try_read(join(root, relative), shown);
      if (search.ended) return data;
    }
  }
  std::vector<std::string> parts = split_path(name_as_written);
  // A name made only of separators has no parts to walk.
  if (parts.empty()) return std::nullopt;
  for (const std::string& root : roots) {
    std::optional<std::string> data = read_ignoring_case(search, root, parts);
    if (search.ended) return data;
  }
  return std::nullopt;
}

}  // namespace zok
