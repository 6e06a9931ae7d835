#pragma once
// The variable store: every named value of a quest — numeric and string variables,
// inventory items with their counts, the visit counters of locations and the special
// variables through which a quest steers the player. Names are CP866 byte strings,
// looked up case-insensitively; of several variables with the same name and item
// flag the newest is found. A creation-ordered list serves listings, saved games and
// mass deletion. While replay_counter is non-zero nothing is created or assigned.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/fold.hpp"
#include "lexicon/name_index.hpp"
#include "state/location_names.hpp"

namespace zok {

// The kinds of special variables. Kind 0 is everything the quest makes; the others
// are never removed by mass deletion and only zeroed by single deletion.
enum class VariableKind : uint8_t {
  Ordinary = 0,
  VisitCounter = 1,
  Common = 3,
  Inventory = 4,
  ClearScreen = 5,
  Style = 6,
  LocationText = 7,
  HidePhantoms = 8,
  Music = 9,
  TokenDelimiters = 10,
  Precision = 11,
  InstrLeaveSpaces = 12,
  Delay = 13,
};

// What few variables have (a text, item actions), kept apart, so that the many
// others carry one pointer for it: an absent value reads as an empty one.
template <class T>
class Rare {
 public:
  const T& get() const { return value_ ? *value_ : kEmpty; }
  operator const T&() const { return get(); }
  // The value, made when there was none.
  T& edit() {
    if (!value_) value_ = std::make_unique<T>();
    return *value_;
  }
  void assign(std::string_view text) { edit().assign(text); }
  bool empty() const { return !value_ || value_->empty(); }
  size_t size() const { return value_ ? value_->size() : 0; }
  friend bool operator==(const Rare& a, const T& b) { return a.get() == b; }

 private:
  static inline const T kEmpty{};
  std::unique_ptr<T> value_;
};

struct Variable {
  double value = 0;           // the number; an item's count; 0 for a string
  Rare<std::string> text;     // a string variable's text
  bool is_item = false;
  bool is_string = false;
  VariableKind kind = VariableKind::Ordinary;
  uint32_t id = 0;            // owned by the store: its place in the store's pool
  std::string name;           // as first written, case kept

  // Creation order (owned by the store; do not change).
  Variable* next = nullptr;
  // Owned by the store, as places in its pool (kNoVariable for none): the variable
  // before this one in creation order, the next older one of the same name and item
  // flag.
  static constexpr uint32_t kNoVariable = UINT32_MAX;
  uint32_t previous = kNoVariable;
  uint32_t shadowed = kNoVariable;
};

enum class AssignMode { Add = 0, Set = 1 };

// What a lookup of one name found, kept by the one who looks it up again and again (a
// statement of the quest): valid while the store's name tables are as they were.
struct NameMemo {
  uint64_t version = 0;  // the tables_version it was found at; 0: never
  Variable* found = nullptr;
};
enum class DeleteScope { Variables = 0, Items = 1, Everything = 2 };

// Implemented by the console: a number assigned to one of the style variables
// becomes the console's setting.
class StyleHook {
 public:
  virtual ~StyleHook() = default;
  virtual void apply_style_number(const Variable& variable, double number) = 0;
};

// The special variables, in their order of creation.
struct SpecialVariables {
  Variable* inv = nullptr;
  Variable* common = nullptr;
  Variable* clrscr = nullptr;
  Variable* text_color = nullptr;    // Style_DOS_TextColor
  Variable* button_color = nullptr;  // Style_DOS_ButtonColor
  Variable* cursor_color = nullptr;  // Style_DOS_CursorColor
  Variable* fill_eol = nullptr;      // Style_DOS_FillEol
  Variable* current_loc = nullptr;
  Variable* previous_loc = nullptr;
  Variable* hide_phantoms = nullptr;
  Variable* music = nullptr;
  Variable* last_btn_caption = nullptr;
  Variable* tokens_delim = nullptr;
  Variable* fp_prec = nullptr;
  Variable* instr_leave_spc = nullptr;
  Variable* zok_delay = nullptr;
};

class VariableStore {
 public:
  explicit VariableStore(const LocationNames& locations);
  ~VariableStore();
  VariableStore(const VariableStore&) = delete;
  VariableStore& operator=(const VariableStore&) = delete;

  void set_style_hook(StyleHook* hook) { style_hook_ = hook; }

