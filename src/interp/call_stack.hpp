#pragma once
// The call stack: pending returns of `proc` calls, of item actions chosen from the
// item-action menu, and of the common location that runs before a location entered
// through a button. A return is not made inside the executor: a run that meets
// `end` returns to the game loop, which pops the top frame and resumes there.

#include <cstdint>
#include <optional>
#include <vector>

namespace zok {

// Which text a run reads: the quest, or the saved-game script being restored.
enum class TextSource : uint8_t { Quest, SaveScript };

struct CallFrame {
  bool new_entry = false;  // what new_entry becomes on the return (common-location calls)
  TextSource source = TextSource::Quest;  // the text of the resume point
  uint32_t offset = 0;     // the resume point in that text
  uint32_t location = 0;   // the location that resumes
};

class CallStack {
 public:
  void push_frame(uint32_t location, TextSource source, uint32_t offset, bool new_entry) {
    frames_.push_back(CallFrame{new_entry, source, offset, location});
  }
  // The top frame, removed; nullopt when the stack is empty.
  std::optional<CallFrame> pop_frame() {
    if (frames_.empty()) return std::nullopt;
    CallFrame f = frames_.back();
    frames_.pop_back();
    return f;
  }
  void clear_frames() { frames_.clear(); }
  bool is_empty() const { return frames_.empty(); }
  size_t depth() const { return frames_.size(); }
  const std::vector<CallFrame>& frames() const { return frames_; }  // newest last

 private:
  std::vector<CallFrame> frames_;  // newest last; no depth limit but memory
};

}  // namespace zok
