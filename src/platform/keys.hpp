#pragma once
// Keyboard codes as the PC BIOS keyboard service delivers them: the scan code in the
// high byte, the character (CP866) in the low byte; keys without a character have 0
// there. The program compares whole codes, so Shift+U is not u. The scan code names
// the key pressed, settled once by the platform that read it: the terminal and key
// scripts by the key that types the character on the US layout (Latin) or the
// Russian one (Cyrillic), the web page by the browser's physical key. Nothing above
// the platform works it out again from the character.

#include <cstdint>

namespace zok::key {

inline constexpr uint16_t kEnter = 0x1C0D;
inline constexpr uint16_t kEsc = 0x011B;
inline constexpr uint16_t kTab = 0x0F09;
inline constexpr uint16_t kBackspace = 0x0E08;
inline constexpr uint16_t kSpace = 0x3920;
inline constexpr uint16_t kUp = 0x4800;
inline constexpr uint16_t kDown = 0x5000;
inline constexpr uint16_t kLeft = 0x4B00;
inline constexpr uint16_t kRight = 0x4D00;
inline constexpr uint16_t kHome = 0x4700;
inline constexpr uint16_t kEnd = 0x4F00;
inline constexpr uint16_t kPgUp = 0x4900;
inline constexpr uint16_t kPgDn = 0x5100;
inline constexpr uint16_t kInsert = 0x5200;
inline constexpr uint16_t kDelete = 0x5300;
inline constexpr uint16_t kF1 = 0x3B00;   // F1..F10 are 0x3B00..0x4400
inline constexpr uint16_t kF9 = 0x4300;
inline constexpr uint16_t kF10 = 0x4400;
inline constexpr uint16_t kA = 0x1E61;
inline constexpr uint16_t kU = 0x1675;
inline constexpr uint16_t kI = 0x1769;
inline constexpr uint16_t kB = 0x3062;
inline constexpr uint16_t kR = 0x1372;
inline constexpr uint16_t kBackquote = 0x2960;

inline constexpr uint8_t char_of(uint16_t code) { return static_cast<uint8_t>(code & 0xFF); }
inline constexpr uint8_t scan_of(uint16_t code) { return static_cast<uint8_t>(code >> 8); }

}  // namespace zok::key
