#pragma once
// A quest read without playing it, as `--check` and `--map` both read it: loaded as
// play loads it (its character set, the qs1 form, a qs2 container, includes, comments,
// continued lines) with the map from each position back to its file and line, its
// locations indexed, and every statement play may come to analysed by play's own
// analyser, each once for every else state it can be met in. What the statements mean
// is the reader's business: the walk hands each one over.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lang/analyser.hpp"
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
  // Where the line that holds a position ends (its CR or NUL, or the text's end), the
  // last answer kept: the statements of one long line find its end once.
  struct LineEnds {
    uint32_t from = 1, to = 0;  // every position of [from, to] ends at to
    uint32_t find(const char* t, uint32_t n, uint32_t p);
  };

 public:
  // What the walk hands each statement to. A walk in parts calls each part's reader on
  // the thread that reads that part, while others read theirs: a reader changes
  // nothing but its own state (its Lookups among it).
  class Reader {
   public:
    virtual ~Reader() = default;
    // A statement analysed from `pos` in else state `state`; main_line: it is on the
    // flow from the text's start or a label, not in an else branch.
    virtual void statement(const Statement& st, uint32_t pos, ElseState state, bool main_line) = 0;
  };
  // Makes the reader of one part of a walk.
  using ReaderMaker = std::function<std::unique_ptr<Reader>()>;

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

  // The same walk in parts, read at once on several threads: the text is cut at
  // line starts where a location begins into up to `parts` parts, and each part has
  // a reader made by `make`. Read one after the other, part 0 first, the parts'
  // statements are the walk's: each part's main line in the order of the parts, then
  // each part's else branches in the reverse order. Returns the readers, in the order
  // of the parts; one reader of the whole walk when the text is not worth cutting, or
  // when a cut turns out not to be where the whole walk would have come (then the
  // walk is read again whole). parts 0: as many as suit the system, for a text long
  // enough to be worth it. `beside` (when given) runs at the same time, on a thread of
  // its own where one is free: work of the caller's that needs no statement.
  std::vector<std::unique_ptr<Reader>> walk_in_parts(const ReaderMaker& make, unsigned parts = 0,
                                                     const std::function<void()>& beside = {});

  const char* text() const { return t_; }
  uint32_t size() const { return n_; }
  uint32_t location_count() const { return count_; }
  const LocationTable& locations() const { return locations_; }
  const SourceMap& source_map() const { return map_; }

  // The questions a reader asks of the text as it goes, each quickest for positions
  // met in the order of the text: they remember where the last answer was found. A
  // reader has lookups of its own, so that readers on several threads never share
  // one.
  class Lookups {
   public:
    explicit Lookups(const QuestReading& reading) : reading_(reading) {}
    // The location whose statements a position belongs to, or location_count() for
    // the text before the first label.
    uint32_t node_of(uint32_t pos);
    // Where the line that holds position p ends (its CR or NUL, or the text's end).
    uint32_t line_end(uint32_t p);
    // The first #...$ of the line from pos on (found: there is one).
    SubstitutionPair substitution(uint32_t pos) {
      return substitutions_.find(reading_.t_, reading_.n_, pos);
    }
    bool substituted(uint32_t pos) { return substitution(pos).found; }
    // The place of a position, and its file and offset alone (SourceMap's locate
    // and origin).
    SourcePlace locate(uint32_t pos) { return reading_.map_.locate(pos, map_hint_); }
    SourcePlace origin(uint32_t pos) const { return reading_.map_.origin(pos, map_hint_); }

   private:
    const QuestReading& reading_;
    uint32_t last_node_ = 0;  // what node_of found last
    LineEnds line_ends_;
    SubstitutionSearch substitutions_;
    mutable SourceMap::Hint map_hint_;
  };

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
  class Walk;

  const std::string& path_;
  const SourceOptions& options_;
  FileSystem& files_;
  QuietPlatform platform_;
  Container container_;
  SourceTable sources_;
  SourceMap map_;
  LocationTable locations_;

  const char* t_ = nullptr;
  uint32_t n_ = 0;
  uint32_t count_ = 0;
  std::vector<uint32_t> starts_;  // each location's start, in text order
};

// A mask for mask_match that a name built by #...$ may match: each #...$ (nested ones
// included) stands for any run, the rest is taken literally.
std::string target_mask(std::string_view target);

}  // namespace zok
