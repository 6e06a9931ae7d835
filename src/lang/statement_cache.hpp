#pragma once
// The statement cache: what the analysis of a statement of one unchanging text (the
// quest) yields, kept by the statement's start so that a statement run again is not
// analysed again, and the substitution's verdict that a statement holds nothing to
// substitute. The analyser and the substitution decide when an entry may be used;
// this table only keeps them.

#include <array>
#include <cstdint>
#include <vector>

#include "lang/line_record.hpp"
#include "state/variable_store.hpp"

namespace zok {

// One step of the evaluation of an expression, written down the first time it is
// evaluated and done again after that (see Evaluator::evaluate).
struct EvalStep {
  enum class Kind : uint8_t {
    PushNumber,    // the number `number`
    PushName,      // the variable or item that `record` names (the lookup kept below)
    PushOther,     // the operand of `record` as it is found each time (rnd, time, a quote)
    Apply,         // the operator `op`
    StopIfFailed,  // a division by zero so far: stop, `record` is the next record
    SetStatus,     // the status becomes `status`
    End,           // the end; `record` is the last record examined; `status` LeftOver
                   // when a result that is still ok is left over after all
    NameOpNumber,  // the next four steps (PushName, PushNumber, Apply, End) at once,
                   // when the name holds no text: `record` the name, `op` the
                   // operator, `number` the number, `last_record` the End's record
  };
  Kind kind = Kind::End;
  Token op = Token::End;                // Apply, NameOpNumber: the operator
  EvalStatus status = EvalStatus::Ok;   // SetStatus, End
  bool after_count_gap = false;         // Push*: the operand follows a count gap
  uint32_t record = 0;
  uint32_t last_record = 0;             // NameOpNumber
  // PushName, NameOpNumber: what the lookup of the name found, a variable or else an
  // item (found_item), valid while the store's name tables are at `version` (0: never
  // looked up).
  bool found_item = false;
  double number = 0;
  const Variable* found = nullptr;
  uint64_t version = 0;
};
static_assert(sizeof(EvalStep) <= 40, "the table of steps counts on 40 bytes a step");

// What the substitution found out about a statement of the designated text.
enum class SubstVerdict : uint8_t {
  Unknown,              // not looked at yet, or it holds a #...$ (looked at each time)
  NothingToSubstitute,  // it holds no #...$: it is analysed as it stands
};

// One statement of the designated text, for one value of else_state at its start.
struct CachedStatement {
  // Substitution: whether the statement holds something to substitute (subst_end is
  // the statement's terminator once it is known to hold nothing).
  SubstVerdict subst_verdict = SubstVerdict::Unknown;
  uint32_t subst_end = 0;

  // Analysis: valid once analysed is set.
  bool analysed = false;
  uint8_t record_count = 0;   // as the analysis left it (0 after an error)
  StatementError error = StatementError::None;
  ElseState else_state = ElseState::None;  // after the statement
  bool leave_read = false;    // the analysis read instr_leave_spc ...
  bool leave_on = false;      // ... and found it non-zero
  uint32_t first_record = 0;  // records[0, record_count) in StatementCache::records
  StatementSpan span;
  uint32_t next_pos = 0;      // where the next statement begins

  // The steps of its expression from record 1, once evaluated.
  enum class Plan : uint8_t { Unknown, Recorded, Direct };
  Plan plan = Plan::Unknown;
  uint32_t plan_first = 0;    // in StatementCache::steps_at

  // What the statement's names find, kept as long as the answer cannot change: the
  // location a goto or proc names (the index never changes once built; kNoTarget: not
  // looked up yet), and the variables an assignment's target (0) and first operand (1)
  // name, while the store's name tables stay as they were.
  static constexpr uint32_t kNoTarget = UINT32_MAX;
  uint32_t target = kNoTarget;
  NameMemo names[2];
};


class StatementCache {
 public:
  // Makes text[0, length) the designated text. Designating another text (or the same
  // address with another length) drops every entry. The caller guarantees that the
  // bytes of the designated text do not change while it stays designated; forget()
  // must be called before they could.
  void designate(const char* text, uint32_t length) {
    if (text != text_ || length != length_) designate_another(text, length);
  }
  void forget();  // drops every entry and the designation

  // Whether text[0, length) is the designated text.
  bool holds(const char* text, uint32_t length) const {
    return text != nullptr && text == text_ && length == length_;
  }

  // The entry of the statement at `start` analysed from else_state `else_state`
  // (0 or 1), made empty when there is none. The reference stays valid until the
  // next call of any other member; the entries asked for lately are remembered, so
  // asking for one of them again costs a comparison.
  CachedStatement& entry(uint32_t start, uint8_t else_state) {
    const uint64_t key = ((static_cast<uint64_t>(start) << 1) | (else_state & 1u)) + 1;
    const Recent& r = recent_[recent_slot(key)];
    return key == r.key ? entries_[r.index] : find_or_add(key);
  }

  // Whether the analysis of `e` may be given back for a statement analysed with
  // instr_leave_spc on or off (see Analyser::analyse); leave_spaces() tells which, and
  // is asked only when it matters.
  template <class LeaveSpaces>
  static bool usable(const CachedStatement& e, LeaveSpaces leave_spaces) {
    return e.analysed && (!e.leave_read || e.leave_on == leave_spaces());
  }
  // Gives back the analysis of entry `e` of the designated text: the records are the
  // cache's.
  void give_back(CachedStatement& e, Statement& out) {
    out.records = records_at(e.first_record);
    out.record_count = e.record_count;
    out.span = e.span;
    out.next_pos = e.next_pos;
    out.else_state = e.else_state;
    out.error = e.error;
    out.skip_rest_of_line = false;
    out.text = text_;
    out.length = length_;
    out.cached = &e;
    ++hits;
  }

  // Keeps the analysis of the statement at `start` (from else_state) with its
  // records[0, analysis.record_count); the entry's substitution verdict stays.
  void keep_analysis(uint32_t start, uint8_t else_state, CachedStatement analysis,
                     const LineRecord* records);
  const LineRecord* records_at(uint32_t first) const { return records_.data() + first; }
  // Keeps the steps of an expression; false (nothing kept) when the table of steps
  // is full. Never drops entries or records.
  bool keep_steps(const std::vector<EvalStep>& steps, uint32_t& first);
  EvalStep* steps_at(uint32_t first) { return steps_.data() + first; }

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
  static constexpr uint32_t kMaxSteps = 1u << 18;  // 40 bytes each

  CachedStatement& find_or_add(uint64_t key);
  void designate_another(const char* text, uint32_t length);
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
  std::vector<EvalStep> steps_;
  // The entries asked for lately, by their key: a run goes through the same few
  // statements again and again, and this spares it the search of the table.
  struct Recent {
    uint64_t key = 0;  // 0: empty
    uint32_t index = 0;
  };
  static constexpr uint32_t kRecent = 64;
  static uint32_t recent_slot(uint64_t key) {
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ULL) >> 58);  // 6 bits
  }
  std::array<Recent, kRecent> recent_{};
};

}  // namespace zok
