/*
 * Makes a quest file's twins in other forms and compares the records two twins leave. All
 * character-set work goes through system_convert, that is iconv(3), apart from the code-page
 * tables used for look-alikes and unkept characters. make_twin converts a one-byte file to UTF-8
 * where the form asks for it, notes the characters CP866 lacks or Windows-1251 saves lose, and
 * then sets the line ends. compare_records first blanks what the clock wrote. It then compares the
 * records byte for byte within one reading, or character for character across readings, where
 * stands_for admits the one-byte substitutes.
 */
#include "fuzz/twin_forms.hpp"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <regex>

#include "platform/cp866.hpp"
#include "source/code_page.hpp"
#include "source/container.hpp"

namespace zok::twins {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The search resumes after each match, so inserted text is never searched again: "a\r\n\r\nb" with
// "\r\n" to "\n" gives "a\n\nb".
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t at = 0;
  for (size_t k; (k = text.find(from, at)) != std::string_view::npos; at = k + from.size()) {
    out.append(text.substr(at, k - at));
    out.append(to);
  }
  out.append(text.substr(at));
  return out;
}

// An LF at index 0 counts as alone, since no CR can precede it.
bool has_lone_lf(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return true;
  }
  return false;
}

// A CR is added only before a lone LF, so an existing CR LF or a CR alone stays as it is:
// "a\nb\r\n" becomes "a\r\nb\r\n".
std::string with_crlf(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

// The characters of UTF-8 text (well-formed), by iconv(3).
std::u32string characters(std::string_view utf8) {
  // Malformed input gives an empty result, the same as empty input; compare_records tells the two
  // apart by the emptiness of the input.
  std::optional<std::string> wide = system_convert("UTF-8", "UTF-32LE", utf8);
  std::u32string out;
  if (!wide) return out;
  // UTF-32LE gives four bytes per character, assembled low byte first; a final group shorter than
  // four bytes would be dropped.
  for (size_t i = 0; i + 4 <= wide->size(); i += 4) {
    const auto* p = reinterpret_cast<const unsigned char*>(wide->data() + i);
    out.push_back(static_cast<char32_t>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24));
  }
  return out;
}

std::string utf8_of(char32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}

// A character is in a set when iconv converts its UTF-8 bytes into that set without error.
bool in_set(char32_t c, const char* set) {
  return system_convert("UTF-8", set, utf8_of(c)).has_value();
}

// What the real clock writes into a game log, blanked: the time stamps, and the line
// of the game's length. The closing stamp follows the last text written, which need
// not have ended its line, so a stamp is blanked at the end of any line.
std::string without_clock_lines(std::string_view text) {
  // The $ anchors the stamp to a line's end, so regex_replace removes only the stamp and keeps any
  // text written before it on that line.
  static const std::regex stamp("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}$");
  static const std::regex seconds("[0-9]+ sec\\(s\\)\\.");
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    // Lines are split at CR LF only; for the last piece end is the text's size, so substr(end, 2)
    // appends nothing and the loop stops.
    size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(text.substr(at, end - at));
    // A seconds line loses its text but keeps its CR LF, so both records keep the same number of
    // lines.
    if (!std::regex_match(line, seconds)) out += std::regex_replace(line, stamp, "");
    out += text.substr(end, 2);
    at = end + 2;
  }
  return out;
}

// One-byte readings are converted to UTF-8 first and then split into characters; a failed
// conversion gives an empty result.
std::u32string decoded(std::string_view record, Reading reading) {
  switch (reading) {
    case Reading::Utf8: return characters(record);
    case Reading::Windows1251: {
      std::optional<std::string> utf8 = system_convert("CP1251", "UTF-8", record);
      return utf8 ? characters(*utf8) : std::u32string();
    }
    case Reading::Cp866: {
      std::optional<std::string> utf8 = system_convert("CP866", "UTF-8", record);
      return utf8 ? characters(*utf8) : std::u32string();
    }
  }
  return {};
}

