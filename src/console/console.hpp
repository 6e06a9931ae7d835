#pragma once
// The console: screen styles and the attribute in force, text output with its
// markup, wrapping at blanks and the page prompt, clearing for `cls`, the button
// list with its menu, and the inventory and item-action screens. It works on the
// platform's screen model and keyboard and reads its settings from the variable
// store; what it shows is copied into the game log through the LogSink.

#include <array>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "state/variable_store.hpp"

namespace zok {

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

class Console : public StyleHook {
 public:
  // Registers itself as the store's style hook (and withdraws on destruction); the
  // store must outlive the console.
  Console(Platform& platform, VariableStore& store);
  ~Console() override;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void set_log(LogSink* log) { log_ = log; }
  // Whether shown text is copied into the log (set while a game runs with a log).
  bool log_active = false;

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
  void mark_seen() { seen_mark = line_count; }
  // The `cls` statement in the mode `clrscr` selects; empties the button list.
  void clear_text();

  // Writes straight to the screen in an attribute, outside the paged output (error
  // lines, trace, loading notices), then puts current_attr back in force.
  void write_direct(std::string_view cp866, uint8_t attr);
  // The error line of the language front end: "  Ошибка " and the message, in the
  // error colour, with CR LF.
  void report_error(std::string_view message_cp866);
  // The wait of the analyser's trace (option d) after each statement: any key.
  void wait_trace_key() { platform_.read_key(WaitKind::Trace); }

  uint32_t line_count = 0;
  uint32_t seen_mark = 0;
  bool paged_flag = false;
  static constexpr uint8_t kPageLines = 24;

  // ---- Buttons and menus ----
  ButtonList buttons;
  // Fills the next slot (callers keep to 25; further calls are ignored).
  void add_button(uint32_t target, std::string_view caption, bool phantom = false);
  void clear_buttons() { buttons.count = 0; }
  // Draws the list at the cursor, one button a row, phantoms marked.
  void show_buttons();
  // Runs the menu over the list just drawn; returns the key that ended it (Enter,
  // Esc, u, i, backquote) or 0 when the deadline (clock91 units) passed. The
  // highlighted index is stored in chosen. Enter on a phantom is ignored. When the
  // keyboard has gone it returns backquote at once, so that the game ends.
  uint16_t run_menu(uint32_t initial, bool timed, uint32_t deadline, uint32_t& chosen);

  // ---- Inventory screens ----
  // The inventory view and its menu; sets replay_counter to 2; returns the key.
  uint16_t show_inventory();
  // The two-step item-action menu: the chosen action's location, or the location
  // count when none was chosen. Each step offers at most 24 entries and the way back.
  uint32_t use_menu();
  // The debugging full-variable mode of the inventory view (toggled in menus).
  bool full_variables = false;

  // ---- The authors' keys ----
  // In menus, a key whose character is `a` toggles the analyser trace and the
  // full-variable mode, and the hidden key sequence the full-variable mode alone;
  // not for quests read from a qs2 container (off until set).
  void set_authors_keys(bool on) { authors_keys_ = on; }
  // The analyser trace of option d: each statement shown with its analysis.
  bool tracing() const { return trace_; }
  void set_trace(bool on) { trace_ = on; }

  Platform& platform() { return platform_; }

 private:
  int print_formatted_args(const char* format, va_list args);
  Platform& platform_;
  VariableStore& store_;
  LogSink* log_ = nullptr;
  Styles styles_;
  uint8_t current_attr_ = 7;

  // Text output.
  ScreenModel& screen() { return platform_.screen(); }
  bool logging_text() const { return log_ != nullptr && log_active; }
  bool logging_menus() const { return log_ != nullptr; }
  uint32_t delay_now() const;             // zok_delay in whole milliseconds, 0: none
  void show_piece(std::string_view piece);  // one piece with wrapping at blanks
  void wrapped_line_end(std::string_view shown, uint32_t delay);
  void line_end_steps(uint32_t delay);    // fill, CR LF, delay (log and count: callers)
  void page_check();
  uint32_t line_ends_ = 0;  // every line end ever written; never reset

  // Menus.
  enum class MenuRead { Key, Deadline, Closed };
  MenuRead read_menu_key(bool timed, uint32_t deadline, uint32_t current, uint16_t& key);
  int button_row(uint32_t index);  // screen row of a drawn button (may be < 1)
  void paint_button(uint32_t index, uint8_t attr);
  // The hidden key sequence that toggles the full-variable mode; kept masked until
  // the first menu runs.
  std::array<uint16_t, 6> hidden_keys_;
  bool hidden_keys_masked_ = true;
  void restore_hidden_keys();  // unmasks the sequence once
  int menu_cursor_row_ = 1;  // the cursor row when the running menu began
  bool authors_keys_ = false;
  bool trace_ = false;
};

}  // namespace zok
