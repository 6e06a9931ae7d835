#include "records/saved_game.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lexicon/fold.hpp"
#include "lexicon/lexicon.hpp"
#include "platform/cp866.hpp"
#include "records/write_converted.hpp"
#include "source/code_page.hpp"

namespace zok {

namespace {

// Whether running the script would change this statement before analysing it: the
// substitution replaces a `#...$` pair in it, or a `##` looks for its `$` beyond the
// statement, where the substitution passes over line ends into the lines that follow.
bool substitution_touches(std::string_view statement) {
  const SubstitutionPair pair =
      find_substitution_pair(statement.data(), static_cast<uint32_t>(statement.size()), 0);
  return pair.found || pair.code_unclosed;
}

bool is_keyword(std::string_view word) { return keyword_index(word) >= 0; }

// Whether a text cannot stand inside one statement of the script: it holds a statement
// terminator, or an LF, which reading the file back takes for a line end.
bool breaks_statement(std::string_view s) {
  return has_statement_terminator(s) || s.find('\n') != std::string_view::npos;
}

bool has_any_of(std::string_view s, std::string_view chars) {
  return s.find_first_of(chars) != std::string_view::npos;
}

// A name in double quotes stands for the string variable of the text inside them.
bool is_quoted(std::string_view name) {
  return name.size() >= 2 && name.front() == '"' && name.back() == '"';
}

// Whether `name=...` is read back as an assignment to exactly this name: the first
// word is no keyword, nothing ends the name early or makes it a label, and no blank
// at either end is trimmed away. A name of several words is read again as a phrase,
// in which a double quote would hide the `=`.
bool assignment_keeps_name(std::string_view name) {
  if (breaks_statement(name) || has_any_of(name, "=+-") || is_quoted(name)) return false;
  if (!name.empty() && (is_blank(name.front()) || is_blank(name.back()))) return false;
  if (!name.empty() && name.front() == ':') return false;
  const size_t word_end = name.find_first_of(" \t");
  if (word_end != std::string_view::npos && has_any_of(name, "\"")) return false;
  return !is_keyword(name.substr(0, word_end));
}

// Whether `instr name=...` reads the name back whole: it is one word without signs.
bool instr_keeps_name(std::string_view name) {
  return !breaks_statement(name) && !has_any_of(name, " \t=+-") && !is_quoted(name);
}

// A number as the script writes it: "%.0f" for a whole number, "%.5f" otherwise.
std::string format_number(double value) {
  double whole = 0;
  const double fraction = std::modf(value, &whole);
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, fraction == 0 ? "%.0f" : "%.5f", value);
  return buffer;
}

std::string format_count(double count) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", count);
  return buffer;
}

// The bytes that come back when a text goes to the file and is read again: the quest's
// code page lacks some CP866 characters and holds a substitute for them.
class CodePageTrip {
 public:
  explicit CodePageTrip(Charset charset) : charset_(charset) {}
  std::string operator()(std::string_view cp866) const {
    std::string bytes = cp866_to_file_text(cp866, charset_);
    file_text_to_cp866(bytes, charset_);
    return bytes;
  }

 private:
  Charset charset_;
};

class ScriptWriter {
 public:
  ScriptWriter(const VariableStore& store, Charset charset, std::vector<std::string>* lost)
      : trip_(charset), lost_(lost) {
    const Variable* leave = store.specials().instr_leave_spc;
    if (leave != nullptr) {
      leave_spc_ = leave;
      leave_name_ = leave->name;
      if (std::isfinite(leave->value)) leave_value_ = format_number(leave->value);
    }
  }

  void add_variable(const Variable& v) {
    if (v.kind == VariableKind::VisitCounter && v.value == 0) return;
    if (v.is_string) add_string(v);
    else if (v.is_item) add_item(v);
    else add_number(v);
  }

  void add_resume(std::string_view label) {
    script_ += "goto ";
    script_ += label;
    script_ += "\nend\n";
  }

  std::string& script() { return script_; }

 private:
  enum class LeaveSpaces { Unknown, Skip, Keep };

