#pragma once
// The variables and items of a quest whose values decide nothing: read only to be
// printed or to be counted on into other such variables (a move counter, an item the
// player collects and never uses). Two games that differ only in them go on alike, so
// the explorer leaves them out of its states. Found from the quest text alone, and
// conservatively: a name that may reach a decision in any way stays out of the list.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zok {

// The names the player itself gives a meaning to (CP866).
struct PlayerNames {
  // Names with a meaning for the player (clrscr, fp_prec, common, ...): they never
  // qualify.
  std::vector<std::string> special;
  // Names play writes and the quest only reads (visit counters, current_loc, ...):
  // they qualify as the quest's own do.
  std::vector<std::string> written;
  // Play copies the first name's value into the second's (current_loc into
  // previous_loc).
  std::vector<std::pair<std::string, std::string>> flows;
};

// The names (CP866, as first written) in `text` (a loaded quest text: comments gone,
// CR LF line ends) that decide nothing. A name of more than one word never qualifies.
//
// A name qualifies when every place it occurs (as a whole word, any case, or as an
// item's `inv_` count) is
//   - in a printing statement (pln, p, print, println), as text or in a #...$;
//   - in the condition of an `if` that only chooses what is printed: a condition that
//     cannot fail (no division, no #...$) and branches of printing statements whose
//     #...$ are names only (so that they cannot fail either);
//   - the target of an assignment whose right side is plain arithmetic (names,
//     numbers, + - * and parentheses: no division, which may fail, no strings, no
//     comparisons, no #...$);
//   - the right side of such an assignment to a name that qualifies itself;
//   - an item's name, or the count, in an `inv+`, `inv-` or `invkill` of it (the count
//     flowing into the item);
// and, for an item, no item action (`use_NAME...`) exists. Any other place (a
// condition, a button, a goto or proc, an input, instr or tokens, a line that is no
// statement) keeps it in the state. When `inv` itself is read anywhere but in
// printing, no item qualifies; when a #...$ outside printing may build a name (one
// glued to other letters, or a string's text #%...$) in anything but a button, goto or
// proc target, nothing qualifies.
std::vector<std::string> names_deciding_nothing(std::string_view text, const PlayerNames& player);

}  // namespace zok
