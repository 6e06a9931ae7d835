#pragma once
// A quest read without playing it, as `--check` and `--map` both read it: loaded as
// play loads it (its character set, the qs1 form, a qs2 container, includes, comments,
// continued lines) with the map from each position back to its file and line, its
// locations indexed, and every statement play may come to analysed by play's own
// analyser, each once for every else state it can be met in. What the statements mean
// is the reader's business: the walk hands each one over.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/analyser.hpp"
#include "lang/statement_cache.hpp"
#include "lexicon/lexicon.hpp"
#include "options/run_options.hpp"
#include "platform/platform.hpp"
#include "platform/quiet_platform.hpp"
#include "source/container.hpp"
#include "source/location_table.hpp"
#include "source/source_map.hpp"
#include "source/source_table.hpp"

namespace zok {

class QuestReading {
 public:
  // What the walk hands each statement to.
  class Reader {
   public:
    virtual ~Reader() = default;
    // A statement analysed from `pos` in else state `state`; main_line: it is on the
    // flow from the text's start or a label, not in an else branch.
    virtual void statement(const Statement& st, uint32_t pos, ElseState state, bool main_line) = 0;
  };

  // qs2 containers open with key_material.
  QuestReading(const std::string& path, const SourceOptions& options, FileSystem& files,
               std::string_view key_material);

  // Loads the quest and indexes its locations; false when it cannot be read. Lines
  // for the error output (a quest or an included file that cannot be read, an
  // unsupported or damaged container) are added to problems either way.
  bool load(std::vector<std::string>& problems);

  // Reads the statements from the text's start as play does, one after the other: the
  // then branch of an `if` as the statement after it (an `else` ends it), its else
  // branch (when it has one) later as a branch of its own that ends with its line.
  void walk(Reader& reader);

  const char* text() const { return t_; }
  uint32_t size() const { return n_; }
  uint32_t location_count() const { return count_; }
  const LocationTable& locations() const { return locations_; }
  const SourceMap& source_map() const { return map_; }
  QuietPlatform& platform() { return platform_; }

  // The location whose statements a position belongs to, or location_count() for the
  // text before the first label. Quickest for positions met in the order of the text.
  uint32_t node_of(uint32_t pos);
  // Where the line that holds position p ends (its CR or NUL, or the text's end).
  uint32_t line_end(uint32_t p);
  // The first #...$ of the line from pos on (found: there is one).
  SubstitutionPair substitution(uint32_t pos) { return substitutions_.find(t_, n_, pos); }
  bool substituted(uint32_t pos) { return substitution(pos).found; }

  // The locations play may reach with no way on leading there: reach(i) for the
  // common location, the common_ locations once `common` is assigned, and each
  // location a target built by #...$ may name (a mask of `dynamic_masks`); then
  // action(i, added) for each item action, `added` when its item may be added: an
  // `inv` action always, one whose name begins with a name of `items`, or one that a
  // mask of item names built by #...$ (`item_masks`) matches.
  void reach_without_ways(bool common_assigned, const std::vector<std::string>& dynamic_masks,
                          const std::vector<std::string_view>& items,
                          const std::vector<std::string>& item_masks,
                          const std::function<void(uint32_t)>& reach,
                          const std::function<void(uint32_t, bool)>& action) const;

  std::string_view record_text(const Statement& st, int i) const { return st.text_of(st.records[i]); }
  // The text from record i to the statement's end.
  std::string_view rest_from(const Statement& st, int i) const;

 private:
  static constexpr uint32_t kNoStop = UINT32_MAX;
  void walk_from(Reader& reader, uint32_t pos, ElseState state, uint32_t stop, bool main_line);

  const std::string& path_;
  const SourceOptions& options_;
  FileSystem& files_;
  QuietPlatform platform_;
  Container container_;
  SourceTable sources_;
  SourceMap map_;
  LocationTable locations_;
  StatementCache cache_;  // never designated: each statement is read once
  Analyser analyser_{cache_};
  // The searches over the text, answered once for each line.
  SubstitutionSearch substitutions_;
  ElseSearch elses_;
  uint32_t line_from_ = 1, line_to_ = 0;  // every position of [from, to] ends at to

  const char* t_ = nullptr;
  uint32_t n_ = 0;
  uint32_t count_ = 0;
  std::vector<uint32_t> starts_;  // each location's start, in text order
  uint32_t last_node_ = 0;        // what node_of found last

  Statement st_;
  // Statements analysed: bit 2 * pos + (else state held) for each start.
  std::vector<bool> seen_;
  struct Branch {
    uint32_t pos;
    ElseState state;
    uint32_t stop;
  };
  std::vector<Branch> branches_;  // else branches still to read
};

// A mask for mask_match that a name built by #...$ may match: each #...$ (nested ones
// included) stands for any run, the rest is taken literally.
std::string target_mask(std::string_view target);

}  // namespace zok
