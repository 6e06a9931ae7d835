#pragma once
// The writer shared by the game log and the saved-game script. Quest text lives in
// CP866 inside the program; files for players keep the DOS form: the quest file's
// character set (UTF-8 for a UTF-8 quest) and CR LF line ends.

#include <string>
#include <string_view>

#include "options/run_options.hpp"
#include "platform/platform.hpp"

namespace zok {

// CP866 text as a file holds it: converted with cp866_to_file_text (Windows-1251,
// CP866 or UTF-8), every LF written as CR LF.
std::string to_file_text(std::string_view cp866, Charset charset);

// Writes the whole text, converted and in text mode. Returns whether the write worked.
bool write_converted_text(OutputFile& file, std::string_view cp866, Charset charset);

// Formats into a buffer of 241 bytes (a longer result is cut to 240 characters), then
// writes it as write_converted_text does. Returns the formatter's count.
int write_converted(OutputFile& file, Charset charset, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace zok