  void add_string(const Variable& v) {
    const std::string name = trip_(v.name);
    const std::string value = trip_(v.text.get());
    const std::string line = "instr " + v.name + "=" + v.text.get();
    if (name != v.name || !instr_keeps_name(name) || breaks_statement(value) ||
        substitution_touches("instr " + name + "=" + value)) {
      // A quoted text in the quest makes a string variable whose name and text are the
      // text itself; its next use makes it again, so nothing is lost with it.
      if (v.kind == VariableKind::Ordinary && v.name == v.text) return;
      not_kept(v.name);
      return;
    }
    if (value != v.text) report_lost(v.name);
    // Without instr_leave_spc the restore skips blanks before the value and drops them
    // after it; such a value is written with the setting switched on around it.
    const bool needs_keep = phrase_skipping_blanks(value) != value;
    const bool wrap = needs_keep && leave_spaces_ != LeaveSpaces::Keep;
    if (wrap) script_ += leave_name_ + "=1\n";
    script_ += line;
    script_ += '\n';
    if (wrap) {
      script_ += leave_name_ + "=" + leave_value_ + "\n";
      leave_spaces_ = leave_value_is_zero() ? LeaveSpaces::Skip : LeaveSpaces::Keep;
    }
  }

  void add_item(const Variable& v) {
    const std::string name = trip_(v.name);
    const std::string count = format_count(v.value);
    const std::string line = "inv+ " + count + "," + v.name;
    // A negative count adds nothing to an inventory that has no such item.
    if (!std::isfinite(v.value) || std::strtod(count.c_str(), nullptr) < 0 || name != v.name ||
        breaks_statement(name) || phrase_skipping_blanks(name) != name ||
        substitution_touches("inv+ " + count + "," + name)) {
      not_kept(v.name);
      return;
    }
    script_ += line;
    script_ += '\n';
  }

  void add_number(const Variable& v) {
    const std::string name = trip_(v.name);
    const std::string number = format_number(v.value);
    const std::string line = v.name + "=" + number;
    if (!std::isfinite(v.value) || name != v.name || !assignment_keeps_name(name) ||
        substitution_touches(line)) {
      not_kept(v.name);
      return;
    }
    script_ += line;
    script_ += '\n';
    if (&v == leave_spc_)
      leave_spaces_ = leave_value_is_zero() ? LeaveSpaces::Skip : LeaveSpaces::Keep;
  }

  bool leave_value_is_zero() const { return std::strtod(leave_value_.c_str(), nullptr) == 0; }

  void report_lost(const std::string& name) {
    if (lost_ != nullptr) lost_->push_back(name);
  }

  // A comment line names the variable in the script; the restore passes over it.
  void not_kept(const std::string& name) {
    static const std::string comment = utf8_to_cp866("; не сохранено: ");
    report_lost(name);
    script_ += comment;
    for (char c : name) script_ += (c == '\0' || c == '\r' || c == '\n') ? '?' : c;
    script_ += '\n';
  }

  CodePageTrip trip_;
  std::vector<std::string>* lost_;
  const Variable* leave_spc_ = nullptr;
  std::string leave_name_ = "instr_leave_spc";
  std::string leave_value_ = "0";
  LeaveSpaces leave_spaces_ = LeaveSpaces::Unknown;
  std::string script_ = "invkill\nperkill\n";
};

}  // namespace

std::string saved_game_script(std::string_view resume_label, const VariableStore& store,
                              Charset charset, std::vector<std::string>* lost) {
  ScriptWriter writer(store, charset, lost);
  for (const Variable* v = store.first(); v != nullptr; v = v->next) writer.add_variable(*v);
  writer.add_resume(resume_label);
  return std::move(writer.script());
}

bool save_game(const std::string& file_name, std::string_view resume_label,
               const VariableStore& store, Charset charset, bool as_container, FileSystem& files,
               Platform& platform, Container& container, std::vector<std::string>* lost,
               size_t max_size) {
  const std::string script = saved_game_script(resume_label, store, charset, lost);
  std::string bytes = to_file_text(script, charset);
  if (as_container) bytes = container.wrap_container(bytes);
  if (bytes.size() > max_size) {
    platform.report(file_name + ": " + std::strerror(EFBIG));
    return false;
  }

  // The old saved game stays until the new one is complete and on disk.
  FileResult result;
  if (!files.replace_file(file_name, bytes, &result)) {
    platform.report(file_name + ": " + result.message);
    return false;
  }
  return true;
}

}  // namespace zok
