#pragma once
// The one conversion between the character set of quest files and CP866, the set the
// player works in: Windows-1251 files are mapped to CP866 on reading (after the qs1
// unscrambling when the quest is in that form), texts the player writes are mapped
// back, and include file names are mapped to Windows-1251 before they are opened.

#include <array>
#include <cstddef>
#include <cstdint>

#include "driver/run_options.hpp"

namespace zok {

enum class ConvertMode {
  FromFile,  // qs1 unscrambling when options.qs1_source; then 1251 -> 866 unless cp866_source
  ToFile,    // 866 -> 1251 unless options.cp866_source
  FileName,  // 866 -> 1251 whatever the options
};

// The two 256-byte tables, indexed by the byte to convert. Byte 0 maps to 0 in both,
// so a NUL never changes.
extern const std::array<uint8_t, 256> kWinToDos;
extern const std::array<uint8_t, 256> kDosToWin;

// Converts length bytes in place as the mode says. Reads the options, never changes
// them.
void convert_text(char* bytes, size_t length, ConvertMode mode, RunOptions& options);

}  // namespace zok
