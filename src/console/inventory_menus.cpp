#include <cmath>
#include <vector>

#include "console/console.hpp"
#include "platform/cp866.hpp"

namespace zok {

namespace {

// The button list holds 25 slots: each menu here offers at most 24 entries and
// "Вернуться к игре".
constexpr uint32_t kMaxEntries = kMaxButtons - 1;

const std::string& back_caption() {
  static const std::string s = utf8_to_cp866("Вернуться к игре");
  return s;
}

// The name under which an action location shows: the label after `use_`, the item's
// name and an underscore, or "Осмотреть" for a label without that underscore.
std::string_view action_name(std::string_view label, size_t item_name_length) {
  static const std::string examine = utf8_to_cp866("Осмотреть");
  const size_t at = 4 + item_name_length;
  if (at < label.size() && label[at] == '_') return label.substr(at + 1);
  return examine;
}

}  // namespace

// The items the player carries with their counts; in the full-variable mode every
// variable of the store with its tag and string value. Only a way back is offered.
MenuResult Console::show_inventory() {
  static const std::string heading = utf8_to_cp866("Инвентарь:");
  static const std::string nothing = utf8_to_cp866("(ничего нет)");
  line_count_ = 0;
  seen_mark_ = 0;
  set_text_color(styles_.text);
  end_line();
  print_text(heading);
  if (full_variables_) {
    print_formatted(" [%u %u %u]", store_.total_count(), store_.variable_count(),
                    store_.item_count());
  }
  end_line();
  const bool empty = full_variables_ ? store_.total_count() == 0 : store_.item_count() == 1;
  if (empty) print_line(nothing);

  const Variable* inv = store_.specials().inv;
  for (const Variable* v = store_.first(); v != nullptr; v = v->next) {
    if (!full_variables_ && (v == inv || v->kind == VariableKind::Inventory || !v->is_item ||
                            !(v->value > 0))) {
      continue;
    }
    if (v->kind == VariableKind::VisitCounter && v->value == 0) continue;
    if (v->is_string || (!full_variables_ && !(v->value > 1))) {
      print_text("      ");
    } else if (v->value == std::trunc(v->value)) {
      print_formatted("%6.0f", v->value);
    } else if (full_variables_) {
      print_formatted("%6.2f", v->value);
    } else {
      // The format follows fp_prec ("%6.2f" while it is 2).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      print_formatted(store_.list_format().c_str(), v->value);
#pragma GCC diagnostic pop
    }
    print_formatted("  %s", v->name.c_str());
    if (full_variables_) {
      if (v->is_item) {
        set_text_color(styles_.button);
        print_text("  [inv]");
      } else {
        print_text("  [var]");
      }
      set_text_color(styles_.text);
      if (v->is_string) {
        print_formatted_line("  \"%s\"", v->text.get().c_str());
      } else {
        end_line();
      }
    } else {
      end_line();
    }
  }

  add_button(0, back_caption());
  show_buttons();
  return run_menu(0, false, 0);
}

// First the items that have actions, each with its actions in brackets; the chosen
// item's actions follow as a second menu. No entry of these menus is a phantom.
uint32_t Console::use_menu() {
  static const std::string heading = utf8_to_cp866("Доступно:");
  static const std::string none = utf8_to_cp866("(нет доступных действий с предметами)");
  static const std::string choose_item = utf8_to_cp866("Выберите предмет:");
  static const std::string choose_action = utf8_to_cp866("Выберите действие:");
  const LocationNames& locations = store_.locations();
  const uint32_t no_location = locations.count();

  set_text_color(styles_.text);
  print_line(heading);
  std::vector<const Variable*> items;
  std::vector<std::vector<uint32_t>> actions;  // of each item
  for (const Variable* v = store_.first(); v != nullptr; v = v->next) {
    if (!v->is_item || items.size() >= kMaxEntries) continue;
    std::vector<uint32_t> of_item = store_.item_actions(*v);
    if (of_item.empty()) continue;
    items.push_back(v);
    actions.push_back(std::move(of_item));
  }
  if (items.empty()) print_line(none);
  for (uint32_t k = 0; k < items.size(); ++k) {
    const Variable& item = *items[k];
    print_formatted("%s:", item.name.c_str());
    add_button(k, item.name);
    for (uint32_t location : actions[k]) {
      const std::string name(action_name(locations.name(location), item.name.size()));
      print_formatted("  [%s]", name.c_str());
    }
    end_line();
  }
  const uint32_t item_count = static_cast<uint32_t>(items.size());
  add_button(item_count, back_caption());
  if (item_count > 0) print_line(choose_item);
  show_buttons();
  MenuResult result = run_menu(0, false, 0);
  if (result.kind != MenuResult::Kind::Choose || result.button >= item_count) return no_location;

  const Variable& item = *items[result.button];
  const std::vector<uint32_t>& chosen = actions[result.button];
  const uint32_t action_count = static_cast<uint32_t>(std::min<size_t>(chosen.size(), kMaxEntries));
  set_text_color(styles_.text);
  print_line(choose_action);
  for (uint32_t j = 0; j < action_count; ++j) {
    add_button(j, action_name(locations.name(chosen[j]), item.name.size()));
  }
  add_button(action_count, back_caption());
  show_buttons();
  result = run_menu(0, false, 0);
  if (result.kind != MenuResult::Kind::Choose || result.button >= action_count) return no_location;
  return chosen[result.button];
}

}  // namespace zok
