#include "state/variable_store.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "lexicon/fold.hpp"
#include "platform/memory_hint.hpp"

namespace zok {

namespace {

bool is_quoted(std::string_view name) { return VariableStore::is_literal(name); }

bool has_inv_prefix(std::string_view name) {
  // The first byte alone settles most names.
  return name.size() >= 4 && fold(static_cast<uint8_t>(name[0])) == 'i' &&
         compare_nocase_n(name, "Inv_", 4) == 0;
}

// Formats a number with printf's "%.0f": at most a sign and 309 digits for a double.
std::string_view format_whole(double value, char (&buf)[330]) {
  int n = std::snprintf(buf, sizeof buf, "%.0f", value);
  if (n < 0) n = 0;
  return std::string_view(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
}

}  // namespace

VariableStore::VariableStore(const LocationNames& locations) : locations_(locations) {}

VariableStore::~VariableStore() {
  for (uint32_t id = 0; id < made_; ++id) variable_at(id)->~Variable();
}

void VariableStore::SlabFree::operator()(void* slab) const {
  ::operator delete(slab, std::align_val_t{alignof(Variable)});
}

void VariableStore::reserve_variables(size_t n) {
  const size_t places = blocks_.size() * kBlock;
  if (made_ + n <= places) return;
  const size_t blocks = (made_ + n - places + kBlock - 1) / kBlock;
  const size_t bytes = blocks * kBlock * sizeof(Variable);
  void* slab = ::operator new(bytes, std::align_val_t{alignof(Variable)});
  slabs_.emplace_back(slab);
  advise_huge_pages(slab, bytes);
  for (size_t b = 0; b < blocks; ++b) {
    blocks_.push_back(static_cast<Variable*>(slab) + b * kBlock);
  }
}

Variable* VariableStore::make_variable() {
  if (free_list_ != nullptr) {
    Variable* v = free_list_;
    free_list_ = v->next;
    v->next = nullptr;
    return v;
  }
  // Places are taken in order and each is made a Variable when first taken.
  if (made_ == blocks_.size() * kBlock) reserve_variables(1);
  Variable* v = new (variable_at(made_)) Variable;
  v->id = made_++;
  return v;
}

void VariableStore::free_variable(Variable* v) {
  const uint32_t id = v->id;
  *v = Variable{};
  v->id = id;
  v->next = free_list_;
  free_list_ = v;
}

Variable* VariableStore::find_exact(std::string_view name, bool item) const {
  const uint32_t* id = by_name_[item ? 1 : 0].find(name, NameIndex::hash(name),
                                  [this](uint32_t i) { return std::string_view(variable_at(i)->name); });
  return id != nullptr ? variable_at(*id) : nullptr;
}

Variable* VariableStore::find_variable_slow(std::string_view name, bool item,
                                            RecentLookup* recent) {
  if (is_quoted(name)) {
    // A quoted text is the string variable of that name, made on first use with the
    // text as its value; `Inv_` means nothing inside quotes.
    const std::string_view literal = name.substr(1, name.size() - 2);
    Variable* v = find_exact(literal, item);
    if (v == nullptr) v = make_string(false, VariableKind::Ordinary, literal, literal);
    return v;
  }
  Variable* found =
      !item && has_inv_prefix(name) ? find_exact(name.substr(4), true) : find_exact(name, item);
  // Without quotes the answer depends on the name tables alone (a quoted name may
  // create its variable, or not during a replay: never kept).
  if (recent != nullptr) {
    recent->version = tables_version_;
    recent->found = found;
    recent->item = item;
    recent->length = static_cast<uint8_t>(name.size());
    std::memcpy(recent->name, name.data(), name.size());
  }
  return found;
}

Variable* VariableStore::find_of_type(std::string_view name, bool item, bool want_string,
                                      NameMemo* memo) {
  Variable* v = memo != nullptr ? find(name, item, *memo) : find(name, item);
  // The newest variable of a name hides older ones of the other type.
  if (v != nullptr && v->is_string != want_string) return nullptr;
  return v;
}

Variable* VariableStore::link_new(Variable* v) { return link_new(v, NameIndex::hash(v->name)); }

Variable* VariableStore::link_new(Variable* v, uint32_t h) {
  v->previous = last_ != nullptr ? last_->id : Variable::kNoVariable;
  v->next = nullptr;
  if (last_ != nullptr) last_->next = v;
  else first_ = v;
  last_ = v;

  NameIndex& index = by_name_[v->is_item ? 1 : 0];
  ++tables_version_;
  uint32_t* newest = index.find(v->name, h, [this](uint32_t i) {
    return std::string_view(variable_at(i)->name);
  });
  if (newest != nullptr) {
    v->shadowed = *newest;
    *newest = v->id;
  } else {
    v->shadowed = Variable::kNoVariable;
    index.insert(h, v->id);
  }

  if (v->is_item) ++item_count_;
  else ++variable_count_;
  ++total_count_;
  return v;
}

void VariableStore::unlink(Variable* v) {
  NameIndex& index = by_name_[v->is_item ? 1 : 0];
  ++tables_version_;
  uint32_t* newest = index.find(v->name, NameIndex::hash(v->name), [this](uint32_t i) {
    return std::string_view(variable_at(i)->name);
  });
  if (newest != nullptr) {
    // Deletions mostly hit the newest of a name.
    if (*newest == v->id) {
      if (v->shadowed != Variable::kNoVariable) *newest = v->shadowed;
      else index.erase(newest);
    } else {
      Variable* newer = variable_at(*newest);
      while (newer->shadowed != v->id && newer->shadowed != Variable::kNoVariable) {
        newer = variable_at(newer->shadowed);
      }
      if (newer->shadowed == v->id) newer->shadowed = v->shadowed;
    }
  }

  Variable* previous = v->previous != Variable::kNoVariable ? variable_at(v->previous) : nullptr;
  if (previous != nullptr) previous->next = v->next;
  else first_ = v->next;
  if (v->next != nullptr) v->next->previous = v->previous;
  else last_ = previous;

  if (v->is_item) --item_count_;
  else --variable_count_;
  --total_count_;
  if (v->kind != VariableKind::Ordinary) forget_special(v);
  free_variable(v);
}

void VariableStore::forget_special(const Variable* v) {
  const Variable** all[] = {
      &specials_.inv,          &specials_.common,          &specials_.clrscr,
      &specials_.text_color,   &specials_.button_color,    &specials_.cursor_color,
      &specials_.fill_eol,     &specials_.current_loc,     &specials_.previous_loc,
      &specials_.hide_phantoms, &specials_.music,          &specials_.last_btn_caption,
      &specials_.tokens_delim, &specials_.fp_prec,         &specials_.instr_leave_spc,
      &specials_.zok_delay,
  };
  for (const Variable** p : all)
    if (*p == v) *p = nullptr;
  if (v->kind == VariableKind::VisitCounter) {
    std::replace(visit_counters_.begin(), visit_counters_.end(), v->id, Variable::kNoVariable);
  }
}

Variable* VariableStore::make_number(double value, bool item, VariableKind kind,
                                     std::string_view name) {
  if (replay_counter_ != 0) return nullptr;
  Variable* v = make_variable();
  v->value = value;
  v->is_item = item;
  v->kind = kind;
  v->name.assign(name);
  return link_new(v);
}

Variable* VariableStore::make_string(bool item, VariableKind kind, std::string_view name,
                                     std::string_view text) {
  Variable* v = make_number(0, item, kind, name);
  if (v == nullptr) return nullptr;
  v->is_string = true;
  v->text.assign(text);
  return v;
}

std::vector<uint32_t> VariableStore::item_actions(const Variable& item) const {
  std::vector<uint32_t> actions;
  if (!item.is_item) return actions;
  const std::string_view name = item.name;
  for (uint32_t index : locations_.use_locations()) {
    const std::string_view label = locations_.name(index);
    if (label.size() < 4) continue;
    if (compare_nocase_n(label.substr(4), name, name.size()) == 0) actions.push_back(index);
  }
  return actions;
}

void VariableStore::set_text(const Variable& variable, std::string_view text) {
  own(variable).text.assign(text);
}

void VariableStore::set_number(const Variable& variable, double value) {
  own(variable).value = value;
}

void VariableStore::start_game(const GameStart& start) {
  stop_replay();
  const SpecialVariables& sv = specials_;
  if (sv.last_btn_caption) set_text(*sv.last_btn_caption, "");
  // fp_prec through an assignment, for its formats.
  assign_number(2, false, "fp_prec", AssignMode::Set);
  if (sv.tokens_delim) set_text(*sv.tokens_delim, " ,!.?\"");
  if (sv.zok_delay) set_number(*sv.zok_delay, start.delay);
  common_location_ = start.common_location;
  if (sv.inv) set_number(*sv.inv, 1);
  if (sv.text_color) set_number(*sv.text_color, start.text_color);
  if (sv.button_color) set_number(*sv.button_color, start.button_color);
  if (sv.cursor_color) set_number(*sv.cursor_color, start.cursor_color);
  if (sv.fill_eol) set_number(*sv.fill_eol, 1);
  if (locations_.count() > 0) {
    if (sv.current_loc) set_text(*sv.current_loc, locations_.name(0));
    if (sv.previous_loc) set_text(*sv.previous_loc, locations_.name(0));
  }
}

void VariableStore::select_common(double value) {
  char digits[330];
  std::string_view wanted = "common";
  std::string label;
  if (value != 0) {
    label = "common_";
    label.append(format_whole(value, digits));
    wanted = label;
  }
  common_location_ = locations_.find_location(wanted);
}

void VariableStore::set_precision(int digits) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%%6.%df", digits);
  list_format_ = buf;
  std::snprintf(buf, sizeof buf, "%%.%df", digits);
  text_format_ = buf;
}

void VariableStore::assign_number(double value, bool item, std::string_view name,
                                  AssignMode mode, NameMemo* memo) {
  if (replay_counter_ != 0) return;
  Variable* v = find_of_type(name, item, false, memo);
  if (v == nullptr) {
    bool as_item = item;
    std::string_view new_name = name;
    // `Inv_x = n` without an item x gives the player n of x, as `inv+ n, x` would:
    // a variable named Inv_x could never be read back, since that name always
    // searches the items.
    if (!item && !is_quoted(name) && has_inv_prefix(name)) {
      as_item = true;
      new_name = name.substr(4);
    }
    // Removing what the player does not have changes nothing.
    if (as_item && value < 0) return;
    // A new variable has none of the effects below; an item may start at 0.
    make_number(value, as_item, VariableKind::Ordinary, new_name);
    return;
  }

  v->value = mode == AssignMode::Add ? v->value + value : value;

  // The effects follow the assigned value, not the sum.
  switch (v->kind) {
    case VariableKind::Style:
      if (style_hook_ != nullptr) style_hook_->apply_style_number(*v, value);
      break;
    case VariableKind::Common:
      select_common(value);
      break;
    case VariableKind::Precision:
      if (value >= 0) {
        // More digits than a 240-character piece of output can hold change nothing
        // that is shown; the bound keeps the conversion to int defined.
        const int digits = value >= 240 ? 240 : static_cast<int>(value);
        set_precision(digits);
      }
      break;
    default:
      break;
  }

  // An item whose count drops to zero or below leaves the inventory (a special item is
  // only zeroed). Through `Inv_x` the count is set like a variable and stays.
  if (item && v->value <= 0) delete_variable(v);
}

void VariableStore::assign_string(bool item, std::string_view name, std::string_view text) {
  if (replay_counter_ != 0) return;
  Variable* v = find_of_type(name, item, true, nullptr);
  if (v != nullptr) {
    v->text.assign(text);
    return;
  }
  // Items hold counts: a text assigned to `Inv_x` has nowhere to go, and a variable
  // of that name could never be read back.
  if (!item && !is_quoted(name) && has_inv_prefix(name)) return;
  // A numeric variable of the same name stays; the new string hides it.
  make_string(item, VariableKind::Ordinary, name, text);
}

void VariableStore::delete_variable(const Variable* variable) {
  if (variable == nullptr || total_count_ == 0) return;
  Variable& v = own(*variable);
  if (protect_specials_ && v.kind != VariableKind::Ordinary) {
    v.value = 0;
    return;
  }
  unlink(&v);
}

void VariableStore::delete_all(DeleteScope scope) {
  if (scope == DeleteScope::Everything && !protect_specials_) {
    // Every special goes: drop the references at once rather than one by one.
    specials_ = SpecialVariables{};
    visit_counters_.clear();
  }
  Variable* v = first_;
  while (v != nullptr) {
    Variable* next = v->next;
    const bool ordinary = v->kind == VariableKind::Ordinary;
    bool hit = false;
    switch (scope) {
      case DeleteScope::Variables: hit = ordinary && !v->is_item; break;
      case DeleteScope::Items: hit = ordinary && v->is_item; break;
      case DeleteScope::Everything: hit = true; break;
    }
    if (hit) delete_variable(v);
    v = next;
  }
}

void VariableStore::create_visit_counters(bool count_prefix) {
  const uint32_t count = locations_.count();
  visit_counters_.assign(count, Variable::kNoVariable);
  if (replay_counter_ != 0) return;
  NameIndex& index = by_name_[0];
  index.reserve(index.size() + count);
  reserve_variables(count);
  const std::string_view prefix = count_prefix ? "count_" : "";
  const uint32_t prefix_hash = NameIndex::hash(prefix);
  for_each_hash_ahead(
      index, count,
      [&](uint32_t i) { return NameIndex::hash(locations_.name(i), prefix_hash); },
      [&](uint32_t i, uint32_t h) {
        const std::string_view label = locations_.name(i);
        // The common location counts no visits.
        if (compare_nocase(label, "common") == 0) return;
        // Made new for every label: a duplicate label gets a second counter of that name.
        Variable* v = make_variable();
        v->kind = VariableKind::VisitCounter;
        v->name.reserve(prefix.size() + label.size());
        v->name.assign(prefix);
        v->name.append(label);
        link_new(v, h);
        visit_counters_[i] = v->id;
      });
}

void VariableStore::create_specials(double delay_default, uint8_t text_color,
                                    uint8_t button_color, uint8_t cursor_color) {
  using K = VariableKind;
  // The order of creation is part of the design: listings and saved games walk it.
  specials_.inv = make_number(1, true, K::Inventory, "inv");
  specials_.common = make_number(0, false, K::Common, "common");
  specials_.clrscr = make_number(0, false, K::ClearScreen, "clrscr");
  specials_.text_color = make_number(text_color, false, K::Style, "Style_DOS_TextColor");
  specials_.button_color = make_number(button_color, false, K::Style, "Style_DOS_ButtonColor");
  specials_.cursor_color = make_number(cursor_color, false, K::Style, "Style_DOS_CursorColor");
  specials_.fill_eol = make_number(1, false, K::Style, "Style_DOS_FillEol");
  specials_.current_loc = make_string(false, K::LocationText, "current_loc", "");
  specials_.previous_loc = make_string(false, K::LocationText, "previous_loc", "");
  specials_.hide_phantoms = make_number(0, false, K::HidePhantoms, "hide_phantoms");
  specials_.music = make_number(0, false, K::Music, "music");
  specials_.last_btn_caption = make_string(false, K::LocationText, "last_btn_caption", "");
  specials_.tokens_delim = make_string(false, K::TokenDelimiters, "tokens_delim", " ,!.?\"");
  specials_.fp_prec = make_number(2, false, K::Precision, "fp_prec");
  specials_.instr_leave_spc = make_number(0, false, K::InstrLeaveSpaces, "instr_leave_spc");
  specials_.zok_delay = make_number(delay_default, false, K::Delay, "zok_delay");
}

}  // namespace zok