  // Lookup. A name in double quotes (at least two bytes) is a literal: found as the
  // string variable of that name, or created with the literal as its name and text
  // (not during a replay). Without item, a name beginning with `Inv_` (any case)
  // drops the prefix and searches the items. Returns the newest match or nullptr.
  Variable* find_variable(std::string_view name, bool item) {
    RecentLookup* recent = recent_slot(name, item);
    if (recent != nullptr && recent->version == tables_version_ && recent->item == item &&
        recent->length == name.size()) {
      size_t i = 0;
      while (i < name.size() && recent->name[i] == name[i]) ++i;
      if (i == name.size()) return recent->found;
    }
    return find_variable_slow(name, item, recent);
  }
  // find_variable, answered from `memo` while the name tables have not changed since it
  // was kept (a quoted name is looked up each time: it may make its variable).
  Variable* find_variable(std::string_view name, bool item, NameMemo& memo) {
    if (memo.version == tables_version_) return memo.found;
    Variable* v = find_variable(name, item);
    if (!is_literal(name)) memo = NameMemo{tables_version_, v};
    return v;
  }
  // find_variable, then nullptr when the variable found is not of the wanted type:
  // the newest variable of a name hides an older one of the other type.
  Variable* find_variable_of_type(std::string_view name, bool item, bool want_string,
                                  NameMemo* memo = nullptr);
  // A name in double quotes (at least two bytes): a literal text.
  static bool is_literal(std::string_view name) {
    return name.size() >= 2 && name.front() == '"' && name.back() == '"';
  }

  // New variables (nullptr during a replay).
  Variable* create_number(double value, bool item, VariableKind kind, std::string_view name);
  Variable* create_string(bool item, VariableKind kind, std::string_view name,
                          std::string_view text);
  // The actions of an item: the use_ locations whose label after `use_` begins with
  // its name (use_apple, use_apple_eat, use_apples_drop for apple), in text order.
  std::vector<uint32_t> item_actions(const Variable& item) const;
  // Replaces a string variable's text (also during a replay).
  void set_text(Variable& variable, std::string_view text);

  // The numeric assignment of every statement that stores a number, with its effects
  // on styles, `common` and `fp_prec`; an item that drops to 0 or below is deleted.
  // memo (when given): the lookup of the name, kept by the caller.
  void assign_number(double value, bool item, std::string_view name, AssignMode mode,
                     NameMemo* memo = nullptr);
  // The string assignment of `instr` and `tokens`.
  void assign_string(bool item, std::string_view name, std::string_view text);

  // Removes a variable, or only zeroes a special one while protect_specials is set.
  void delete_variable(Variable* variable);
  void delete_all(DeleteScope scope);

  // Visit counters, one per location except `common`, in text order: `count_` and
  // the label, or the bare label without the prefix. Made once after the index.
  void create_visit_counters(bool count_prefix);
  // The counter of a location, or nullptr (the common location has none).
  Variable* visit_counter(uint32_t location) const {
    if (location >= visit_counters_.size() || visit_counters_[location] == Variable::kNoVariable) {
      return nullptr;
    }
    return variable_at(visit_counters_[location]);
  }

  // Creates the special variables once per program run, in their fixed order.
  void create_specials(double delay_default, uint8_t text_color, uint8_t button_color,
                       uint8_t cursor_color);
  const SpecialVariables& specials() const { return specials_; }

  // Creation order.
  Variable* first() const { return first_; }

  // Counts every change of the name tables (a variable made or removed): a lookup of a
  // name without quotes gives the same answer while it stays the same.
  uint64_t tables_version() const { return tables_version_; }

  uint32_t variable_count() const { return variable_count_; }
  uint32_t item_count() const { return item_count_; }
  uint32_t total_count() const { return total_count_; }

  // Replay runs: a location shown again (after the inventory, an item action, a
  // restore) changes nothing; while the replay counter is not 0, creation and
  // assignment do nothing. start_replay sets it to 2: the start of the next run counts
  // it down to 1 and that run is the replay; the start of the run after it ends it.
  void start_replay() { replay_counter_ = 2; }
  void stop_replay() { replay_counter_ = 0; }
  void count_down_replay() {
    if (replay_counter_ != 0) --replay_counter_;
  }
  bool replaying() const { return replay_counter_ != 0; }
  uint8_t replay_counter() const { return replay_counter_; }
  // While set (always, in play), deleting a special variable only zeroes it.
  void set_protect_specials(bool on) { protect_specials_ = on; }

