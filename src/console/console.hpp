#pragma once
// The console: screen styles and the attribute in force, text output with its
// markup, wrapping at blanks and the page prompt, clearing for `cls`, the button
// list with its menu, the inventory and item-action screens, line input and the
// question after a game. It is the one place that reads keys and writes the screen
// model: the interpreter asks it in game terms (show text, run a menu and get back
// what the player chose, read a line) and never sees a key code. It reads its
// settings from the variable store; what it shows is copied into the game log
// through the LogSink.

#include <array>
#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "state/variable_store.hpp"

namespace zok {

namespace testing {
struct ConsoleAccess;
}

enum class KeyAction : uint8_t;  // console/key_table.hpp: what a key does

// Implemented by the game log: the copy of shown text and menus.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void log_text(std::string_view cp866) = 0;  // characters as shown
  virtual void log_line_end() = 0;                    // one line end
  // The rows of the current button list, `chosen` marked (button_count for none).
  virtual void log_menu(const struct ButtonList& buttons, uint32_t chosen) = 0;
};

struct Styles {
  uint8_t text = 7;
  uint8_t button = 15;
  uint8_t cursor = 112;
  uint8_t trace = 7;
  uint8_t error = 11;
  uint8_t fill_eol = 1;
};

struct Button {
  uint32_t target = 0;     // a location index; in the menus of the inventory screens
                           // the entry's index
  bool phantom = false;    // its label does not exist: marked, cannot be chosen
  std::string caption;     // the shown characters (a private copy)
  uint8_t first_column = 0;  // the blank before the caption, set when drawn
  uint8_t last_column = 0;   // the blank after the caption (at most column 80)
  uint32_t rows_up = 0;      // rows between the caption and the cursor after drawing
};

inline constexpr uint32_t kMaxButtons = 25;

struct ButtonList {
  std::array<Button, kMaxButtons> slots;
  uint32_t count = 0;
};

// What the player did in a menu.
struct MenuResult {
  enum class Kind : uint8_t {
    Choose,     // chose the button `button`
    Inventory,  // asked for the inventory
    UseItem,    // asked for the item-action menu
    EndGame,    // ended the game
    LeaveNow,   // left the program at once (also when the keyboard has gone)
    TimeOut,    // let the deadline of a timed menu pass
  };
  Kind kind = Kind::EndGame;
  uint32_t button = 0;  // the highlighted button when the menu ended
  // Choose: what the chosen button leads to (its target) and its caption; the list
  // itself is emptied when the menu ends.
  uint32_t target = 0;
  std::string caption;
};

// The answer to the question after a game.
enum class AfterGame : uint8_t { Leave, PlayAgain, Restore };

class Console : public StyleHook {
 public:
  // Registers itself as the store's style hook (and withdraws on destruction); the
  // store must outlive the console.
  Console(Platform& platform, VariableStore& store);
  ~Console() override;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void set_log(LogSink* log) { log_ = log; }
  // Whether shown text is copied into the log (on while a game runs with a log).
  void set_logging(bool on) { log_active_ = on; }
  bool logging() const { return log_active_; }

  // ---- Styles ----
  // The six settings back to their defaults (7, 15, 112, 7, 11, fill on).
  void reset_styles();
  const Styles& styles() const { return styles_; }
  // Makes attr current unless it already is (then no console call is made).
  void set_text_color(uint8_t attr);
  uint8_t current_attr() const { return current_attr_; }
  // Attributes of columns first..last of a row (1-based); characters, cursor and the
  // current attribute stay. Rows off the screen are left alone.
  void paint_cells(int first, int last, int row, uint8_t attr);
  void set_cursor_shape(CursorShape shape);
  // StyleHook: a number assigned to a style variable. The colours take the low 8
  // bits of the number truncated toward zero and reduced modulo 65536 (so -1 gives
  // 255, 300 gives 44, 65836 gives 44); Style_DOS_FillEol the same byte. NaN and the
  // infinities leave the setting as it was.
  void apply_style_number(const Variable& variable, double number) override;

  // ---- Text output ----
  // Shows CP866 text at the cursor: a tab is five blanks, `##N$` the character N,
  // `#/$` a line end; pieces wrap at blanks so that no line reaches column 80 (a run
  // of more than 79 characters without a blank is cut after 79). Every line end,
  // wrapped ones included, counts toward the page prompt.
  void print_text(std::string_view text);
  void print_line(std::string_view text);  // print_text, then end_line
  // Formats into at most 240 characters, then print_text. Returns the formatter's count.
  int print_formatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // print_formatted, then end_line.
  int print_formatted_line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Ends the line: fill, CR LF in attribute 7, delay, log, count, page check.
  void end_line();
  // The lines shown so far count as read: the next page prompt comes a page later.
  void mark_seen() { seen_mark_ = line_count_; }
  // A new page: no line counts as shown (the start of a game).
  void reset_page() { line_count_ = 0, seen_mark_ = 0; }
  // The start of a run: a page prompt shown before it no longer widens what `cls`
  // erases.
  void start_run() { paged_ = false; }
  // The `cls` statement in the mode `clrscr` selects; empties the button list.
  void clear_text();
  // Line ends since the last menu, page prompt or `cls`; and the mark of mark_seen.
  uint32_t line_count() const { return line_count_; }
  uint32_t seen_mark() const { return seen_mark_; }
  bool paged() const { return paged_; }  // a page prompt was shown in this run

  // Writes straight to the screen in an attribute, outside the paged output (error
  // lines, trace, loading notices), then puts current_attr back in force.
  void write_direct(std::string_view cp866, uint8_t attr);
  // The error line of the language front end: "  Ошибка " and the message, in the
  // error colour, with CR LF.
  void report_error(std::string_view message_cp866);
  // The wait of the analyser's trace (option d) after each statement: any key.
  void wait_trace_key() { platform_.read_key(WaitKind::Trace); }