// Whether one-byte record character `a` (in `reading`) stands for UTF-8 record
// character `b`.
bool stands_for(char32_t a, Reading reading, char32_t b) {
  if (a == b) return true;
  if ((a == 0x07 && b == 0x2022) || (a == 0x14 && b == 0x00B6) || (a == 0x15 && b == 0x00A7)) {
    return true;
  }
  // Only Windows-1251 records take look-alikes. b is mapped to its CP866 byte, that byte to a
  // Windows-1251 byte through kDosToWin, and a must be the one character that byte decodes to: for
  // example, ─ is stored as a dash.
  if (reading != Reading::Windows1251) return false;
  std::optional<uint8_t> dos = unicode_to_cp866(b);
  if (!dos) return false;
  const std::string look_alike(1, static_cast<char>(kDosToWin[*dos]));
  const std::u32string shown = decoded(look_alike, Reading::Windows1251);
  return shown.size() == 1 && shown[0] == a;
}

std::string excerpt(const std::u32string& text, size_t at) {
  std::string out;
  // At most 30 characters are shown; any below 0x20 appear as an escape, so a CR shows as "\x0D".
  for (size_t i = at; i < text.size() && i < at + 30; ++i) {
    if (text[i] < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(text[i]));
      out += code;
    } else {
      append_utf8(out, text[i]);
    }
  }
  return out;
}

}  // namespace

const char* form_name(Form form) {
  switch (form) {
    case Form::AsItIs: return "as it is";
    case Form::Lf: return "LF";
    case Form::Utf8Lf: return "UTF-8 LF";
    case Form::Utf8BomCrLf: return "UTF-8 BOM CR LF";
  }
  return "";
}

std::optional<Form> form_by_name(std::string_view name) {
  // kShort is indexed by the Form's value, so its order must follow the enum's declaration order.
  static const char* const kShort[] = {"as-is", "lf", "utf8-lf", "utf8-bom-crlf"};
  for (Form f : kForms) {
    if (name == form_name(f) || name == kShort[static_cast<int>(f)]) return f;
  }
  return std::nullopt;
}

const char* reading_name(Reading reading) {
  switch (reading) {
    case Reading::Windows1251: return "cp1251";
    case Reading::Utf8: return "utf8";
    case Reading::Cp866: return "cp866";
  }
  return "";
}

std::optional<Reading> reading_by_name(std::string_view name) {
  for (Reading r : {Reading::Windows1251, Reading::Utf8, Reading::Cp866}) {
    if (name == reading_name(r)) return r;
  }
  return std::nullopt;
}

std::optional<std::string> system_convert(const char* from, const char* to, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  // iconv_open returns (iconv_t)-1 when it does not know the pair of sets.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // The output gets four bytes per input byte plus 16 and is filled by one iconv call; an error,
  // or any input left unconverted, gives nullopt.
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  const size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || src_left != 0) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

bool is_container(std::string_view bytes) {
  // Built on the first call with a fixed key of 56 'k' bytes; each call unwraps a copy of the
  // bytes.
  static const Container container = [] {
    Container c;
    c.prepare(std::string(56, 'k'));
    return c;
  }();
  std::string copy(bytes);
  return container.unwrap_container(copy, ContainerMode::QuestFile) != kNotContainer;
}

Reading judged_reading(std::string_view bytes) {
  // Text made only of bytes below 0x80 has no character of several bytes, so it is judged
  // Windows-1251 even though it is valid UTF-8.
  if (bytes.starts_with(kByteOrderMark)) return Reading::Utf8;
  bool high = false;
  for (char c : bytes) high |= static_cast<uint8_t>(c) >= 0x80;
  if (high && system_convert("UTF-8", "UTF-32LE", bytes)) return Reading::Utf8;
  return Reading::Windows1251;
}

Reading twin_reading(Reading original, Form form) {
  return form == Form::AsItIs || form == Form::Lf ? original : Reading::Utf8;
}

