#pragma once
// The language front end's output on the console: its error lines in the error
// colour, its trace (headings in white, the rest in the trace colour) straight on the
// screen outside the paged text, and the trace's wait for a key.

#include <cstdint>
#include <string_view>

#include "console/console.hpp"
#include "interp/executor.hpp"
#include "lang/front_end_output.hpp"

namespace zok {

class ConsoleOutput final : public FrontEndOutput {
 public:
  // The attribute of the trace's headings: white on black.
  static constexpr uint8_t kTraceHeadingAttr = 15;

  explicit ConsoleOutput(Console& console) : console_(console) {}

  void error_line(std::string_view message) override {
    if (observer_ != nullptr) observer_->error_shown(message);
    console_.report_error(message);
  }
  void trace(std::string_view text, TraceStyle style) override {
    console_.write_direct(text, style == TraceStyle::Heading ? kTraceHeadingAttr
                                                             : console_.styles().trace);
  }
  void trace_pause() override { console_.wait_trace_key(); }
  // Error lines are told to `observer` as well (the explorer's; play has none).
  void set_observer(StatementObserver* observer) { observer_ = observer; }

 private:
  Console& console_;
  StatementObserver* observer_ = nullptr;
};

}  // namespace zok
