#pragma once
// A platform for reading a quest without playing it (--check, --map, --pack): no keys,
// no time, nothing shown; the lines written to the error output are kept in order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace zok {

class QuietPlatform : public Platform {
 public:
  std::vector<std::string> reports;

  uint16_t read_key(WaitKind) override { return 0; }
  std::optional<uint16_t> read_key_until(uint32_t, WaitKind) override { return std::nullopt; }
  bool closed() const override { return false; }
  uint32_t ticks_since_midnight() override { return 0; }
  uint32_t clock91() override { return 0; }
  void delay_ms(uint32_t) override {}
  void wait_until(uint32_t) override {}
  int64_t calendar_now() override { return 0; }
  void present() override {}

 protected:
  void write_error_output(std::string_view line) override { reports.emplace_back(line); }
};

}  // namespace zok
