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
  // item (found_item); right while VariableStore::tables_version() is `version` (0:
  // never looked up).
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

// What the analysis of a statement yields, as the cache keeps it (its records are
// kept apart, in the cache's table of records).
struct KeptAnalysis {
  uint8_t record_count = 0;   // as the analysis left it (0 after an error)
  StatementError error = StatementError::None;
  ElseState else_state = ElseState::None;  // after the statement
  bool leave_read = false;    // the analysis read instr_leave_spc ...
  bool leave_on = false;      // ... and found it non-zero
  StatementSpan span;
  uint32_t next_pos = 0;      // where the next statement begins
};

// One statement of the designated text, for one value of else_state at its start:
// what the substitution, the analysis, the evaluation and the executor found out
// about it, each through its own operation. Everything here stays right as long as
// the entry lives: the designated text never changes, and the answers that could
// change (the variables a name finds) carry what they depend on.
class CachedStatement {
 public:
  // Substitution: whether the statement holds something to substitute.
  SubstVerdict subst_verdict() const { return subst_verdict_; }
  // The statement's terminator, once it is known to hold nothing to substitute.
  uint32_t subst_end() const { return subst_end_; }
  void note_nothing_to_substitute(uint32_t statement_end) {
    subst_verdict_ = SubstVerdict::NothingToSubstitute;
    subst_end_ = statement_end;
  }

  // Analysis: kept by StatementCache::keep_analysis, valid once analysed().
  bool analysed() const { return analysed_; }
  const KeptAnalysis& analysis() const { return analysis_; }
  uint32_t first_record() const { return first_record_; }  // in StatementCache::records_at

  // The steps of its expression from record 1, once evaluated: Recorded (kept at
  // plan_first() in StatementCache::steps_at), or Direct when the table of steps had no
  // room (evaluated directly each time).
  enum class Plan : uint8_t { Unknown, Recorded, Direct };
  Plan plan() const { return plan_; }
  uint32_t plan_first() const { return plan_first_; }
  void keep_plan(Plan plan, uint32_t first) {
    plan_ = plan;
    plan_first_ = first;
  }

  // The location a goto or proc names, once looked up (the location index never
  // changes once built); kNoTarget before.
  static constexpr uint32_t kNoTarget = UINT32_MAX;
  uint32_t target() const { return target_; }
  void keep_target(uint32_t location) { target_ = location; }

  // The lookups of the names of an assignment: its target and its first operand (see
  // NameMemo for when each is still right).
  NameMemo& target_name() { return names_[0]; }
  NameMemo& first_operand_name() { return names_[1]; }

 private:
  friend class StatementCache;

  SubstVerdict subst_verdict_ = SubstVerdict::Unknown;
  uint32_t subst_end_ = 0;
  bool analysed_ = false;
  KeptAnalysis analysis_;
  uint32_t first_record_ = 0;
  Plan plan_ = Plan::Unknown;
  uint32_t plan_first_ = 0;
  uint32_t target_ = kNoTarget;
  NameMemo names_[2];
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
    return e.analysed_ && (!e.analysis_.leave_read || e.analysis_.leave_on == leave_spaces());
  }
  // Gives back the analysis of entry `e` of the designated text: the records are the
  // cache's.
  void give_back(CachedStatement& e, Statement& out) {
    const KeptAnalysis& a = e.analysis_;
    out.records = records_at(e.first_record_);
    out.record_count = a.record_count;
    out.span = a.span;
    out.next_pos = a.next_pos;
    out.else_state = a.else_state;
    out.error = a.error;
    out.skip_rest_of_line = false;
    out.text = text_;
    out.length = length_;
    out.cached = &e;
    ++hits_;
  }

  // Keeps the analysis of the statement at `start` (from else_state) with its
  // records[0, analysis.record_count); of what the entry knew before, only the
  // substitution's verdict stays. Returns the entry.
  CachedStatement& keep_analysis(uint32_t start, uint8_t else_state,
                                 const KeptAnalysis& analysis, const LineRecord* records);
  const LineRecord* records_at(uint32_t first) const { return records_.data() + first; }
  // Keeps the steps of an expression; false (nothing kept) when the table of steps
  // is full. Never drops entries or records.
  bool keep_steps(const std::vector<EvalStep>& steps, uint32_t& first);
  EvalStep* steps_at(uint32_t first) { return steps_.data() + first; }

  uint32_t size() const { return static_cast<uint32_t>(entries_.size()); }
  // Analyses given back from the cache so far, for tests and figures.
  uint64_t hits() const { return hits_; }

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
  uint64_t hits_ = 0;
  // The entries asked for lately, by their key: a run goes through the same few
  // statements again and again, and this spares it the search of the table. Each is
  // right until the table is emptied (clear() empties these as well); entries never
  // move within the table otherwise.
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
