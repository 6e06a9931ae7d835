/*
 * Tests the store of quest variables and items, which keeps every entry in one creation-ordered
 * list reached through first() and next. Names match without regard to case, including CP866
 * Cyrillic. The newest entry of a name hides older ones, and items sit apart from variables except
 * through the Inv_ prefix. Lookups and assignments have side effects on special variables: the
 * common location, number formats, the style hook and protection from deletion. Each test builds a
 * fresh World, so the location labels exist before the store that reads them, and no state carries
 * between tests.
 */
#include "state/variable_store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/cp866.hpp"
#include "state/label_list_test_support.hpp"

namespace zok {
namespace {

// A store over the locations of a quest text.
struct World {
  // Declared before store on purpose: members are built in declaration order, and store is built
  // over this list, so swapping the two would hand the store an unbuilt list.
  testing::LabelList locations;
  VariableStore store{locations};

  // The text holds location labels as ":name" lines ended by CRLF; the default empty text gives a
  // quest with no locations.
  explicit World(const std::string& text = "") : locations(text) {}
};

// Records each style call as the variable's stored name and the number passed, in call order, so a
// test can check which assignments reached the console.
struct RecordingHook : StyleHook {
  std::vector<std::pair<std::string, double>> calls;
  void apply_style_number(const Variable& v, double number) override {
    calls.emplace_back(v.name, number);
  }
};

// The third argument false asks for a numeric entry (true asks for a string). -999 stands for not
// found, a value no test assigns.
double number_of(VariableStore& s, std::string_view name, bool item = false) {
  const Variable* v = s.find_variable_of_type(name, item, false);
  return v != nullptr ? v->value : -999;
}

// Follows next from first(), so the names come out in creation order and keep the case they were
// created with.
std::vector<std::string> creation_order(const VariableStore& s) {
  std::vector<std::string> names;
  for (const Variable* v = s.first(); v != nullptr; v = v->next) names.push_back(v->name);
  return names;
}

TEST(VariableStore, NamesAreFoundWhateverTheirCase) {
  const std::vector<std::pair<std::string, std::string>> same = {
      {"Apple", "APPLE"}, {"Apple", "apple"},
      {utf8_to_cp866("Меч"), utf8_to_cp866("МЕЧ")},
      {utf8_to_cp866("ПРИВЕТ"), utf8_to_cp866("привет")},
      {utf8_to_cp866("Ёлка"), utf8_to_cp866("ёлка")},
  };
  for (const auto& [written, asked] : same) {
    SCOPED_TRACE(written);
    World w;
    // Arguments are value, item flag, kind and name; false makes a variable, not an item.
    const Variable* v = w.store.create_number(3, false, VariableKind::Ordinary, written);
    EXPECT_EQ(w.store.find_variable(asked, false), v);
    // The same name asked for as an item finds nothing, because items and variables are looked up
    // separately.
    EXPECT_EQ(w.store.find_variable(asked, true), nullptr);  // items are apart
  }
  World w;
  // Unlike the pairs above, Є and є are expected to stay distinct names.
  w.store.create_number(1, false, VariableKind::Ordinary, utf8_to_cp866("Є"));
  EXPECT_EQ(w.store.find_variable(utf8_to_cp866("є"), false), nullptr);
}

TEST(VariableStore, NewestOfANameHidesOlderOnesOfTheOtherType) {
  World w;
  VariableStore& s = w.store;
  s.assign_number(5, false, "x", AssignMode::Set);
  s.assign_string(false, "X", "abc");  // a second x, a string
  // The newest x is a string, so a numeric lookup returns nullptr rather than falling back to the
  // older numeric x.
  EXPECT_EQ(s.find_variable_of_type("x", false, false), nullptr);
  ASSERT_NE(s.find_variable_of_type("x", false, true), nullptr);
  EXPECT_EQ(s.find_variable_of_type("x", false, true)->text, "abc");
  // Add finds no numeric newest x, so it creates a third entry holding the added value: 0 is not
  // added to 5, and the result is 7.
  s.assign_number(7, false, "x", AssignMode::Add);  // yet another x, numeric
  EXPECT_EQ(number_of(s, "x"), 7);
  EXPECT_EQ(s.find_variable_of_type("x", false, true), nullptr);
  EXPECT_EQ(s.variable_count(), 3u);
  EXPECT_EQ(creation_order(s), (std::vector<std::string>{"x", "X", "x"}));

  // Deleting the newest uncovers the one before it.
  s.delete_variable(s.find_variable("x", false));
  EXPECT_EQ(s.find_variable("x", false)->text, "abc");
  s.assign_string(false, "x", "def");  // found now: its text is replaced
  EXPECT_EQ(s.variable_count(), 2u);
  EXPECT_EQ(s.find_variable("x", false)->text, "def");
  // Deleting the oldest keeps the newest found.
  s.delete_variable(s.first());
  EXPECT_EQ(s.find_variable("x", false)->text, "def");
  EXPECT_EQ(creation_order(s), (std::vector<std::string>{"X"}));
}

TEST(VariableStore, DeletingTheMiddleOfThreeKeepsTheOthersInOrder) {
  World w;
  VariableStore& s = w.store;
  const Variable* oldest = s.create_number(1, false, VariableKind::Ordinary, "n");
  const Variable* middle = s.create_number(2, false, VariableKind::Ordinary, "N");
  s.create_number(3, false, VariableKind::Ordinary, "n");
  // Removing the middle entry must relink the oldest and newest so that both stay reachable.
  s.delete_variable(middle);
  EXPECT_EQ(number_of(s, "n"), 3);
  s.delete_variable(s.find_variable("n", false));
  EXPECT_EQ(s.find_variable("n", false), oldest);
  // The place of a deleted variable serves the next one, with nothing of the old.
  s.create_string(false, VariableKind::Ordinary, "m", "text");
  s.delete_variable(s.find_variable("m", false));
  // Created as an item, so a variable lookup misses it and an item lookup finds it.
  const Variable* fresh = s.create_number(4, true, VariableKind::Ordinary, "m");
  // The text and string flag of the deleted string must not leak into the new entry.
  EXPECT_TRUE(fresh->text.empty());
  EXPECT_FALSE(fresh->is_string);
  EXPECT_EQ(s.find_variable("m", false), nullptr);
  EXPECT_EQ(s.find_variable("m", true), fresh);
  EXPECT_EQ(creation_order(s), (std::vector<std::string>{"n", "m"}));
}

TEST(VariableStore, AssignmentAddsOrSets) {
  World w;
  VariableStore& s = w.store;
  // Add on a missing name creates it with the added value, so 2 then 3 gives 5.
  s.assign_number(2, false, "n", AssignMode::Add);  // created with the value
  s.assign_number(3, false, "n", AssignMode::Add);
  EXPECT_EQ(number_of(s, "n"), 5);
  s.assign_number(-1, false, "n", AssignMode::Set);
  EXPECT_EQ(number_of(s, "n"), -1);  // a variable may be negative; only items go
  // Both assignments hit the one variable; total_count counts variables and items together.
  EXPECT_EQ(s.total_count(), 1u);
}

TEST(VariableStore, ItemsCountAndLeaveAtZero) {
  World w;
  VariableStore& s = w.store;
  // Adding a negative count to a missing item creates nothing.
  s.assign_number(-1, true, "apple", AssignMode::Add);  // nothing to remove
  EXPECT_EQ(s.total_count(), 0u);

  // Adding 0 to a missing item still creates it, with count 0.
  s.assign_number(0, true, "pear", AssignMode::Add);  // an item of count 0
  ASSERT_NE(s.find_variable("pear", true), nullptr);
  EXPECT_EQ(s.item_count(), 1u);

  s.assign_number(3, true, "apple", AssignMode::Add);
  // Found with a differently cased name; 3 - 3 = 0 removes the item.
  s.assign_number(-3, true, "APPLE", AssignMode::Add);  // exactly 0: gone
  EXPECT_EQ(s.find_variable("apple", true), nullptr);
  s.assign_number(2, true, "apple", AssignMode::Add);
  // 2 - 5 = -3; the item goes as well, with no negative count kept.
  s.assign_number(-5, true, "apple", AssignMode::Add);  // below 0: gone
  EXPECT_EQ(s.find_variable("apple", true), nullptr);
  EXPECT_EQ(s.item_count(), 1u);
  EXPECT_EQ(s.variable_count(), 0u);
  EXPECT_EQ(s.total_count(), 1u);
}

TEST(VariableStore, InvPrefixReachesTheItems) {
  World w;
  VariableStore& s = w.store;
  s.assign_number(3, true, "apple", AssignMode::Add);
  s.assign_number(1, false, "apple", AssignMode::Set);  // a variable beside the item
  const Variable* item = s.find_variable("apple", true);
  // With item false, the Inv_ prefix, in any case, is stripped and the item of that name is
  // returned, not the ordinary variable apple.
  EXPECT_EQ(s.find_variable("Inv_apple", false), item);
  EXPECT_EQ(s.find_variable("INV_Apple", false), item);
  EXPECT_EQ(s.find_variable("Inv_apple", true), nullptr);  // no prefix for items
  // Setting a count through the prefix keeps the item, even at 0.
  s.assign_number(0, false, "Inv_apple", AssignMode::Set);
  EXPECT_EQ(s.find_variable("apple", true), item);
  EXPECT_EQ(item->value, 0);
  EXPECT_EQ(number_of(s, "apple"), 1);
}

TEST(VariableStore, InvPrefixWithoutTheItemGivesTheItem) {
  World w(":use_pear_eat\r\n");
  VariableStore& s = w.store;
  // Set through the prefix on a missing item creates nothing when the value is negative.
  s.assign_number(-2, false, "Inv_pear", AssignMode::Set);  // nothing to take away
  EXPECT_EQ(s.total_count(), 0u);
  // A positive value creates the item, named by the text after the prefix.
  s.assign_number(4, false, "Inv_pear", AssignMode::Set);
  const Variable* pear = s.find_variable("pear", true);
  ASSERT_NE(pear, nullptr);
  EXPECT_EQ(pear->value, 4);
  EXPECT_EQ(pear->name, "pear");
  // The new item's actions come from the one label "use_pear_eat", at index 0.
  EXPECT_EQ(s.item_actions(*pear), (std::vector<uint32_t>{0}));
  EXPECT_EQ(s.find_variable("Inv_pear", false), pear);
  EXPECT_EQ(s.variable_count(), 0u);
  // A text has no place in an item and makes no unreachable variable either.
  s.assign_string(false, "Inv_plum", "x");
  EXPECT_EQ(s.total_count(), 1u);
}

TEST(VariableStore, QuotedTextsAreInternedStrings) {
  World w;
  VariableStore& s = w.store;
  // A quoted name is created on first lookup as a string variable named and holding the text
  // between the quotes.
  const Variable* hello = s.find_variable("\"Hello\"", false);
  ASSERT_NE(hello, nullptr);
  EXPECT_TRUE(hello->is_string);
  EXPECT_EQ(hello->name, "Hello");
  EXPECT_EQ(hello->text, "Hello");
  // A second lookup of the literal in another case returns the same entry, and so does the bare
  // name.
  EXPECT_EQ(s.find_variable("\"HELLO\"", false), hello);
  EXPECT_EQ(s.find_variable("hello", false), hello);

  const Variable* empty = s.find_variable("\"\"", false);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->name, "");
  EXPECT_EQ(empty->text, "");

