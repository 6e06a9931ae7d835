#pragma once
// What the page gives the player as keys. A keyboard event, named as the browser
// names it (event.code: the physical key; event.key: the character it types or the
// key's name), becomes the BIOS code a PC keyboard gives for that key; a button
// tapped on the screen or chosen in the reading view becomes the keys that move the
// menu's highlight there and choose it; a line typed into the reading view's field
// becomes the keys that type it. Pure code, so that it is tested without a browser.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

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

// The button of a menu whose rows hold screen row `row`: a button's rows run from its
// own row to the row before the next button's (the last one's, to the row before
// `cursor_row`, where the cursor stands after the list). nullopt for a row without a
// button, and for the rows of buttons that scrolled off the top.
std::optional<size_t> button_at_row(std::span<const MenuButton> buttons, int row,
                                    int cursor_row);

// Choosing a button of the menu by its place, with the keys a player would press: the
// highlight moves forward (Down, round the end of the list) until it stands on the
// button, then Enter chooses it. Each key is given to one menu read, so that the menu
// draws and logs exactly what it does for a player's keys.
class ButtonChooser {
 public:
  // Chooses button `index` of the menu that waits; replaces a choice still pending.
  void choose(size_t index);
  bool pending() const { return pending_; }
  void cancel() { pending_ = false; }

  // The key for a menu read of `count` buttons with button `highlighted` highlighted:
  // Enter when it is the chosen one (then the choice is done), Down to move on;
  // nullopt, and the choice is dropped, when the menu has no such button or the
  // highlight went once round the list without reaching it.
  std::optional<uint16_t> next_key(size_t count, size_t highlighted);

 private:
  bool pending_ = false;
  size_t index_ = 0;
  size_t moves_ = 0;
};

// The keys that type the UTF-8 `text` as a key script's `type TEXT` does, at most
// `room` of them: one key per character (characters that no key types, and control
// characters, are left out). An Enter follows when the text leaves room to spare; a
// line that fills the room is ended by the line input itself.
std::vector<uint16_t> keys_for_line(std::string_view text, size_t room);

}  // namespace zok
