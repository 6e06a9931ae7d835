#pragma once
// A platform for unit tests: keys come from a queue, time is virtual and moves only
// by the waits the program makes, reports are collected. When the queue is empty a
// key read closes the keyboard, as the end of a key script does.

#include <deque>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace zok {

class FakePlatform : public Platform {
 public:
  struct Read {
    WaitKind kind;
    uint16_t key;  // 0: none given
  };

  std::deque<uint16_t> keys;           // the keys still to come
  std::vector<Read> reads;             // every key read, in order
  std::vector<std::string> reports;    // every line of error output
  uint32_t clock = 0;                  // in 1/91 s
  uint32_t delayed_ms = 0;             // the sum of all delays
  bool is_closed = false;
  int rows = kScreenRows;              // the rows the player sees (shown_rows)

  uint16_t read_key(WaitKind kind) override {
    if (is_closed || keys.empty()) {
      is_closed = true;
      reads.push_back({kind, 0});
      return 0;
    }
    uint16_t k = keys.front();
    keys.pop_front();
    reads.push_back({kind, k});
    return k;
  }
  // A key of 0 in the queue lets a timed read run out.
  std::optional<uint16_t> read_key_until(uint32_t deadline, WaitKind kind) override {
    if (!keys.empty() && keys.front() == 0) {
      keys.pop_front();
      reads.push_back({kind, 0});
      if (clock < deadline) clock = deadline;
      return std::nullopt;
    }
    uint16_t k = read_key(kind);
    if (is_closed) return std::nullopt;
    return k;
  }
  bool closed() const override { return is_closed; }
  uint32_t ticks_since_midnight() override { return clock / 5; }
  uint32_t clock91() override { return clock; }
  void delay_ms(uint32_t ms) override {
    delayed_ms += ms;
    clock += static_cast<uint32_t>(uint64_t{ms} * 91 / 1000);
  }
  void wait_until(uint32_t deadline) override {
    if (clock < deadline) clock = deadline;
  }
  int64_t calendar_now() override { return 1'700'000'000; }
  void present() override {}
  int shown_rows() const override { return rows; }

 protected:
  void write_error_output(std::string_view line) override { reports.emplace_back(line); }

 public:

  // The text of a screen row, blanks at its end removed (bytes as they are).
  std::string row_text(int row) const {
    std::string s;
    for (const Cell& c : screen().row_cells(row)) s.push_back(static_cast<char>(c.ch));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

}  // namespace zok