  // `Inv_` inside quotes is part of the text.
  const Variable* quoted_inv = s.find_variable("\"Inv_x\"", false);
  ASSERT_NE(quoted_inv, nullptr);
  EXPECT_FALSE(quoted_inv->is_item);
  EXPECT_EQ(quoted_inv->name, "Inv_x");

  // A single quote is no literal.
  EXPECT_EQ(s.find_variable("\"", false), nullptr);
  // Hello, the empty literal and Inv_x; the lone quote added nothing.
  EXPECT_EQ(s.total_count(), 3u);
}

TEST(VariableStore, ReplayCreatesAndAssignsNothing) {
  World w;
  VariableStore& s = w.store;
  s.assign_number(1, false, "n", AssignMode::Set);
  const Variable* str = s.create_string(false, VariableKind::Ordinary, "t", "old");
  // While replaying, creations return nullptr and assignments neither create nor change entries.
  s.start_replay();
  EXPECT_EQ(s.create_number(1, false, VariableKind::Ordinary, "a"), nullptr);
  EXPECT_EQ(s.create_string(false, VariableKind::Ordinary, "b", "x"), nullptr);
  // Even a new literal is not created during replay.
  EXPECT_EQ(s.find_variable("\"lit\"", false), nullptr);
  s.assign_number(5, false, "n", AssignMode::Set);
  s.assign_number(5, false, "m", AssignMode::Set);
  s.assign_number(5, true, "apple", AssignMode::Add);
  s.assign_string(false, "t", "new");
  s.assign_string(false, "u", "new");
  EXPECT_EQ(number_of(s, "n"), 1);
  EXPECT_EQ(str->text, "old");
  // Only n and t from before replay exist; m, apple and u were never made.
  EXPECT_EQ(s.total_count(), 2u);
  s.set_text(*str, "forced");  // set_text does not look at the counter
  EXPECT_EQ(str->text, "forced");
  s.stop_replay();
  // After stop_replay the same literal lookup creates its entry again.
  EXPECT_NE(s.find_variable("\"lit\"", false), nullptr);
}

TEST(VariableStore, ItemActionsAreTheUseLocationsOfItsName) {
  World w(":start\r\n:use_apple\r\n:use_Apple_eat\r\n:use_apples_drop\r\n:use_pear\r\n"
          ":use_ap\r\n:use_inv_look\r\n");
  VariableStore& s = w.store;
  const Variable* apple = s.create_number(1, true, VariableKind::Ordinary, "APPLE");
  // The expected list shows that a label counts when it starts with "use_" and the item's name in
  // any case: use_apples_drop (3) counts for APPLE, while use_ap (5) does not.
  EXPECT_EQ(s.item_actions(*apple), (std::vector<uint32_t>{1, 2, 3}));
  const Variable* plum = s.create_number(1, true, VariableKind::Ordinary, "plum");
  EXPECT_TRUE(s.item_actions(*plum).empty());
  const Variable* var = s.create_number(1, false, VariableKind::Ordinary, "apple");
  EXPECT_TRUE(s.item_actions(*var).empty());
  // The arguments land in zok_delay, Style_DOS_TextColor, Style_DOS_ButtonColor and
  // Style_DOS_CursorColor, as the expected table below shows.
  s.create_specials(10, 7, 15, 112);
  // inv is an item, so use_inv_look at index 6 gives it an action.
  EXPECT_EQ(s.item_actions(*s.specials().inv), (std::vector<uint32_t>{6}));
}

TEST(VariableStore, SpecialVariablesInTheirOrder) {
  World w;
  VariableStore& s = w.store;
  s.create_specials(25, 7, 15, 112);
  struct Expected {
    const char* name;
    VariableKind kind;
    bool item;
    bool string;
    double value;
    std::string text;
  };
  using K = VariableKind;
  const std::vector<Expected> expected = {
      {"inv", K::Inventory, true, false, 1, ""},
      {"common", K::Common, false, false, 0, ""},
      {"clrscr", K::ClearScreen, false, false, 0, ""},
      {"Style_DOS_TextColor", K::Style, false, false, 7, ""},
      {"Style_DOS_ButtonColor", K::Style, false, false, 15, ""},
      {"Style_DOS_CursorColor", K::Style, false, false, 112, ""},
      {"Style_DOS_FillEol", K::Style, false, false, 1, ""},
      {"current_loc", K::LocationText, false, true, 0, ""},
      {"previous_loc", K::LocationText, false, true, 0, ""},
      {"hide_phantoms", K::HidePhantoms, false, false, 0, ""},
      {"music", K::Music, false, false, 0, ""},
      {"last_btn_caption", K::LocationText, false, true, 0, ""},
      {"tokens_delim", K::TokenDelimiters, false, true, 0, " ,!.?\""},
      {"fp_prec", K::Precision, false, false, 2, ""},
      {"instr_leave_spc", K::InstrLeaveSpaces, false, false, 0, ""},
      {"zok_delay", K::Delay, false, false, 25, ""},
  };
  const SpecialVariables& sp = s.specials();
  const std::vector<const Variable*> pointers = {
      sp.inv, sp.common, sp.clrscr, sp.text_color, sp.button_color, sp.cursor_color,
      sp.fill_eol, sp.current_loc, sp.previous_loc, sp.hide_phantoms, sp.music,
      sp.last_btn_caption, sp.tokens_delim, sp.fp_prec, sp.instr_leave_spc, sp.zok_delay};
  const Variable* v = s.first();
  // Walks the list alongside the table, so the specials must be the first entries and in exactly
  // this order.
  for (size_t i = 0; i < expected.size(); ++i, v = v->next) {
    const Expected& e = expected[i];
    SCOPED_TRACE(e.name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v, pointers[i]);
    EXPECT_EQ(v->name, e.name);
    EXPECT_EQ(v->kind, e.kind);
    EXPECT_EQ(v->is_item, e.item);
    EXPECT_EQ(v->is_string, e.string);
    EXPECT_EQ(v->value, e.value);
    EXPECT_EQ(v->text, e.text);
  }
  // Nothing may follow the sixteen specials.
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(s.item_count(), 1u);
  EXPECT_EQ(s.variable_count(), 15u);
  EXPECT_EQ(s.total_count(), 16u);
}

TEST(VariableStore, AssigningCommonSelectsTheCommonLocation) {
  // Labels: common 0, start 1, Common_3 2, COMMON_-1 3, common_3 4.
  World w(":common\r\n:start\r\n:Common_3\r\n:COMMON_-1\r\n:common_3\r\n");
  VariableStore& s = w.store;
  s.create_specials(10, 7, 15, 112);
  const LocationNames& loc = w.locations;
  const struct {
    double value;
    AssignMode mode;
    uint32_t index;
  } steps[] = {
      {3, AssignMode::Set, 2},   // first of the two common_3 labels
      {-1, AssignMode::Set, 3},
      {2, AssignMode::Set, loc.count()},  // no common_2: no common location
      {0, AssignMode::Set, 0},
      {1, AssignMode::Set, loc.count()},
      {2, AssignMode::Add, loc.count()},  // the value 3, but the assigned 2 decides
      {0, AssignMode::Add, 0},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.value);
    // Set before each step so that a step which skipped the search would leave 99 and fail.
    s.set_common_location(99);  // the search runs on every assignment
    // The special is found whatever the case of the name; the search looks for the label
    // "common_<assigned value>", with 0 meaning the plain common label and no match giving
    // loc.count().
    s.assign_number(st.value, false, "COMMON", st.mode);
    EXPECT_EQ(s.common_location(), st.index);
  }
  // The last two Add steps give 1 + 2 = 3 and then 3 + 0 = 3.
  EXPECT_EQ(s.specials().common->value, 3);
}

