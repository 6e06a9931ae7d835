#pragma once
// The one conversion between the character sets of quest files and CP866, the set the
// player works in: Windows-1251 and UTF-8 files are mapped to CP866 on reading, texts
// the player writes are mapped back, and include file names are mapped to
// Windows-1251 before they are opened.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The characters of Windows-1251 bytes 80..FF (U+0000 for 98, which has none); C0..FF
// are А..я. Kept in step with kWinToDos and kDosToWin.
extern const std::array<char32_t, 128> kWin1251High;

// Converts length bytes in place as the mode says, for a file in a one-byte character
// set (Windows1251 or Cp866; a UTF-8 text changes its length, see file_text_to_cp866).
void convert_text(char* bytes, size_t length, ConvertMode mode, Charset charset);

// Whether a file's bytes are UTF-8: they begin with the byte order mark (EF BB BF), or
// they are all well-formed UTF-8 and hold at least one character of two bytes or more.
// Windows-1251 text with Cyrillic letters is practically never well-formed UTF-8 (two
// letters in a row are not), so DOS quests are not taken for UTF-8.
bool looks_like_utf8(std::string_view bytes);

// For a file that does not look like UTF-8: the line (from 1; a line ends at an LF and
// at a CR that no LF follows) of its first byte that is no UTF-8 when the file is UTF-8
// but for a few such bytes (at most kMaxStrayBytes, and fewer than its well-formed
// characters of two bytes or more): a UTF-8 quest spoiled by a stray byte, which is read
// whole as Windows-1251. 0 for any other file: Windows-1251 text with Cyrillic letters
// has a byte that is no UTF-8 at nearly every letter.
inline constexpr size_t kMaxStrayBytes = 8;
uint32_t stray_byte_line(std::string_view bytes);

// The character set in which to read a file: `forced` when given, else UTF-8 when the
// bytes look like it, else Windows-1251.
Charset file_charset(std::string_view bytes, std::optional<Charset> forced);

// The CP866 byte for a character: ASCII and the characters of CP866's upper half as
// themselves; a character CP866 lacks becomes the substitute kWinToDos gives it when
// Windows-1251 has it (a dash for the em dash, quotes for «»), else "_" (*substituted
// is then set). ¶, § and • become the PC glyphs that show them (0x14, 0x15, 0x07),
// which substitutes nothing.
uint8_t cp866_for_char(char32_t ch, bool* substituted);

// A file's bytes in `charset` as CP866, in place: Windows-1251 through kWinToDos, CP866
// as it is, UTF-8 decoded (a byte order mark at the start dropped) with cp866_for_char,
// a malformed byte becoming "_". Returns the line (from 1, counted by LF) of the first
// character of a UTF-8 text that CP866 lacks or that is malformed, 0 when there is none
// (and always for the one-byte sets).
uint32_t file_text_to_cp866(std::string& bytes, Charset charset);

// A character of a file that CP866 has no place for: reading the file puts a
// look-alike (or "_") in its place.
struct LackingCharacter {
  uint32_t line = 0;        // from 1, counted by LF
  size_t column = 0;        // the characters before it on its line (0 for the first)
  char32_t character = 0;   // 0 for bytes that are no character (1251's 98, bad UTF-8)
  uint8_t byte = 0;         // the file's first byte of it
  bool malformed = false;   // bytes of a UTF-8 file that are no UTF-8
  uint8_t replacement = 0;  // the CP866 byte it becomes
};

// The characters CP866 lacks in a file's bytes (before conversion) in `charset`, in
// order, as file_text_to_cp866 replaces them: in Windows-1251 and UTF-8 every
// character cp866_for_char substitutes and every malformed UTF-8 byte; none in a
// CP866 file (¶ § • are not among them: their PC glyphs show them as they are).
std::vector<LackingCharacter> lacking_characters(std::string_view bytes, Charset charset);

// CP866 text as a file in `charset` holds it: Windows-1251 through kDosToWin, CP866 as
// it is, UTF-8 with the upper half as its characters, the PC glyphs of •, ¶ and § (07,
// 14, 15) as those characters, and the rest of ASCII (other control bytes included) as
// itself; file_text_to_cp866 reads each back to the byte it came from. Line ends are
// not touched.
std::string cp866_to_file_text(std::string_view cp866, Charset charset);

// UTF-8 text as Windows-1251: each character Windows-1251 has as its byte, one only
// CP866 has as kDosToWin makes of it, any other (and a malformed byte) as "_"; a byte
// order mark at the start is dropped. Returns the line (from 1) of the first character
// that Windows-1251 lacks, 0 when there is none.
uint32_t utf8_to_1251(std::string& bytes);

}  // namespace zok
