#pragma once
// Saved games. A saved game is a short script in the quest language: it empties the
// inventory and the variables, sets every variable and item back, and jumps to the
// location where play resumes; restoring runs it like a quest text. The file is in the
// quest's code page with CR LF line ends, in a qs2 container when the quest was one.

#include <string>
#include <string_view>
#include <vector>

#include "options/run_options.hpp"
#include "platform/platform.hpp"
#include "source/container.hpp"
#include "source/loader.hpp"
#include "state/variable_store.hpp"

namespace zok {

// Writes the saved-game script for the store's current state to file_name, with
// resume_label in the final goto, in the quest's character set (in which a restore
// reads it back); wraps it in a qs2 container when the quest was one. The
// file is replaced in one step (FileSystem::replace_file), so a failed save leaves the
// previous saved game as it was, and two games saving at once leave the whole save of
// one of them; failures are reported with platform.report(file_name + ": " + the
// system's reason) and give false.
// A saved game longer than max_size, which no restore would read, is not written: the
// report says "File too large", and the previous saved game stays.
//
// Every line is written whole. A string value with blanks at either end is written
// between two assignments of instr_leave_spc, so that the restore keeps its blanks.
// A variable that no line of the language can bring back (a line end, `;` or `&` in a
// string, a `#...$` that a restore would substitute, a name that the restore would
// read as something else, a number that is not finite, an item with a negative
// count, a character the quest's code page lacks) is named in *lost (when given); the
// script then holds a comment line naming it instead (or, for characters the code
// page lacks, the nearest text it has).
bool save_game(const std::string& file_name, std::string_view resume_label,
               const VariableStore& store, Charset charset, bool as_container, FileSystem& files,
               Platform& platform, Container& container, std::vector<std::string>* lost = nullptr,
               size_t max_size = kMaxSaveSize);

// The saved game of the quest being played, as the `save` statement writes it: its
// file, in the quest's character set and form (what loading the quest found out, read
// at each save), through the files and reports of the platform.
class GameSaver {
 public:
  // Everything given must outlive the saver.
  GameSaver(const std::string& path, const QuestFacts& quest, FileSystem& files,
            Platform& platform, Container& container)
      : path_(path), quest_(quest), files_(files), platform_(platform), container_(container) {}

  // The saved game's file name (UTF-8, as the system names it).
  const std::string& path() const { return path_; }
  // save_game for the store as it is, resuming at resume_label.
  bool save(std::string_view resume_label, const VariableStore& store,
            std::vector<std::string>* lost) {
    return save_game(path_, resume_label, store, quest_.charset, quest_.container, files_,
                     platform_, container_, lost);
  }

 private:
  const std::string& path_;
  const QuestFacts& quest_;
  FileSystem& files_;
  Platform& platform_;
  Container& container_;
};

// The script save_game writes, in CP866 with LF line ends, before conversion; the
// names of the variables it cannot bring back are added to *lost.
std::string saved_game_script(std::string_view resume_label, const VariableStore& store,
                              Charset charset, std::vector<std::string>* lost);

}  // namespace zok