TEST(VariableStore, PrecisionRebuildsTheNumberFormats) {
  World w;
  VariableStore& s = w.store;
  s.create_specials(10, 7, 15, 112);
  // Precision 2, set when the specials are created, gives these formats.
  EXPECT_EQ(s.list_format(), "%6.2f");
  EXPECT_EQ(s.text_format(), "%.2f");
  const struct {
    double value;
    const char* list;
    const char* text;
  } steps[] = {
      {3, "%6.3f", "%.3f"},
      {0, "%6.0f", "%.0f"},
      {-1, "%6.0f", "%.0f"},  // a negative value changes only the variable
      {4.9, "%6.4f", "%.4f"},
      {12, "%6.12f", "%.12f"},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.value);
    // The value is truncated for the format, so 4.9 gives 4, while the variable keeps 4.9.
    s.assign_number(st.value, false, "fp_prec", AssignMode::Set);
    EXPECT_EQ(s.list_format(), st.list);
    EXPECT_EQ(s.text_format(), st.text);
    EXPECT_EQ(s.specials().fp_prec->value, st.value);
  }
}

TEST(VariableStore, StyleVariablesReachTheConsole) {
  World w;
  VariableStore& s = w.store;
  RecordingHook hook;
  s.create_specials(10, 7, 15, 112);
  s.assign_number(1, false, "x", AssignMode::Set);
  // No hook is set yet, so this reaches no console but makes the value 9.
  s.assign_number(9, false, "style_dos_textcolor", AssignMode::Set);  // before the hook
  s.set_style_hook(&hook);
  // The hook gets the assigned 3, not the result 9 + 3 = 12, and the variable's stored spelling of
  // the name.
  s.assign_number(3, false, "Style_DOS_TextColor", AssignMode::Add);
  s.assign_number(14, false, "Style_DOS_ButtonColor", AssignMode::Set);
  s.assign_number(7, false, "Style_DOS_CursorColor", AssignMode::Set);
  s.assign_number(0, false, "Style_DOS_FillEol", AssignMode::Set);
  // x and music are not style variables, so they never call the hook.
  s.assign_number(2, false, "x", AssignMode::Set);
  s.assign_number(2, false, "music", AssignMode::Set);
  using Call = std::pair<std::string, double>;
  EXPECT_EQ(hook.calls, (std::vector<Call>{{"Style_DOS_TextColor", 3},
                                           {"Style_DOS_ButtonColor", 14},
                                           {"Style_DOS_CursorColor", 7},
                                           {"Style_DOS_FillEol", 0}}));
  EXPECT_EQ(s.specials().text_color->value, 12);
}

