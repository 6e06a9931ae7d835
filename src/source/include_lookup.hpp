#pragma once
// Finding the file an include names on this machine. Quests were written for DOS,
// whose file names ignore case and separate folders with a backslash; files here may
// be named in UTF-8 or in the quest's own Windows-1251 bytes.

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace zok {

// Why an include could not be spliced in, when the file it names was found.
struct IncludeFailure {
  std::string path;   // the path that was tried (the name in UTF-8 where it was written so)
  FileResult result;  // status NotFound when no file of that name was found
};

// Reads the file an include names: name_as_written is the name in CP866 as the quest
// held it, file_name the same in Windows-1251. A backslash (or slash) separates
// folders; a name that begins with one is absolute. A relative name is looked up in
// quest_dir (the quest file's folder, "" for the current one) and then in the current
// folder. The exact name (its Windows-1251 bytes, or its UTF-8 form) is tried in both
// places first; then each part of the path may match a name that differs only in case
// (CP866 folding, the folder's names read as UTF-8 or as Windows-1251), the first such
// name in byte order being taken, again beside the quest first. Only regular files of
// at most max_size bytes are read (FileSystem::read_file). The search ends at the
// first path that names something: nullopt, with *failure telling why, when that is
// not a file that could be read, or when nothing was found.
std::optional<std::string> read_include(FileSystem& files, std::string_view name_as_written,
                                        std::string_view file_name, const std::string& quest_dir,
                                        size_t max_size, IncludeFailure* failure);

// The folder part of a path given on the command line ("" when there is none).
std::string folder_of(const std::string& path);

}  // namespace zok
