#pragma once
// The one table of the keys that steer the console: the button menu and the
// inventory screens, the page prompt, the question after a game, the line input and
// the view of earlier rows. A key is matched by its whole code, by its character, or by the key
// it was typed on, so that a letter works in either case and either layout.

#include <cstdint>

namespace zok {

enum class KeyAction : uint8_t {
  None,
  Choose,         // the highlighted button
  Next,           // the highlight to the next button (round the end)
  Previous,       // the highlight to the previous button (round the start)
  First,          // the highlight to the first button
  Last,           // the highlight to the last button
  ChooseNumber,   // the button whose number the key's digit gives (key_number)
  Inventory,      // the inventory view
  UseItem,        // the item-action menu
  EndGame,        // the end of the game
  LeaveNow,       // leaving the program at once
  AuthorsToggle,  // the authors' toggle of the trace and the full variable list
  KeyHelp,        // the key help screen
  ScrollBack,     // earlier rows: the view, or a screen further back in it
  ScrollForward,  // in the view of earlier rows: a screen forward
  PlayAgain,      // the question after a game: play again from the beginning
  Restore,        // the question after a game: restore the saved game
};

// Where a key is read.
enum class KeyPlace : uint8_t { Menu, PagePrompt, Question, Input, ScrollBack };

// What the key with this BIOS code does in that place (None: nothing of its own; the
// place decides, e.g. any other key answers the page prompt).
KeyAction key_action(uint16_t code, KeyPlace place);

// The number 1-9 that the character of a ChooseNumber key gives.
inline uint32_t key_number(uint16_t code) { return (code & 0xFFu) - '0'; }

}  // namespace zok