TEST(VariableStore, VisitCountersOnePerLocationButCommon) {
  for (bool prefix : {true, false}) {
    SCOPED_TRACE(prefix);
    // Labels: Start 0, Common 1, b 2, START 3.
    World w(":Start\r\n:Common\r\n:b\r\n:START\r\n");
    VariableStore& s = w.store;
    s.create_visit_counters(prefix);
    const std::string p = prefix ? "count_" : "";
    EXPECT_EQ(creation_order(s), (std::vector<std::string>{p + "Start", p + "b", p + "START"}));
    // The common label gets no counter, and an index past the last label gives nullptr.
    EXPECT_EQ(s.visit_counter(1), nullptr);
    EXPECT_EQ(s.visit_counter(4), nullptr);
    ASSERT_NE(s.visit_counter(0), nullptr);
    // Start and START are separate labels, so each gets its own counter.
    EXPECT_NE(s.visit_counter(0), s.visit_counter(3));
    EXPECT_EQ(s.visit_counter(2)->kind, VariableKind::VisitCounter);
    EXPECT_FALSE(s.visit_counter(2)->is_item);
    // The quest reads the counter of the last duplicate.
    EXPECT_EQ(s.find_variable(p + "start", false), s.visit_counter(3));
  }
}

// A store as a game leaves it: specials, counters, variables, texts and items.
void fill(VariableStore& s) {
  // Counters come first here, so count_a precedes the specials in the list.
  s.create_visit_counters(true);
  s.create_specials(10, 7, 15, 112);
  s.assign_number(5, false, "clrscr", AssignMode::Set);
  s.assign_number(4, false, "count_a", AssignMode::Set);
  s.assign_string(false, "last_btn_caption", "Go");
  s.assign_number(3, false, "tokens_num", AssignMode::Set);
  s.assign_string(false, "tokens1", "w");
  // The lookup alone creates the interned literal quoted.
  s.find_variable("\"quoted\"", false);
  s.assign_number(2, true, "apple", AssignMode::Add);
  // Together with tokens_num, tokens1, quoted and apple, this makes the five entries beyond the
  // specials.
  s.assign_number(2, true, "clrscr", AssignMode::Add);  // an item named like a special
}

