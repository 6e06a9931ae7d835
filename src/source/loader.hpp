#pragma once
// Loading a quest file, in any of its forms (plain Windows-1251, CP866 or UTF-8 text
// with CR LF or LF line ends, the qs1 scrambled form, a qs2 container), into the one
// prepared CP866 text with CR LF line ends that the rest of the player reads: byte 0
// NUL, the text with includes spliced in, comments removed and continued lines
// joined, then CR LF "end" CR LF. The same loader reads a saved
// game's script into the restore buffer.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "options/run_options.hpp"
#include "platform/platform.hpp"
#include "source/code_page.hpp"
#include "source/container.hpp"
#include "source/source_map.hpp"
#include "source/source_table.hpp"

namespace zok {

// What loading the quest file found out; its saved games are read and written by it.
struct QuestFacts {
  bool container = false;  // the quest file was a qs2 container
  Charset charset = Charset::Windows1251;  // the character set of the quest's text
};

// The words that follow `include "NAME"` where an include stays in the text (CP866,
// beginning with ": "): the loader's reports on the screen and the quest checker's.
const std::string& include_problem_text(IncludeProblem problem);

// Results of load_quest.
inline constexpr int kLoaded = 0;
inline constexpr int kLoadFailed = 1;  // cannot be read (or a save script not acceptable)
// 2 and 3 as for the container: kUnsupportedVersion, kDamagedContainer.

// Includes nest at most this deep; a deeper one (a file that includes itself, directly
// or through others) stays in the text as written.
inline constexpr int kMaxIncludeDepth = 64;
// The longest prepared text: positions in it are 32-bit.
inline constexpr size_t kMaxTextSize = UINT32_MAX;
// Included files may make the text at most this much longer than the quest file. A
// file that includes itself twice would otherwise double the text at each of the
// nesting levels, up to the 4 GiB of kMaxTextSize.
inline constexpr size_t kMaxIncludeGrowth = size_t{256} << 20;
// The longest saved game that is read (and written): a few lines for each variable of
// a game, bounded like the growth by includes, so that a saved game of gigabytes (a
// sparse file, one the player did not write) is refused by its size at once.
inline constexpr size_t kMaxSaveSize = size_t{256} << 20;
// The error colour of the include reports.
inline constexpr uint8_t kIncludeReportAttr = 11;

class QuestLoader {
 public:
  QuestLoader(const SourceOptions& options, FileSystem& files, Platform& platform,
              Container& container, SourceTable& sources)
      : options_(options), files_(files), platform_(platform), container_(container),
        sources_(sources) {}

  // Reads the quest into sources.entries[0] (entries then holds exactly that one
  // text), unscrambling it and its includes with option c; *facts (when given) gets
  // what the load found out. Each file (the quest, each include) is read in the
  // character set of the options, or judged on its own (UTF-8 or Windows-1251). A file
  // that cannot be read (also one that is no regular file, or longer than the text may
  // be) is reported through platform.report ("path: message") with result 1; an
  // unsupported or damaged container prints its message on the screen with result 2 or
  // 3, and entries is left as it was. When the keyboard has gone meanwhile (Ctrl-C),
  // the load stops with result 1.
  // Includes are looked up beside the quest first (read_include). An include that is
  // nested too deep, is an unsupported or damaged container, or would make the text too
  // long (longer than kMaxTextSize, or longer than the quest file by more than
  // kMaxIncludeGrowth; a file longer than that is not even read) stays in the text and
  // is reported once on the screen in the error colour. One that names no file stays
  // silently; one that names something that cannot be read (no regular file, no
  // permission) stays and is reported through platform.report.
  // With a map, also fills it: where each byte of the text came from and what the
  // load passed over (for the quest checker; play loads without one).
  int load_quest(const std::string& path, QuestFacts* facts = nullptr, SourceMap* map = nullptr);
  // Reads a saved game's script for the quest `quest` into sources.restore_buffer, with
  // no includes and no comment removal, in the character set it was written in, never
  // judged from its bytes: the quest's (the player's own saved games and the DOS
  // player's), or UTF-8 when it begins with the byte order mark (an editor wrote it).
  // Its line ends are settled as a quest file's are. A container is accepted; a plain
  // script only when the quest was not a container. Otherwise the result is 1, 2 or 3
  // with no message (a file that cannot be read, also one that is no regular file or
  // longer than kMaxSaveSize, is still reported), and there is no restore buffer.
  int load_save_script(const std::string& path, const QuestFacts& quest);
  // Drops the saved game's script once it has run.
  void drop_save_script() { sources_.restore_buffer.reset(); }

  // For tests: a smaller nesting limit, text size limit and growth by includes.
  void set_limits(int max_include_depth, size_t max_text_size,
                  size_t max_include_growth = kMaxIncludeGrowth) {
    max_include_depth_ = max_include_depth;
    max_text_size_ = max_text_size;
    max_include_growth_ = max_include_growth;
  }
  // For tests: a smaller limit of saved games.
  void set_save_limit(size_t max_save_size) { max_save_size_ = max_save_size; }

 private:
  friend class LoaderIncludes;

  // The bytes of a quest file or include as CP866 with CR LF line ends: unscrambled
  // with option c, converted from its character set (the options' one, else judged
  // from the bytes by file_charset), every LF given its CR (settle_line_ends). When a
  // UTF-8 file holds characters CP866 lacks, the first one's line is reported on the
  // screen with name_cp866 (report_substitution). Returns the character set the file
  // was read in. *lacking (when given) gets every character the conversion had no
  // place for.
  Charset prepare_bytes(std::string& data, std::string_view name_cp866,
                        std::vector<LackingCharacter>* lacking = nullptr);
  // Writes "NAME:LINE: предупреждение: ..." in the error colour: characters of a UTF-8
  // file that CP866 lacks were replaced, the first of them on that line.
  void report_substitution(std::string_view name_cp866, uint32_t line);
  // Writes "NAME:LINE: предупреждение: байт не из UTF-8, ..." in the error colour: a
  // file that is UTF-8 but for a stray byte on that line was read as Windows-1251.
  void report_stray_byte(std::string_view name_cp866, uint32_t line);
  // The whole file, of at most max_size bytes; reported ("path: message") and nullopt
  // when it cannot be read or is too large.
  std::optional<std::string> read_whole(const std::string& path, size_t max_size);
  // Writes one include report line in the error colour, once per problem and name.
  void report_include(IncludeProblem problem, std::string_view name);

  const SourceOptions& options_;
  FileSystem& files_;
  Platform& platform_;
  Container& container_;
  SourceTable& sources_;
  int max_include_depth_ = kMaxIncludeDepth;
  size_t max_text_size_ = kMaxTextSize;
  size_t max_include_growth_ = kMaxIncludeGrowth;
  size_t max_save_size_ = kMaxSaveSize;
  std::set<std::pair<IncludeProblem, std::string>> reported_;
};

}  // namespace zok
