#pragma once
// Scripted play: keys come from a key script, time is a virtual clock that moves
// only by the waits the program makes, and what the screen showed is written as a
// transcript (the rows that scroll off, then the final screen; or, with snapshots,
// the whole screen at every key read), and on request an SVG picture of the screen
// at every key read and at the end. Nothing is drawn and no terminal is needed.

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace zok {

// One item of a key script: a line that is neither empty nor a comment.
struct ScriptItem {
  enum class Kind { Keys, Wait, Error };
  Kind kind = Kind::Keys;
  int line = 0;                // 1-based line number in the script
  std::string text;            // the line as written, blanks at both ends removed
  std::vector<uint16_t> keys;  // Keys: the keys it gives, in order (at least one)
  std::string error;           // Error: what is wrong with the line
};

// Parses a key script: UTF-8 (a leading byte-order mark is skipped), one item a
// line; blanks (space, tab, CR) at both ends of a line are ignored, and so are empty
// lines and lines whose first non-blank character is `#`. Items: a named key (see
// key_for_name), one character, `type TEXT` (every character of TEXT), `key 0xHHHH`
// (one to four hex digits), `wait`. A line that is none of these, or a character no
// key types, gives an Error item in its place, so that the keys before it still play;
// so does a line longer than kMaxScriptLine bytes. Error messages show control
// characters as \xHH.
std::vector<ScriptItem> parse_key_script(std::string_view script);

// The longest line a key script may have.
inline constexpr size_t kMaxScriptLine = 65536;

// The name of what a key read waits for, as snapshots show it: "menu", "timed menu",
// "page prompt", "anykey", "input", "question", "trace", "help", "scroll-back".
std::string_view wait_kind_name(WaitKind kind);

struct ScriptedOptions {
  bool snapshots = false;           // the whole screen at every key read
  uint64_t step_limit = 100000000;  // statements between two key reads; 0 = none
};

// Where pictures of the screen go: SVG files in the folder `dir`, written through
// `files`. No pictures while either is empty.
struct PictureOutput {
  FileSystem* files = nullptr;
  std::string dir;
};

class ScriptedPlatform : public Platform, private ScrollObserver {
 public:
  // `script` is read a line at a time as keys are wanted, so that a long script costs
  // no memory; `out` receives the transcript, `err` reports and the final error
  // lines. All three must outlive the platform, and so must the file system of
  // `pictures`. Pictures are named NNNN.svg (four digits at least): N for key read N,
  // the numbers of the snapshots, and the next number after the last read for the
  // final screen.
  ScriptedPlatform(std::istream& script, ScriptedOptions options, std::ostream& out,
                   std::ostream& err, PictureOutput pictures = {});
  // The same over a script held in memory (copied).
  ScriptedPlatform(std::string_view script, ScriptedOptions options, std::ostream& out,
                   std::ostream& err, PictureOutput pictures = {});
  ~ScriptedPlatform() override;
  ScriptedPlatform(const ScriptedPlatform&) = delete;
  ScriptedPlatform& operator=(const ScriptedPlatform&) = delete;

  // Takes the script's next key. With snapshots, each read first writes its snapshot
  // (the item, what it waits for, the screen); with pictures, its picture. When the
  // script has run out, or its next item is an error or a `wait` (no deadline here),
  // the keyboard closes: 0 is returned, now and at every later read (which write
  // nothing more). From then on the transcript and the final picture are what the
  // screen showed at that moment: nothing shown later (the rest of a long text) gets
  // into them.
  uint16_t read_key(WaitKind kind) override;
  // As read_key, but a `wait` item lets the deadline pass: the clock moves to it (if
  // it is still ahead) and nullopt is returned. A timed read takes an item even when
  // its deadline has already been reached, as a recording of terminal play holds one
  // (a key typed ahead, or `wait`), so that recordings replay exactly.
  std::optional<uint16_t> read_key_until(uint32_t deadline91, WaitKind kind) override;
  bool closed() const override { return closed_; }

  // The virtual clock, 0 at the start; ticks are clock91() / 5.
  uint32_t ticks_since_midnight() override { return clock91() / 5; }
  uint32_t clock91() override { return static_cast<uint32_t>(clock_ / 1000); }
  void delay_ms(uint32_t ms) override { clock_ += uint64_t{ms} * 91; }
  void wait_until(uint32_t deadline91) override;
  // The real calendar time: game logs show when a game was played.
  int64_t calendar_now() override;

  void present() override {}
  // Counts the statements against the step limit, a block of them at a time; when
  // more than the step limit run without a key read, the keyboard closes and false is
  // returned (from then on always false).
  bool count_steps() override;
  // The most statements that may run between two looks at the step limit.
  virtual uint32_t max_allowance() const { return 1023; }

  // Ends the run: completes the transcript (the final screen; with snapshots after
  // the line "--- end") and writes the final picture, then writes the pending error of the key script or of the
  // step limit on the error output. Returns the exit status the run must end with
  // because of them (2 for an error of the script, 3 for the step limit), nullopt
  // when there is none. Only the first call writes anything.
  std::optional<int> finish();

  // Key reads so far (each one a snapshot).
  uint64_t key_reads() const { return key_reads_; }

 protected:
  // Writes the line to the error output at once.
  void write_error_output(std::string_view line) override;

 private:
  // Reads *script, or *owned when script is nullptr.
  ScriptedPlatform(std::unique_ptr<std::istream> owned, std::istream* script,
                   ScriptedOptions options, std::ostream& out, std::ostream& err,
                   PictureOutput pictures);
  // The item the next key read takes, read from the script when needed; nullptr when
  // the script has run out.
  const ScriptItem* next_item();
  // Closes the keyboard and keeps the screen as the transcript's end.
  void close_keyboard();
  enum class Take { Key, Wait, Closed };
  // Gives the next item's key (or its `wait`, when `timed`) to a key read; closes
  // the keyboard when there is none to give.
  Take take(WaitKind kind, bool timed, uint16_t* key);
  void close_with_error(std::string message);
  void snapshot(std::string_view item, WaitKind kind);
  // Writes `shown` as picture number `number`. The first file that cannot be
  // written is reported on the error output, and no picture is written after it.
  void picture(uint64_t number, const ScreenModel& shown);
  void row_scrolled_off(const ScreenRow& row) override;

  std::unique_ptr<std::istream> owned_script_;
  std::istream& script_;
  int line_ = 0;                     // lines read from the script
  std::optional<ScriptItem> item_;   // the item being taken
  size_t next_key_ = 0;              // within a Keys item
  ScriptedOptions options_;
  std::ostream& out_;
  std::ostream& err_;
  PictureOutput pictures_;
  bool pictures_failed_ = false;
  uint64_t clock_ = 0;  // in 1/91000 s, so that short delays add up exactly
  uint64_t steps_ = 0;  // statements since the last key read
  uint64_t key_reads_ = 0;
  bool closed_ = false;
  std::optional<ScreenModel> final_screen_;  // the screen when the keyboard closed
  bool step_limit_reached_ = false;
  std::optional<std::string> script_error_;
  bool finished_ = false;
  std::optional<int> finish_status_;
};

}  // namespace zok