TEST(VariableStore, MassDeletionScopes) {
  World w(":a\r\n");
  VariableStore& s = w.store;
  fill(s);
  const uint32_t specials = 17;  // 16 and the counter of a
  EXPECT_EQ(s.total_count(), specials + 5);

  // Removes ordinary variables and literals; specials, counters and items stay with their values.
  s.delete_all(DeleteScope::Variables);
  EXPECT_EQ(s.find_variable("tokens_num", false), nullptr);
  EXPECT_EQ(s.find_variable("tokens1", false), nullptr);
  EXPECT_EQ(s.find_variable("quoted", false), nullptr);
  EXPECT_EQ(number_of(s, "clrscr"), 5);
  EXPECT_EQ(number_of(s, "count_a"), 4);
  EXPECT_NE(s.find_variable("apple", true), nullptr);
  EXPECT_EQ(s.total_count(), specials + 2);

  // Removes every item except the special inv, which keeps its count 1.
  s.delete_all(DeleteScope::Items);
  EXPECT_EQ(s.find_variable("apple", true), nullptr);
  EXPECT_EQ(s.find_variable("clrscr", true), nullptr);
  EXPECT_EQ(s.find_variable("inv", true), s.specials().inv);
  EXPECT_EQ(s.specials().inv->value, 1);
  EXPECT_EQ(s.item_count(), 1u);
  EXPECT_EQ(s.total_count(), specials);
}

