// Fuzz target: the language front end. One input is a flags byte and then a text of
// statements; each statement in turn is substituted, analysed, and carried out as far
// as the front end goes: an assignment is evaluated and stored, the condition of an
// `if` evaluated, the text of a print statement printed. The store holds number and
// string variables and inventory items from the start, so that names are found.
//
// Flags: 1 the analyser trace of option d, 2 the statements follow a holding `if`
// (else_state 1).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "fuzz/fuzz_input.hpp"
#include "interp/console_output.hpp"
#include "lang/front_end_test_support.hpp"

namespace zok::fuzz {
namespace {

constexpr int kMaxStatements = 64;

void check_records(const testing::FrontEndBench& fe) {
  const Statement& st = fe.st;
  if (st.record_count > kMaxRecords) broken("at most 254 records");
  if (st.span.end > fe.length) broken("a statement ends inside its text");
  for (int i = 0; i < st.record_count; ++i) {
    const LineRecord& r = st.records[i];
    if (r.start > fe.length || r.end > fe.length) broken("a record lies inside its text");
  }
  if (fe.pos > fe.length) broken("the cursor stays inside the text");
}

// What the executor does with the analysed statement, as far as the front end goes.
void carry_out(testing::FrontEndBench& fe, Console& console) {
  const Statement& a = fe.st;
  if (a.record_count == 0) return;
  const LineRecord& r0 = a.records[0];
  if (r0.kind == RecordKind::Let && a.record_count >= 2) {
    std::string name(a.text_of(r0));
    if (const Variable* source = fe.store.find_variable_of_type(a.text_of(a.records[1]), false, true)) {
      std::string text = source->text;
      fe.store.assign_string(false, name, text);
      return;
    }
    uint32_t index = 1;
    double value = fe.evaluate(index);
    if (index >= a.record_count) broken("evaluation ends at one of the statement's records");
    fe.store.assign_number(value, false, name, AssignMode::Set);
  } else if (r0.kind == RecordKind::Keyword) {
    if (r0.keyword == KwIf && a.record_count >= 2) {
      uint32_t index = 1;
      fe.evaluate(index);
      if (index >= a.record_count) broken("evaluation ends at one of the statement's records");
    } else if (r0.keyword <= KwPln && a.record_count >= 2) {
      console.print_text(a.text_of(a.records[1]));
      if (r0.keyword == KwPln || r0.keyword == KwPrintln) console.end_line();
    }
  }
}

void run(const uint8_t* data, size_t size) {
  if (size < 1) return;
  testing::FrontEndBench fe;
  // What the front end says is shown on a console, as in play.
  Console console(fe.platform, fe.store);
  ConsoleOutput shown(console);
  fe.output.also = &shown;
  fe.trace = data[0] & 1;
  fe.set("x", 5);
  fe.set("gold", 2.5);
  fe.set("big", 1e300);
  fe.set_text("name", "Ann");
  fe.set_text("loop", "#%loop$#%loop$");
  fe.set_item("sword", 2);
  fe.set_item("key", 1);
  fe.store.create_string(true, VariableKind::Ordinary, "note", "#x$");

  fe.load(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (data[0] & 2) fe.else_state = ElseState::Holding;
  const char* text = fe.text;
  const uint32_t length = fe.length;
  for (int n = 0; n < kMaxStatements && fe.pos < fe.length; ++n) {
    const uint32_t before = fe.pos;
    const bool copy = fe.substitute();
    if (fe.text != text || fe.length != length || fe.pos != before)
      broken("substitution leaves the cursor as it was");
    if (copy) {
      if (fe.substituter.copy_text()[0] != '\0') broken("a copy starts with NUL");
      if (fe.substituter.statement_end() > length) broken("a statement ends inside its text");
      fe.enter_copy();
    }
    fe.analyse();
    check_records(fe);
    carry_out(fe, console);

    if (copy) {
      // Back to the text after the statement, as the executor goes back.
      const bool skip_line = fe.st.skip_rest_of_line;
      fe.text = text;
      fe.length = length;
      fe.kind = TextKind::Text;
      fe.pos = fe.substituter.statement_end();
      if (skip_line) {
        while (fe.pos < fe.length && text[fe.pos] != '\r') ++fe.pos;
      }
      const StatementEnd e = statement_end_at(text, length, fe.pos);
      fe.pos = std::min(e.pos + e.sep_len, length);
      fe.substituter.release();
    }
    if (fe.pos <= before && fe.pos < fe.length) broken("every statement moves the cursor on");
  }
}

}  // namespace
}  // namespace zok::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zok::fuzz::run(data, size);
  return 0;
}
