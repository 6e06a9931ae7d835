#pragma once
// The statement cache: what the analysis of a statement of one unchanging text (the
// quest) yields, kept by the statement's start so that a statement run again is not
// analysed again, and the substitution's verdict that a statement holds nothing to
// substitute. The analyser and the substitution decide when an entry may be used;
// this table only keeps them.

#include <cstdint>
#include <vector>

#include "lang/line_record.hpp"

namespace zok {

// One statement of the designated text, for one value of else_state at its start.
struct CachedStatement {
  // Substitution: 0 not known yet, 1 nothing to substitute (subst_end is then the
  // statement's terminator).
  uint8_t subst_verdict = 0;
  uint32_t subst_end = 0;

  // Analysis: valid once analysed is set.
  bool analysed = false;
  uint8_t record_count = 0;   // as the analysis left it (0 after an error)
  int8_t error = 0;           // the error code of the analysis, 0 for none
  ElseState else_state = ElseState::None;  // after the statement
  bool leave_read = false;    // the analysis read instr_leave_spc ...
  bool leave_on = false;      // ... and found it non-zero
  uint32_t first_record = 0;  // records[0, record_count) in StatementCache::records
  StatementSpan span;
  uint32_t next_pos = 0;      // where the next statement begins
};

class StatementCache {
 public:
  // Makes text[0, length) the designated text. Designating another text (or the same
  // address with another length) drops every entry. The caller guarantees that the
  // bytes of the designated text do not change while it stays designated; forget()
  // must be called before they could.
  void designate(const char* text, uint32_t length);
  void forget();  // drops every entry and the designation

  // Whether text[0, length) is the designated text.
  bool holds(const char* text, uint32_t length) const {
    return text != nullptr && text == text_ && length == length_;
  }

  // The entry of the statement at `start` analysed from else_state `else_state`
  // (0 or 1), made empty when there is none. The reference stays valid until the
  // next call of any other member; the last entry asked for is remembered, so asking
  // twice in a row costs a comparison.
  CachedStatement& entry(uint32_t start, uint8_t else_state) {
    const uint64_t key = ((static_cast<uint64_t>(start) << 1) | (else_state & 1u)) + 1;
    return key == last_key_ ? entries_[last_index_] : find_or_add(key);
  }

  // Keeps the analysis of the statement at `start` (from else_state) with its
  // records[0, analysis.record_count); the entry's substitution verdict stays.
  void keep_analysis(uint32_t start, uint8_t else_state, CachedStatement analysis,
                     const LineRecord* records);
  const LineRecord* records_at(uint32_t first) const { return records_.data() + first; }

  uint32_t size() const { return static_cast<uint32_t>(entries_.size()); }
  // Analyses given back from the cache (counted by the analyser), for tests and figures.
  uint64_t hits = 0;

 private:
  // When either table would pass its bound, the cache starts again empty (a quest
  // that runs more statements than that keeps working, only slower). With the spare
  // room of growing tables an entry takes up to about 150 bytes with its slots and a
  // record up to 32: at most about 30 MB in all.
  static constexpr uint32_t kMaxEntries = 1u << 17;
  static constexpr uint32_t kMaxRecords = 1u << 18;

  CachedStatement& find_or_add(uint64_t key);
  void clear();
  void grow();

  const char* text_ = nullptr;
  uint32_t length_ = 0;
  // Open addressing with linear probing: keys are (start << 1 | else_state) + 1 (as
  // entry() makes them), 0 is an empty slot; the table is at most half full.
  struct Slot {
    uint64_t key = 0;
    uint32_t index = 0;
  };
  std::vector<Slot> slots_;
  std::vector<CachedStatement> entries_;
  std::vector<LineRecord> records_;
  uint64_t last_key_ = 0;
  uint32_t last_index_ = 0;
};

}  // namespace zok