TEST(VariableStore, EndOfGameZeroesSpecialsAndDeletesTheRest) {
  World w(":a\r\n");
  VariableStore& s = w.store;
  fill(s);
  // With specials protected, every ordinary variable and item goes, and what remains is zeroed.
  s.delete_all(DeleteScope::Everything);
  EXPECT_EQ(s.total_count(), 17u);
  EXPECT_EQ(s.item_count(), 1u);
  for (const Variable* v = s.first(); v != nullptr; v = v->next) {
    SCOPED_TRACE(v->name);
    EXPECT_NE(v->kind, VariableKind::Ordinary);
    EXPECT_EQ(v->value, 0);
  }
  // Zeroing touches only numbers, so the texts of specials are kept.
  EXPECT_EQ(s.specials().last_btn_caption->text, "Go");  // texts stay
  EXPECT_EQ(s.specials().tokens_delim->text, " ,!.?\"");
  EXPECT_EQ(s.visit_counter(0)->value, 0);
}

TEST(VariableStore, SpecialsAreOnlyZeroedWhileProtected) {
  World w(":a\r\n");
  VariableStore& s = w.store;
  fill(s);
  // Taking the last of `inv` leaves it with 0.
  s.assign_number(-1, true, "inv", AssignMode::Add);
  ASSERT_EQ(s.find_variable("inv", true), s.specials().inv);
  EXPECT_EQ(s.specials().inv->value, 0);
  // Deleting a protected special does nothing; it stays reachable by name.
  s.delete_variable(s.specials().music);
  EXPECT_EQ(s.find_variable("music", false), s.specials().music);
  // Called with nullptr; the test only requires that this returns.
  s.delete_variable(nullptr);

  s.set_protect_specials(false);
  // Without protection the special goes, and its slot in specials() becomes nullptr.
  s.delete_variable(s.specials().music);
  EXPECT_EQ(s.specials().music, nullptr);
  EXPECT_EQ(s.find_variable("music", false), nullptr);
  // Deleting a counter also clears its entry in visit_counter().
  s.delete_variable(s.visit_counter(0));
  EXPECT_EQ(s.visit_counter(0), nullptr);
  EXPECT_EQ(s.find_variable("count_a", false), nullptr);

  // Unprotected, Everything removes every entry, specials and counters included.
  s.delete_all(DeleteScope::Everything);
  EXPECT_EQ(s.first(), nullptr);
  EXPECT_EQ(s.total_count(), 0u);
  EXPECT_EQ(s.variable_count(), 0u);
  EXPECT_EQ(s.item_count(), 0u);
  EXPECT_EQ(s.specials().inv, nullptr);
  EXPECT_EQ(s.find_variable("fp_prec", false), nullptr);
  // The store works on afterwards.
  s.assign_number(1, false, "fp_prec", AssignMode::Set);
  EXPECT_EQ(number_of(s, "fp_prec"), 1);
}

}  // namespace
}  // namespace zok