Twin make_twin(std::string_view file, Reading original, Form form) {
  Twin twin;
  // The container test comes before every form, AsItIs included, so a container never gets a twin.
  if (is_container(file)) {
    twin.why_not = "the player takes it for a qs2 container";
    return twin;
  }
  if (form == Form::AsItIs) {
    twin.bytes = std::string(file);
    return twin;
  }
  std::string text(file);
  // The Lf form keeps the original character set and changes only the line ends below.
  if (form != Form::Lf) {
    if (original == Reading::Utf8) {
      // The mark is dropped here; the Utf8BomCrLf form puts one back at the front.
      if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
      if (form == Form::Utf8Lf && !system_convert("UTF-8", "UTF-32LE", text)) {
        twin.why_not = "malformed UTF-8 that only its byte order mark makes UTF-8";
        return twin;
      }
    } else {
      // Such a file is read as Windows-1251 with a warning of its stray byte, which no
      // UTF-8 twin would give.
      if (original == Reading::Windows1251 && stray_byte_line(text) != 0) {
        twin.why_not = "UTF-8 but for a stray byte: the player says so of it, not of a UTF-8 twin";
        return twin;
      }
      const char* set = original == Reading::Cp866 ? "CP866" : "CP1251";
      std::optional<std::string> utf8 = system_convert(set, "UTF-8", text);
      if (!utf8) {
        twin.why_not = "a byte that has no character in " + std::string(set);
        return twin;
      }
      text = std::move(*utf8);
      // Each byte of the file goes Windows-1251 to CP866 and back again; when the round trip does
      // not return the same CP866 byte, that character is unkept, once for each of its
      // occurrences.
      if (original == Reading::Windows1251) {
        for (char c : file) {
          const uint8_t dos = kWinToDos[static_cast<uint8_t>(c)];
          if (kWinToDos[kDosToWin[dos]] != dos) twin.unkept.push_back(cp866_to_unicode(dos));
        }
      }
      for (char32_t c : characters(text)) {
        // ¶, § and • have PC glyphs below 0x20 that show them.
        if (c >= 0x80 && c != 0x00B6 && c != 0x00A7 && c != 0x2022 && !in_set(c, "CP866")) {
          twin.lacking.push_back(c);
        }
      }
    }
  }
  // No CR CR LF check is needed here, because with_crlf leaves every existing CR in place.
  if (form == Form::Utf8BomCrLf) {
    twin.bytes = std::string(kByteOrderMark) + with_crlf(text);
    return twin;
  }
  // Turning CR LF into LF would leave "\r\n" here, which reads as a CR LF line end rather than a
  // CR followed by a line end.
  if (text.find("\r\r\n") != std::string::npos) {
    twin.why_not = "a CR stands right before a CR LF line end: with LF line ends the two would be one";
    return twin;
  }
  twin.bytes = replace_all(text, "\r\n", "\n");
  return twin;
}

std::string compare_records(std::string_view a, Reading a_reading, std::string_view b,
                            Reading b_reading) {
  // Lone LFs are checked before the clock lines are blanked, since that blanking splits lines at
  // CR LF only.
  if (has_lone_lf(a)) return "the first ends a line with an LF alone";
  if (has_lone_lf(b)) return "the second ends a line with an LF alone";
  const std::string x = without_clock_lines(a);
  const std::string y = without_clock_lines(b);
  if (a_reading == b_reading) return x == y ? "" : "they differ";
  // The one-byte record first.
  const bool swap = a_reading == Reading::Utf8;
  const std::u32string one = decoded(swap ? y : x, swap ? b_reading : a_reading);
  const std::u32string utf8 = decoded(swap ? x : y, Reading::Utf8);
  const Reading one_reading = swap ? b_reading : a_reading;
  // Only a non-empty record that decodes to nothing counts as a failure, because an empty record
  // also decodes to nothing.
  if (one.empty() != (swap ? y : x).empty()) return "the one-byte record does not decode";
  if (utf8.empty() != (swap ? x : y).empty()) return "the UTF-8 record is not well-formed";
  size_t i = 0;
  while (i < one.size() && i < utf8.size() && stands_for(one[i], one_reading, utf8[i])) ++i;
  // The walk stops at the first character that does not stand for its counterpart. Equality needs
  // both records to end there, so a record that is a prefix of the other is reported as a
  // difference at its end.
  if (i == one.size() && i == utf8.size()) return "";
  return "from character " + std::to_string(i) + ": «" + excerpt(one, i) + "» against «" +
         excerpt(utf8, i) + "»";
}

}  // namespace zok::twins