  // Number formats that fp_prec controls: "%6.2f" for listings, "%.2f" for text.
  const std::string& list_format() const { return list_format_; }
  const std::string& text_format() const { return text_format_; }

  const LocationNames& locations() const { return locations_; }

  // The location selected as common (locations().count() for none): assigning the
  // special variable `common` selects `common` or `common_N`; the game loop sets it at
  // the start of every game.
  uint32_t common_location() const { return common_location_; }
  void set_common_location(uint32_t location) { common_location_ = location; }

 private:
  // Where the variables live: blocks of a fixed number of places, never moved, taken
  // from slabs of one or more blocks; a variable removed is emptied and its place
  // serves the next one created. A quest with a quarter of a million locations has as
  // many visit counters: one allocation each would be most of its loading time.
  static constexpr uint32_t kBlockBits = 10;
  static constexpr uint32_t kBlock = 1u << kBlockBits;
  Variable* make_variable();
  void free_variable(Variable* v);
  // Makes sure that n more variables can be made without a new slab.
  void reserve_variables(size_t n);
  Variable* variable_at(uint32_t id) const {
    return &blocks_[id >> kBlockBits][id & ((1u << kBlockBits) - 1)];
  }

  // Recent answers of find_variable for names without quotes, each valid while
  // tables_version_ has the value it was found under: every change of the name
  // tables (a variable linked or unlinked) counts it up. A quest reads a few names
  // again and again; these answers spare hashing them. Negative answers are kept too.
  static constexpr size_t kRecentLookups = 16;
  static constexpr size_t kRecentNameMax = 22;
  struct RecentLookup {
    uint64_t version = 0;  // 0: empty (tables_version_ starts at 1)
    Variable* found = nullptr;
    bool item = false;
    uint8_t length = 0;
    char name[kRecentNameMax] = {};
  };
  // The slot a name's answer is kept in, or nullptr when the name is too long or
  // quoted.
  RecentLookup* recent_slot(std::string_view name, bool item) {
    const size_t n = name.size();
    if (n == 0 || n > kRecentNameMax || name[0] == '"') return nullptr;
    const size_t h = n + static_cast<uint8_t>(name[0]) + 7u * static_cast<uint8_t>(name[n - 1]) +
                     (item ? 5u : 0u);
    return &recent_[h % kRecentLookups];
  }
  // find_variable without the recent answers; keeps its answer in `recent` if given.
  Variable* find_variable_slow(std::string_view name, bool item, RecentLookup* recent);

  // The lookup without quote or `Inv_` handling: the newest variable of exactly this
  // name (under folding) and item flag, or nullptr.
  Variable* find_exact(std::string_view name, bool item) const;
  // Appends a variable of the pool to the creation order and makes it the newest of
  // its name.
  Variable* link_new(Variable* v);
  Variable* link_new(Variable* v, uint32_t name_hash);
  // Removes from both the creation order and the name table, updates the counters and
  // frees the variable.
  void unlink(Variable* v);
  // Drops the store's own references to a special variable about to be freed.
  void forget_special(const Variable* v);
  // The common location for a value assigned to `common`.
  void select_common(double value);
  // Rebuilds list_format and text_format for n digits after the point.
  void set_precision(int digits);

  const LocationNames& locations_;
  uint32_t common_location_ = 0;
  uint8_t replay_counter_ = 0;
  bool protect_specials_ = true;
  StyleHook* style_hook_ = nullptr;
  SpecialVariables specials_;
  std::vector<uint32_t> visit_counters_;  // pool places, by location
  Variable* first_ = nullptr;
  Variable* last_ = nullptr;
  uint32_t variable_count_ = 0;
  uint32_t item_count_ = 0;
  uint32_t total_count_ = 0;
  RecentLookup recent_[kRecentLookups];
  uint64_t tables_version_ = 1;
  std::string list_format_ = "%6.2f";
  std::string text_format_ = "%.2f";
  // The newest variable of each name, one index for non-items, one for items; the
  // older ones of a name follow through `shadowed`.
  NameIndex by_name_[2];  // [item ? 1 : 0]
  struct SlabFree {
    void operator()(void* slab) const;
  };
  std::vector<std::unique_ptr<void, SlabFree>> slabs_;
  std::vector<Variable*> blocks_;   // places of the slabs, kBlock a block
  uint32_t made_ = 0;               // places ever used (each holds a Variable)
  Variable* free_list_ = nullptr;   // emptied variables, linked through `next`
};

}  // namespace zok
