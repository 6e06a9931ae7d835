#pragma once
// Where the language front end shows what it has to say while a quest runs: the error
// line of a statement it rejects or of an expression it cannot evaluate, and the trace
// of option d with its wait after each statement. The front end knows no screen: play
// hands it the console's output (interp/console_output.hpp), tests one that records.

#include <cstdint>
#include <string_view>

namespace zok {

// The two looks of the trace: its headings ("GW>", "AD> analyse string: ...") stand
// out from the rest.
enum class TraceStyle : uint8_t { Heading, Body };

class FrontEndOutput {
 public:
  virtual ~FrontEndOutput() = default;
  // One error line for `message` (CP866, e.g. "в выражении: деление на ноль"): the line
  // reads "  Ошибка " and the message.
  virtual void error_line(std::string_view message) = 0;
  // A piece of the trace (CP866; "\r\n" ends its lines).
  virtual void trace(std::string_view text, TraceStyle style) = 0;
  // The trace's wait after each statement's analysis: any key goes on.
  virtual void trace_pause() = 0;
};

}  // namespace zok
