#pragma once
// What the page gives the player as keys. A keyboard event, named as the browser
// names it (event.code: the physical key; event.key: the character it types or the
// key's name), becomes the BIOS code a PC keyboard gives for that key; a tap on a
// button of the screen becomes the keys that move the menu's highlight there and
// choose it. Pure code, so that it is tested without a browser.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zok {

// The BIOS code of a key press without Ctrl, Alt or Meta (the page leaves those to
// the browser). The scan code comes from `code`, the physical key, so that a Russian
// layout gives the ЙЦУКЕН keys' codes as on a PC; the character byte is `key` in
// CP866. Named keys (Enter, Escape, Tab, Backspace, the arrows, Home, End, PageUp,
// PageDown, Insert, Delete, F1-F10) give their codes as in key scripts; Shift+Tab
// gives the Tab key without a character. A character typed by a key whose `code`
// the page does not know (an on-screen keyboard) is taken as key scripts take it.
// nullopt for what the player has no use for: Shift or another key alone, dead keys,
// characters CP866 lacks.
std::optional<uint16_t> bios_key_for_event(std::string_view code, std::string_view key,
                                           bool shift);

// A tap on the screen while a menu waits: the keys that bring the highlight to the
// tapped row's button and choose it. The highlight moves forward (Down, round the
// end of the list) until it stands on the tapped row, then Enter follows. When it has
// gone once round the list without reaching the row, there is no button there and
// the tap is dropped.
class TapChooser {
 public:
  // A tap on a screen row (1-25); it replaces one still pending.
  void tap(int row);
  bool pending() const { return row_ != 0; }
  void cancel();

  // The key to give a menu read whose highlight stands on `focus_row` (0 when the
  // highlighted button is not on the screen): Enter when it stands on the tapped
  // row, Down to move on, nullopt when the tap is dropped (it is no longer pending).
  std::optional<uint16_t> next_key(int focus_row);

 private:
  int row_ = 0;
  int start_row_ = 0;
  int moves_ = 0;
};

}  // namespace zok
