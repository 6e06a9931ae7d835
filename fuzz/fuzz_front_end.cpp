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

#include "fuzz/fuzz_input.hpp"
#include "lang/front_end_test_support.hpp"

namespace zok::fuzz {
namespace {

constexpr int kMaxStatements = 64;

void check_records(const Analyser& a, const StatementSpan& span) {
  if (a.record_count > kMaxRecords) broken("at most 254 records");
  if (span.end > a.cur_len) broken("a statement ends inside its text");
  for (int i = 0; i < a.record_count; ++i) {
    const LineRecord& r = a.records[i];
    if (r.start > a.cur_len || r.end > a.cur_len) broken("a record lies inside its text");
  }
  if (a.cur_pos > a.cur_len) broken("the cursor stays inside the text");
}

// What the executor does with the analysed statement, as far as the front end goes.
void carry_out(testing::FrontEnd& fe) {
  Analyser& a = fe.analyser;
  if (a.record_count == 0) return;
  const LineRecord& r0 = a.records[0];
  if (r0.kind == RecordKind::Let && a.record_count >= 2) {
    std::string name(a.text(r0));
    if (Variable* source = fe.store.find_variable_of_type(a.text(a.records[1]), false, true)) {
      std::string text = source->text;
      fe.store.assign_string(false, name, text);
      return;
    }
    uint32_t index = 1;
    double value = fe.evaluator.evaluate(index);
    if (index >= a.record_count) broken("evaluation ends at one of the statement's records");
    fe.store.assign_number(value, false, name, AssignMode::Set);
  } else if (r0.kind == RecordKind::Keyword) {
    if (r0.subtype == KwIf && a.record_count >= 2) {
      uint32_t index = 1;
      fe.evaluator.evaluate(index);
      if (index >= a.record_count) broken("evaluation ends at one of the statement's records");
    } else if (r0.subtype <= KwPln && a.record_count >= 2) {
      fe.console.print_text(a.text(a.records[1]));
      if (r0.subtype == KwPln || r0.subtype == KwPrintln) fe.console.end_line();
    }
  }
}

void run(const uint8_t* data, size_t size) {
  if (size < 1) return;
  testing::FrontEnd fe;
  fe.console.set_trace(data[0] & 1);
  fe.set("x", 5);
  fe.set("gold", 2.5);
  fe.set("big", 1e300);
  fe.set_text("name", "Ann");
  fe.set_text("loop", "#%loop$#%loop$");
  fe.set_item("sword", 2);
  fe.set_item("key", 1);
  fe.store.create_string(true, VariableKind::Ordinary, "note", "#x$");

  fe.load(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  Analyser& a = fe.analyser;
  if (data[0] & 2) a.else_state = 1;
  for (int n = 0; n < kMaxStatements && a.cur_pos < a.cur_len; ++n) {
    const uint32_t before = a.cur_pos;
    const char* text = a.cur_text;
    const uint32_t length = a.cur_len;

    fe.substituter.substitute_all();
    if (a.cur_text != text || a.cur_len != length || a.cur_pos != before)
      broken("substitution leaves the cursor as it was");
    if (fe.substituter.subst_active) {
      if (fe.substituter.copy_text()[0] != '\0') broken("a copy starts with NUL");
      if (fe.substituter.stmt_end_pos > length) broken("a statement ends inside its text");
      a.set_text(fe.substituter.copy_text(), fe.substituter.copy_length());
      a.cur_pos = 1;
      a.reading_copy = true;
    }
    StatementSpan span{a.cur_pos, 0};
    a.analyse_line(span);
    check_records(a, span);
    carry_out(fe);

    if (fe.substituter.subst_active) {
      // Back to the text after the statement, as the executor goes back.
      a.set_text(text, length);
      a.reading_copy = false;
      a.cur_pos = fe.substituter.stmt_end_pos;
      if (a.skip_rest_of_line) {
        while (a.cur_pos < a.cur_len && text[a.cur_pos] != '\r') ++a.cur_pos;
        a.skip_rest_of_line = false;
      }
      a.check_statement_end();
      a.cur_pos = std::min(a.cur_pos + a.sep_len, a.cur_len);
      fe.substituter.release();
    }
    if (a.cur_pos <= before && a.cur_pos < a.cur_len) broken("every statement moves the cursor on");
  }
}

}  // namespace
}  // namespace zok::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zok::fuzz::run(data, size);
  return 0;
}
