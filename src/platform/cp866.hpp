#pragma once
// CP866, the DOS Cyrillic code page the player works in, and Unicode: for drawing the
// screen, writing transcripts, reading key scripts, and turning the program's own
// Russian texts (written in UTF-8 in the source) into CP866 once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zok {

// The character a CP866 byte shows on the PC screen: the standard table above 0x7F,
// the PC glyphs for 0x01-0x1F and 0x7F (☺ for 0x01, • for 0x07), a blank for 0x00,
// ASCII elsewhere.
char32_t cp866_to_unicode(uint8_t byte);

// The CP866 byte for a character, if the code page has it. Plain ASCII maps to
// itself, control characters included.
std::optional<uint8_t> unicode_to_cp866(char32_t ch);

// Whole texts. cp866_to_utf8 maps every byte through cp866_to_unicode.
// utf8_to_cp866 maps characters CP866 lacks, and malformed UTF-8, to '?'.
std::string cp866_to_utf8(std::string_view cp866);
std::string utf8_to_cp866(std::string_view utf8);

// Appends the UTF-8 form of a character.
void append_utf8(std::string& out, char32_t ch);

// Decodes one UTF-8 character at pos, moving pos past it; nullopt for a malformed one
// (pos then moves one byte on): a byte that leads nothing, a sequence cut short, an
// overlong form (C0 AF for "/"), a surrogate or a value above U+10FFFF. The quest
// reader (source/code_page) takes exactly the same sequences for UTF-8.
std::optional<char32_t> decode_utf8(std::string_view s, size_t& pos);

}  // namespace zok
