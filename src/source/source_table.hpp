#pragma once
// The loaded texts. A SourceBuffer is one prepared quest text in CP866: byte 0 is NUL
// (position 0 never holds text), the text follows with CR LF line ends, then the
// appended CR LF "end" CR LF; std::string keeps one more NUL after its last byte, so
// the text is also NUL-terminated. Positions everywhere are byte offsets into it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zok {

struct SourceBuffer {
  std::string bytes;  // bytes[0] == '\0'; length() == bytes.size()
  uint32_t length() const { return static_cast<uint32_t>(bytes.size()); }
  const char* data() const { return bytes.c_str(); }
};

// Entry 0 is the quest with every include spliced in; the restore buffer holds a
// loaded save script while it runs.
struct SourceTable {
  std::vector<SourceBuffer> entries;
  std::optional<SourceBuffer> restore_buffer;

  uint32_t count() const { return static_cast<uint32_t>(entries.size()); }
  void reset() {
    entries.clear();
    restore_buffer.reset();
  }
};

}  // namespace zok
