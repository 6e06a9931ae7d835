#pragma once
// Twins of a quest: the same quest saved in the other forms an author's editor may
// give it (LF line ends; UTF-8 with LF; UTF-8 with a byte order mark and CR LF). The
// player must play every twin alike. What the twin fuzz target (fuzz_twins.cpp) and
// the twin test (tests/twins) share: making a file's twin with the system's iconv(3),
// apart from the player's own code-page tables, and comparing the saved games and
// logs that two twins leave.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zok::twins {

enum class Form { AsItIs, Lf, Utf8Lf, Utf8BomCrLf };
inline constexpr Form kForms[] = {Form::AsItIs, Form::Lf, Form::Utf8Lf, Form::Utf8BomCrLf};

// "as it is", "LF", "UTF-8 LF", "UTF-8 BOM CR LF".
const char* form_name(Form form);
// The form of a name as form_name or as the short words "as-is", "lf", "utf8-lf",
// "utf8-bom-crlf"; nullopt for any other.
std::optional<Form> form_by_name(std::string_view name);

// The character set in which the player reads a file (or writes a quest's records).
enum class Reading { Windows1251, Utf8, Cp866 };
const char* reading_name(Reading reading);
std::optional<Reading> reading_by_name(std::string_view name);

// Bytes converted between two character sets by iconv(3), or nullopt when a byte has
// no place in the other set.
std::optional<std::string> system_convert(const char* from, const char* to, std::string_view in);

// How the player reads a file's bytes when no option forces a character set: as UTF-8
// when they begin with the byte order mark or are well-formed UTF-8 holding a
// character of several bytes, else as Windows-1251.
Reading judged_reading(std::string_view bytes);

// Whether the player takes a file for a qs2 container (recognised by its first bytes,
// whatever key opens it): no text to make twins of.
bool is_container(std::string_view bytes);

// A file's twin in a form.
struct Twin {
  std::optional<std::string> bytes;  // nullopt when the form cannot hold the file
  std::string why_not;               // then: why
  // Characters of a UTF-8 twin of a one-byte file that CP866 lacks: the player reads
  // such a twin with the same substitutes but warns of them on the screen.
  std::vector<char32_t> lacking;
  // Characters of a UTF-8 twin of a Windows-1251 file that the Windows-1251 file's
  // own saved games cannot hold (its table writes ☼ as ¤, ┼ as +), so that they keep
  // a variable the UTF-8 twin's saved games keep: the player says so on the screen
  // when it saves.
  std::vector<char32_t> unkept;
};

// The twin in `form` of a file that the player reads as `original` (no container).
// Line ends: LF
// forms turn each CR LF into LF, the CR LF form gives each LF alone its CR; a CR alone
// stays. The UTF-8 forms carry the file's characters as iconv(3) maps them.
Twin make_twin(std::string_view file, Reading original, Form form);

// The reading of a twin in `form` of a file read as `original`.
Reading twin_reading(Reading original, Form form);

// Two records (a saved game or a game log) that two twins wrote, each in its quest's
// reading: "" when they say the same, else what differs. Both must end every line with
// CR LF. Lines of a game log's time stamps and seconds played are not compared (they
// come from the real clock). Records in the same reading must be equal byte for byte.
// Across readings the texts are compared character for character, where a one-byte
// record may hold, for a character of the UTF-8 record:
//  - a control byte 07, 14 or 15 for •, ¶ or § (the code-page table keeps the bullet's
//    byte as it is in Windows-1251, and CP866 keeps all three);
//  - in Windows-1251, what the table makes of the CP866 byte the player reads the
//    character as (a dash for ─, a broken bar for │, ¤ for ☼).
std::string compare_records(std::string_view a, Reading a_reading, std::string_view b,
                            Reading b_reading);

}  // namespace zok::twins