  static constexpr uint8_t kPageLines = 24;
  // The lines of a page: kPageLines, one fewer when the player sees only 24 rows.
  uint32_t page_lines() const;

  // ---- Buttons and menus ----
  // Fills the next slot (callers keep to 25; further calls are ignored).
  void add_button(uint32_t target, std::string_view caption, bool phantom = false);
  void clear_buttons() { buttons_.count = 0; }
  const ButtonList& buttons() const { return buttons_; }
  uint32_t button_count() const { return buttons_.count; }
  // Draws the list at the cursor, one button a row, phantoms marked.
  void show_buttons();
  // Runs the menu over the list just drawn, starting with button `initial`
  // highlighted; with `timed`, until the deadline (clock91 units) at the latest. The
  // keys act as the key table says; Enter or the number of a phantom does nothing. F1
  // shows the key help and PgUp the earlier rows over the screen until a key is
  // pressed, within the deadline, and the menu goes on as it was. When the keyboard
  // has gone the result is LeaveNow at once, so that the game ends. After any result
  // but TimeOut the list is emptied and the line ended.
  MenuResult run_menu(uint32_t initial, bool timed, uint32_t deadline);

  // ---- Inventory screens ----
  // The inventory view and its menu.
  MenuResult show_inventory();
  // The two-step item-action menu: the chosen action's location, or the location
  // count when none was chosen. Each step offers at most 24 entries and the way back.
  uint32_t use_menu();
  // The debugging full-variable mode of the inventory view (toggled in menus).
  bool full_variables() const { return full_variables_; }

  // ---- The authors' keys ----
  // In menus, a key whose character is `a` toggles the analyser trace and the
  // full-variable mode, and the hidden key sequence the full-variable mode alone;
  // not for quests read from a qs2 container (off until set).
  void set_authors_keys(bool on) { authors_keys_ = on; }
  // The analyser trace of option d: each statement shown with its analysis.
  bool tracing() const { return trace_; }
  void set_trace(bool on) { trace_ = on; }

  // ---- Questions ----
  // The line input of `input`: characters typed with echo at the cursor, Backspace
  // takes the last one back; Enter, a key without a character, or reaching the last
  // column ends it; other control keys type nothing. F1 and PgUp show the key help and
  // the earlier rows over the line, which then goes on as it was. The cursor shows as an underline
  // meanwhile. Returns the CP866 text typed (what was typed so far when the keyboard
  // goes).
  std::string read_line();
  // The wait of `anykey`: the value the key gives a quest (its character, or its scan
  // code when it has none); nullopt when the keyboard has gone.
  std::optional<uint8_t> wait_any_key();
  // The question after a game, on its own line with its keys picked out: the B key
  // plays again, the R key restores the saved game (either case, either layout), F1
  // and PgUp show the key help and the earlier rows and ask again, any other key
  // leaves.
  AfterGame ask_after_game();

 private:
  friend struct testing::ConsoleAccess;

  int print_formatted_args(const char* format, va_list args);
  Platform& platform_;
  VariableStore& store_;
  LogSink* log_ = nullptr;
  bool log_active_ = false;
  Styles styles_;
  uint8_t current_attr_ = 7;

  // Text output.
  ScreenModel& screen() { return platform_.screen(); }
  bool logging_text() const { return log_ != nullptr && log_active_; }
  uint32_t delay_now() const;             // zok_delay in whole milliseconds, 0: none
  void show_piece(std::string_view piece);  // one piece with wrapping at blanks
  void wrapped_line_end(std::string_view shown, uint32_t delay);
  void line_end_steps(uint32_t delay);    // fill, CR LF, delay (log and count: callers)
  void page_check();
  // The page prompt's wait: any key goes on; F1 and PgUp first show their views.
  void wait_page_prompt();
  uint32_t line_count_ = 0;
  uint32_t seen_mark_ = 0;
  bool paged_ = false;
  uint32_t line_ends_ = 0;  // every line end ever written; never reset

  // Menus.
  enum class MenuRead { Key, Deadline, Closed };
  // One key of the given kind, within the deadline when `timed`.
  MenuRead read_key_in(WaitKind kind, bool timed, uint32_t deadline, uint16_t& key);
  MenuRead read_menu_key(bool timed, uint32_t deadline, uint32_t current, uint16_t& key);
  // Shows the key help (KeyHelp) or the rows that scrolled off the top (ScrollBack:
  // PgUp a screen further back, PgDn a screen forward and from the newest rows back
  // to the screen) over the screen, and then the screen exactly as it was. Key: a key
  // ended the view and has done nothing else; Deadline or Closed: the deadline
  // passed or the keyboard went meanwhile. Nothing is counted, logged or run.
  MenuRead show_view(KeyAction action, bool timed, uint32_t deadline);
  int button_row(uint32_t index);  // screen row of a drawn button (may be < 1)
  void paint_button(uint32_t index, uint8_t attr);
  // The authors' keys of a menu: toggles what the key asks for and returns true when
  // it was one of them. The hidden sequence reads its further keys itself: when it
  // breaks, `read` and `key` become what its last read gave, for the menu to act on.
  bool authors_key(uint16_t& key, bool timed, uint32_t deadline, uint32_t current,
                   MenuRead& read);
  ButtonList buttons_;
  int menu_cursor_row_ = 1;  // the cursor row when the running menu began
  bool full_variables_ = false;
  bool authors_keys_ = false;
  bool trace_ = false;
};

}  // namespace zok
