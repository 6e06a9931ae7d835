#include "platform/scripted_platform.hpp"

#include <cstdio>
#include <ctime>
#include <memory>
#include <sstream>

#include "platform/cp866.hpp"
#include "platform/key_codes.hpp"
#include "platform/svg_picture.hpp"
#include "platform/transcript.hpp"

namespace zok {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// `key 0xHHHH`: one to four hex digits after "0x".
std::optional<uint16_t> parse_key_code(std::string_view s) {
  if (s.size() < 3 || s.size() > 6 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return std::nullopt;
  uint32_t code = 0;
  for (char c : s.substr(2)) {
    auto d = hex_digit(c);
    if (!d) return std::nullopt;
    code = code * 16 + static_cast<uint32_t>(*d);
  }
  return static_cast<uint16_t>(code);
}

// The keys that type `text`; false and `error` set when a character cannot be typed.
bool keys_for_text(std::string_view text, std::vector<uint16_t>& keys, std::string& error) {
  size_t pos = 0;
  while (pos < text.size()) {
    auto ch = decode_utf8(text, pos);
    if (!ch) {
      error = "malformed UTF-8";
      return false;
    }
    auto code = key_for_char(*ch);
    if (!code) {
      std::string shown;
      append_utf8(shown, *ch);
      error = "no key types the character \"" + escape_controls(shown) + "\"";
      return false;
    }
    keys.push_back(*code);
  }
  return true;
}

ScriptItem parse_item(std::string_view text, int line) {
  ScriptItem item;
  item.line = line;
  item.text = std::string(text);
  std::string error;
  for (size_t pos = 0; pos < text.size();) {
    if (!decode_utf8(text, pos)) {
      item.kind = ScriptItem::Kind::Error;
      item.error = "malformed UTF-8";
      return item;
    }
  }
  if (text == "wait") {
    item.kind = ScriptItem::Kind::Wait;
    return item;
  }
  if (auto named = key_for_name(text)) {
    item.keys.push_back(*named);
    return item;
  }
  if (text.starts_with("type ")) {
    if (keys_for_text(text.substr(5), item.keys, error)) return item;
  } else if (text.starts_with("key ")) {
    if (auto code = parse_key_code(text.substr(4))) {
      item.keys.push_back(*code);
      return item;
    }
    error = "malformed key code \"" + escape_controls(text.substr(4)) + "\" (write key 0xHHHH)";
  } else {
    size_t pos = 0;
    auto ch = decode_utf8(text, pos);
    if (ch && pos == text.size()) {
      if (keys_for_text(text, item.keys, error)) return item;
    } else {
      error = "unknown item \"" + escape_controls(text) + "\" (the items: " + key_names() +
              ", one character, type TEXT, key 0xHHHH, wait)";
    }
  }
  item.kind = ScriptItem::Kind::Error;
  item.keys.clear();
  item.error = error;
  return item;
}

// One line of the script without its LF; false at the end of the script. Of a line
// longer than kMaxScriptLine only that much is kept, and *too_long is set.
bool read_script_line(std::istream& in, std::string& line, bool* too_long) {
  line.clear();
  *too_long = false;
  std::streambuf* buf = in.rdbuf();
  if (buf == nullptr) return false;
  bool any = false;
  for (;;) {
    const int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) return any;
    any = true;
    if (c == '\n') return true;
    if (line.size() < kMaxScriptLine) {
      line.push_back(static_cast<char>(c));
    } else {
      *too_long = true;
    }
  }
}

// The next item of the script, reading as many lines as it takes; nullopt at the end.
// line counts the lines read.
std::optional<ScriptItem> read_script_item(std::istream& in, int& line) {
  std::string raw;
  bool too_long = false;
  while (read_script_line(in, raw, &too_long)) {
    ++line;
    std::string_view text(raw);
    if (line == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (too_long) {
      ScriptItem item;
      item.kind = ScriptItem::Kind::Error;
      item.line = line;
      item.error = "line longer than " + std::to_string(kMaxScriptLine) + " bytes";
      return item;
    }
    text = trim(text);
    if (text.empty() || text.front() == '#') continue;
    return parse_item(text, line);
  }
  return std::nullopt;
}

}  // namespace

std::vector<ScriptItem> parse_key_script(std::string_view script) {
  std::istringstream in{std::string(script)};
  std::vector<ScriptItem> items;
  int line = 0;
  while (std::optional<ScriptItem> item = read_script_item(in, line)) items.push_back(*item);
  return items;
}

std::string_view wait_kind_name(WaitKind kind) {
  switch (kind) {
    case WaitKind::Menu: return "menu";
    case WaitKind::TimedMenu: return "timed menu";
    case WaitKind::PagePrompt: return "page prompt";
    case WaitKind::AnyKey: return "anykey";
    case WaitKind::Input: return "input";
    case WaitKind::Question: return "question";
    case WaitKind::Trace: return "trace";
    case WaitKind::Help: return "help";
    case WaitKind::ScrollBack: return "scroll-back";
  }
  return "key";
}

ScriptedPlatform::ScriptedPlatform(std::string_view script, ScriptedOptions options,
                                   std::ostream& out, std::ostream& err,
                                   PictureOutput pictures)
    : ScriptedPlatform(std::make_unique<std::istringstream>(std::string(script)), nullptr,
                       options, out, err, std::move(pictures)) {}

ScriptedPlatform::ScriptedPlatform(std::istream& script, ScriptedOptions options,
                                   std::ostream& out, std::ostream& err, PictureOutput pictures)
    : ScriptedPlatform(nullptr, &script, options, out, err, std::move(pictures)) {}

ScriptedPlatform::ScriptedPlatform(std::unique_ptr<std::istream> owned, std::istream* script,
                                   ScriptedOptions options, std::ostream& out, std::ostream& err,
                                   PictureOutput pictures)
    : owned_script_(std::move(owned)),
      script_(script ? *script : *owned_script_),
      options_(options),
      out_(out),
      err_(err),
      pictures_(std::move(pictures)) {
  screen().set_scroll_observer(this);
}

ScriptedPlatform::~ScriptedPlatform() { screen().set_scroll_observer(nullptr); }

void ScriptedPlatform::row_scrolled_off(const ScreenRow& row) {
  // With snapshots the transcript is the snapshots alone; once the keyboard has
  // closed, nothing more gets into it.
  if (options_.snapshots || closed_) return;
  out_ << row_text_utf8(row) << '\n';
}

void ScriptedPlatform::snapshot(std::string_view item, WaitKind kind) {
  picture(key_reads_, screen());
  if (!options_.snapshots) return;
  out_ << "--- key " << key_reads_ << ": " << item << " (" << wait_kind_name(kind) << ")\n"
       << screen_text_utf8(screen());
}

void ScriptedPlatform::picture(uint64_t number, const ScreenModel& shown) {
  if (pictures_.dir.empty() || pictures_.files == nullptr || pictures_failed_) return;
  char name[32];
  std::snprintf(name, sizeof name, "%04llu.svg", static_cast<unsigned long long>(number));
  const std::string path = pictures_.dir + "/" + name;
  // Written as a new file of its own and renamed into place, as a saved game is: a link
  // or a hard link planted at the name is replaced, never written through; a FIFO, a
  // device or a folder there is left alone and reported.
  FileResult result;
  if (!pictures_.files->replace_file(path, screen_svg(shown), &result, ReplaceMode::Quick)) {
    pictures_failed_ = true;
    // A fault of the program's own output, not of the quest's files: on the error
    // output only, so that the screen (and the pictures) stay as they are.
    write_error_output("zok_dos: " + escape_controls(path) + ": " + result.message);
  }
}

void ScriptedPlatform::close_keyboard() {
  if (closed_) return;
  closed_ = true;
  final_screen_ = screen();
  final_screen_->set_scroll_observer(nullptr);
}

void ScriptedPlatform::close_with_error(std::string message) {
  if (!script_error_) script_error_ = std::move(message);
  close_keyboard();
}

const ScriptItem* ScriptedPlatform::next_item() {
  if (!item_) {
    item_ = read_script_item(script_, line_);
    next_key_ = 0;
  }
  return item_ ? &*item_ : nullptr;
}

ScriptedPlatform::Take ScriptedPlatform::take(WaitKind kind, bool timed, uint16_t* key) {
  if (closed_) return Take::Closed;
  steps_ = 0;
  step_allowance_ = 0;
  ++key_reads_;
  const ScriptItem* next = next_item();
  if (next == nullptr) {
    snapshot("none", kind);
    close_keyboard();
    return Take::Closed;
  }
  const ScriptItem& item = *next;
  auto where = [&item] { return "key script line " + std::to_string(item.line) + ": "; };
  switch (item.kind) {
    case ScriptItem::Kind::Error:
      snapshot("none", kind);
      close_with_error(where() + item.error);
      return Take::Closed;
    case ScriptItem::Kind::Wait:
      if (!timed) {
        snapshot("none", kind);
        close_with_error(where() + "wait at a key read without a deadline (" +
                         std::string(wait_kind_name(kind)) + ")");
        return Take::Closed;
      }
      snapshot(item.text, kind);
      item_.reset();
      return Take::Wait;
    case ScriptItem::Kind::Keys:
      break;
  }
  snapshot(item.text, kind);
  *key = item.keys[next_key_];
  if (++next_key_ == item.keys.size()) item_.reset();
  return Take::Key;
}

uint16_t ScriptedPlatform::read_key(WaitKind kind) {
  uint16_t key = 0;
  return take(kind, false, &key) == Take::Key ? key : 0;
}

std::optional<uint16_t> ScriptedPlatform::read_key_until(uint32_t deadline91, WaitKind kind) {
  if (closed_) return std::nullopt;
  uint16_t key = 0;
  switch (take(kind, true, &key)) {
    case Take::Key: return key;
    case Take::Wait: wait_until(deadline91); return std::nullopt;
    case Take::Closed: return std::nullopt;
  }
  return std::nullopt;
}

void ScriptedPlatform::wait_until(uint32_t deadline91) {
  if (clock91() < deadline91) clock_ = uint64_t{deadline91} * 1000;
}

int64_t ScriptedPlatform::calendar_now() { return static_cast<int64_t>(std::time(nullptr)); }

void ScriptedPlatform::write_error_output(std::string_view line) {
  err_ << line << '\n';
  err_.flush();
}

bool ScriptedPlatform::count_steps() {
  if (closed_) return false;
  if (options_.step_limit == 0) {
    step_allowance_ = max_allowance();
    return true;
  }
  if (++steps_ > options_.step_limit) {
    step_limit_reached_ = true;
    close_keyboard();
    return false;
  }
  // The next statements are counted ahead; a key read starts the count again.
  step_allowance_ =
      static_cast<uint32_t>(std::min<uint64_t>(options_.step_limit - steps_, max_allowance()));
  steps_ += step_allowance_;
  return true;
}

std::optional<int> ScriptedPlatform::finish() {
  if (finished_) return finish_status_;
  finished_ = true;
  // Once the keyboard has closed, the end is the screen of that moment, with the
  // cursor as the program leaves it (it shows the cursor when it ends).
  if (final_screen_) final_screen_->set_cursor_shape(screen().cursor_shape());
  const ScreenModel& last = final_screen_ ? *final_screen_ : screen();
  picture(key_reads_ + 1, last);
  if (options_.snapshots) out_ << "--- end\n";
  out_ << screen_text_utf8(last);
  out_.flush();
  if (script_error_) {
    err_ << "zok_dos: " << *script_error_ << '\n';
    finish_status_ = 2;
  } else if (step_limit_reached_) {
    err_ << "zok_dos: step limit of " << options_.step_limit
         << " statements reached without a key read\n";
    finish_status_ = 3;
  }
  err_.flush();
  return finish_status_;
}

}  // namespace zok
