/*
 * Converts CP866 text into the quest's character set with CR LF line ends, and writes it to an
 * output file; write_converted formats its arguments first, then takes the same conversion path.
 */
#include "records/write_converted.hpp"

#include <cstdarg>
#include <cstdio>

#include "source/code_page.hpp"

namespace zok {

std::string to_file_text(std::string_view cp866, Charset charset) {
  const std::string converted = cp866_to_file_text(cp866, charset);
  std::string out;
  out.reserve(converted.size() + converted.size() / 16 + 2);
  for (char c : converted) {
    // Each LF gets a CR before it, so the file holds CR LF line ends.
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

bool write_converted_text(OutputFile& file, std::string_view cp866, Charset charset) {
  return file.write(to_file_text(cp866, charset));
}

int write_converted(OutputFile& file, Charset charset, const char* format, ...) {
  char buffer[241];
  va_list args;
  va_start(args, format);
  int count = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (count < 0) return count;
  // vsnprintf reports the full formatted length, but at most 240 bytes fit before the terminator.
  // Only those are written, while the untruncated count is still returned.
  size_t length = static_cast<size_t>(count) < sizeof buffer - 1 ? static_cast<size_t>(count)
                                                                   : sizeof buffer - 1;
  write_converted_text(file, std::string_view(buffer, length), charset);
  return count;
}

}  // namespace zok
