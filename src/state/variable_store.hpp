#pragma once
// The variable store: every named value of a quest — numeric and string variables,
// inventory items with their counts, the visit counters of locations and the special
// variables through which a quest steers the player. Names are CP866 byte strings,
// looked up case-insensitively; of several variables with the same name and item
// flag the newest is found. A creation-ordered list serves listings, saved games and
// mass deletion. While replay_counter is non-zero nothing is created or assigned.
// The store alone writes its variables: it hands out read-only ones, and others
// change them through its operations.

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

class VariableStore;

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
// statement of the quest) and read and written by the store alone: right while
// tables_version() is the one it was found at.
class NameMemo {
 private:
  friend class VariableStore;
  uint64_t version_ = 0;  // the tables_version it was found at; 0: never
  Variable* found_ = nullptr;
};
enum class DeleteScope { Variables = 0, Items = 1, Everything = 2 };

// Implemented by the console: a number assigned to one of the style variables
// becomes the console's setting.
class StyleHook {
 public:
  virtual ~StyleHook() = default;
  virtual void apply_style_number(const Variable& variable, double number) = 0;
};

// The special variables, in their order of creation (nullptr for one that is gone).
struct SpecialVariables {
  const Variable* inv = nullptr;
  const Variable* common = nullptr;
  const Variable* clrscr = nullptr;
  const Variable* text_color = nullptr;    // Style_DOS_TextColor
  const Variable* button_color = nullptr;  // Style_DOS_ButtonColor
  const Variable* cursor_color = nullptr;  // Style_DOS_CursorColor
  const Variable* fill_eol = nullptr;      // Style_DOS_FillEol
  const Variable* current_loc = nullptr;
  const Variable* previous_loc = nullptr;
  const Variable* hide_phantoms = nullptr;
  const Variable* music = nullptr;
  const Variable* last_btn_caption = nullptr;
  const Variable* tokens_delim = nullptr;
  const Variable* fp_prec = nullptr;
  const Variable* instr_leave_spc = nullptr;
  const Variable* zok_delay = nullptr;
};

// The settings a game starts from.
struct GameStart {
  double delay = 10;              // zok_delay
  uint8_t text_color = 7;         // the console's default colours
  uint8_t button_color = 15;
  uint8_t cursor_color = 112;
  uint32_t common_location = 0;   // the location index's own choice of `common`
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
  const Variable* find_variable(std::string_view name, bool item) { return find(name, item); }
  // find_variable, answered from `memo` while the name tables have not changed since it
  // was kept (a quoted name is looked up each time: it may make its variable).
  const Variable* find_variable(std::string_view name, bool item, NameMemo& memo) {
    return find(name, item, memo);
  }
  // find_variable, then nullptr when the variable found is not of the wanted type:
  // the newest variable of a name hides an older one of the other type.
  const Variable* find_variable_of_type(std::string_view name, bool item, bool want_string,
                                        NameMemo* memo = nullptr) {
    return find_of_type(name, item, want_string, memo);
  }
  // A name in double quotes (at least two bytes): a literal text.
  static bool is_literal(std::string_view name) {
    return name.size() >= 2 && name.front() == '"' && name.back() == '"';
  }

  // New variables (nullptr during a replay).
  const Variable* create_number(double value, bool item, VariableKind kind,
                                std::string_view name) {
    return make_number(value, item, kind, name);
  }
  const Variable* create_string(bool item, VariableKind kind, std::string_view name,
                                std::string_view text) {
    return make_string(item, kind, name, text);
  }
  // The actions of an item: the use_ locations whose label after `use_` begins with
  // its name (use_apple, use_apple_eat, use_apples_drop for apple), in text order.
  std::vector<uint32_t> item_actions(const Variable& item) const;
  // Replaces a string variable's text (also during a replay).
  void set_text(const Variable& variable, std::string_view text);
  // Sets a variable's number as it stands, without the effects of an assignment (no
  // style, `common` or `fp_prec` change, no item removed), also during a replay: a
  // visit counted, a number typed at `input`, the start of a game.
  void set_number(const Variable& variable, double value);

  // The numeric assignment of every statement that stores a number, with its effects
  // on styles, `common` and `fp_prec`; an item that drops to 0 or below is deleted.
  // memo (when given): the lookup of the name, kept by the caller.
  void assign_number(double value, bool item, std::string_view name, AssignMode mode,
                     NameMemo* memo = nullptr);
  // The string assignment of `instr` and `tokens`.
  void assign_string(bool item, std::string_view name, std::string_view text);

  // Removes a variable, or only zeroes a special one while protect_specials is set.
  void delete_variable(const Variable* variable);
  void delete_all(DeleteScope scope);

  // Visit counters, one per location except `common`, in text order: `count_` and
  // the label, or the bare label without the prefix. Made once after the index.
  void create_visit_counters(bool count_prefix);
  // The counter of a location, or nullptr (the common location has none).
  const Variable* visit_counter(uint32_t location) const {
    if (location >= visit_counters_.size() || visit_counters_[location] == Variable::kNoVariable) {
      return nullptr;
    }
    return variable_at(visit_counters_[location]);
  }

  // Creates the special variables once per program run, in their fixed order.
  void create_specials(double delay_default, uint8_t text_color, uint8_t button_color,
                       uint8_t cursor_color);
  const SpecialVariables& specials() const { return specials_; }
  // The start of every game: no replay; the special variables at their first values
  // (last_btn_caption empty, fp_prec 2 with its formats, tokens_delim " ,!.?\"", inv 1,
  // Style_DOS_FillEol 1, zok_delay and the colours as `start` says), the common
  // location the index chose, and the location texts (current_loc, previous_loc) at the
  // first location's label, so that a saved game restored without lines for them
  // leaves no text of an earlier game in them.
  void start_game(const GameStart& start);

  // Creation order.
  const Variable* first() const { return first_; }

  // Counts every change of the name tables (a variable made or removed). The one rule
  // for every kept lookup of a name without quotes: its answer is right while this
  // number is the one it was found at. The store's recent lookups, a statement's
  // NameMemo and a recorded evaluation step (EvalStep) each keep the number with the
  // answer and look again when it differs.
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
  // The store's own, writable, variable that a read-only one handed out is.
  Variable& own(const Variable& v) { return *variable_at(v.id); }

  // The lookups and creations of the public operations, giving writable variables.
  Variable* find(std::string_view name, bool item) {
    RecentLookup* recent = recent_slot(name, item);
    if (recent != nullptr && recent->version == tables_version_ && recent->item == item &&
        recent->length == name.size()) {
      size_t i = 0;
      while (i < name.size() && recent->name[i] == name[i]) ++i;
      if (i == name.size()) return recent->found;
    }
    return find_variable_slow(name, item, recent);
  }
  Variable* find(std::string_view name, bool item, NameMemo& memo) {
    if (memo.version_ == tables_version_) return memo.found_;
    Variable* v = find(name, item);
    if (!is_literal(name)) {
      memo.version_ = tables_version_;
      memo.found_ = v;
    }
    return v;
  }
  Variable* find_of_type(std::string_view name, bool item, bool want_string, NameMemo* memo);
  Variable* make_number(double value, bool item, VariableKind kind, std::string_view name);
  Variable* make_string(bool item, VariableKind kind, std::string_view name,
                        std::string_view text);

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
