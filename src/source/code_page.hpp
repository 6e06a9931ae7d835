#pragma once
// The one conversion between the character set of quest files and CP866, the set the
// player works in: Windows-1251 files are mapped to CP866 on reading, texts the player
// writes are mapped back, and include file names are mapped to Windows-1251 before
// they are opened.

#include <array>
#include <cstddef>
#include <cstdint>

#include "options/run_options.hpp"

namespace zok {

enum class ConvertMode {
  FromFile,  // 1251 -> 866 for a Windows-1251 file
  ToFile,    // 866 -> 1251 for a Windows-1251 file
  FileName,  // 866 -> 1251 whatever the file's character set
};

// The two 256-byte tables, indexed by the byte to convert. Byte 0 maps to 0 in both,
// so a NUL never changes.
extern const std::array<uint8_t, 256> kWinToDos;
extern const std::array<uint8_t, 256> kDosToWin;

// Converts length bytes in place as the mode says, for a file in `charset`.
void convert_text(char* bytes, size_t length, ConvertMode mode, Charset charset);

}  // namespace zok
