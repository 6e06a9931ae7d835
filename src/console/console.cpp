#include "console/console.hpp"

#include "platform/cp866.hpp"

namespace zok {

namespace {

// The key sequence that toggles the full-variable mode from any menu: F9, then v e
// r b s typed on the keyboard. F9 does nothing else in a menu, so no ordinary key is
// swallowed by a sequence that does not match. The codes are kept combined with a
// mask and unmasked by the first menu of the run.
constexpr uint16_t kHiddenKeyMask = 0x5A3C;
constexpr uint16_t masked(uint16_t code) { return code ^ kHiddenKeyMask; }
constexpr std::array<uint16_t, 6> kMaskedHiddenKeys = {
    masked(0x4300), masked(0x2F76), masked(0x1265),
    masked(0x1372), masked(0x3062), masked(0x1F73),
};

}  // namespace

Console::Console(Platform& platform, VariableStore& store)
    : platform_(platform), store_(store), hidden_keys_(kMaskedHiddenKeys) {
  store_.set_style_hook(this);
}

Console::~Console() { store_.set_style_hook(nullptr); }

void Console::restore_hidden_keys() {
  if (!hidden_keys_masked_) return;
  for (uint16_t& k : hidden_keys_) k ^= kHiddenKeyMask;
  hidden_keys_masked_ = false;
}

void Console::write_direct(std::string_view cp866, uint8_t attr) {
  ScreenModel& s = screen();
  s.set_attr(attr);
  s.write(cp866);
  s.set_attr(current_attr_);
}

void Console::report_error(std::string_view message_cp866) {
  static const std::string prefix = utf8_to_cp866("  Ошибка ");
  std::string line = prefix;
  line.append(message_cp866);
  line.append("\r\n");
  write_direct(line, styles_.error);
}

}  // namespace zok
