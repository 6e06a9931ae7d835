#pragma once
// Packing for quest authors (--pack=FORM:FILE): writes a quest file's bytes, exactly as
// they are (a UTF-8 quest's in Windows-1251), in the qs2 container or in the qs1
// scrambled form, so that a quest can be published in either form and plays exactly
// like its source (qs1 needs option c).
// Included files are not touched: each is packed on its own if wanted (a qs1 quest's
// includes are unscrambled too, a qs2 quest's are recognised by their content).

#include <string>
#include <string_view>
#include <vector>

#include "options/run_options.hpp"
#include "platform/platform.hpp"

namespace zok {

// form is "qs2" or "qs1". Returns 0 when out_path has been written (replaced in one
// step, FileSystem::replace_file); 1 otherwise, with *error set to what to print after
// "zok_dos: " (the file and the system's message, or what is wrong with the form). It
// refuses, writing nothing, when out_path names the quest file itself or one of the
// files it includes (quest_source_files, the quest loaded with `options`: the same
// file under any name, a link to it too), or the quest file is a qs2 container
// already. A quest file that looks like UTF-8 (looks_like_utf8) is packed in
// Windows-1251; when it holds characters that Windows-1251 lacks, *warning (when
// given) names the file and the line of the first.
int pack_quest(const std::string& quest_path, const std::string& form, const std::string& out_path,
               FileSystem& files, std::string_view key_material, std::string* error,
               std::string* warning = nullptr, const SourceOptions& options = {});

// The files a quest is made of, as loading it with `options` finds them: the quest
// file and every file spliced into it at any depth, each once, by the path it was read
// from. A quest that cannot be loaded gives only its own path; nothing is shown.
std::vector<std::string> quest_source_files(const std::string& quest_path,
                                            const SourceOptions& options, FileSystem& files,
                                            std::string_view key_material);

}  // namespace zok
