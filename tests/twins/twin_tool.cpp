// The twin test's helper (run.sh): makes a file's twin in place, compares the records
// two twins left, and turns inputs of the load and front_end fuzz targets into inputs
// of the twins target.
//
//   twin_tool make FORM READING DIR QUEST [KEEP...]
//       makes the quest files in folder DIR (below it too: every regular file named
//       *.qst, *.qsv or *.inc, case aside, below 16 MiB, but none whose name begins
//       with "expected", none in DIR/expected_files and none a path KEEP names) into their twins in FORM (as-is, lf, utf8-lf,
//       utf8-bom-crlf); READING is how the player reads them: judge (as the player
//       judges each file's bytes) or cp866 (option a). Writes DIR/.reading, how the
//       player reads the quest file QUEST (and so writes its records): cp1251, utf8 or
//       cp866; and DIR/.lacking, a line "FILE: lacking: CHARACTERS" for a twin that
//       holds characters CP866 lacks and "FILE: unkept: CHARACTERS" for one that holds
//       characters the file's own Windows-1251 saved games cannot hold
//       (twins::Twin). Exit 3 with "FILE: reason" on standard output when the form
//       cannot hold a file.
//   twin_tool records A READING_A B READING_B
//       compares two records (saved games, logs) in their readings (cp1251, utf8,
//       cp866); exit 1 with what differs on standard output.
//   twin_tool corpus load|front_end IN OUT
//       writes the twins input for a fuzz input of that target to OUT; exit 3 (and
//       nothing written) when the input is no quest of its own (a damaged container,
//       a saved game alone).

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.hpp"
#include "fuzz/twin_forms.hpp"
#include "platform/cp866.hpp"
#include "source/qs1.hpp"

namespace {

using namespace zok;

bool read_file(const char* path, std::string* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return file.good() || file.eof();
}

bool write_file(const char* path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

int usage() {
  std::fprintf(stderr,
               "usage: twin_tool make FORM READING DIR QUEST [KEEP...] |\n"
               "       records A READING_A B READING_B | corpus load|front_end IN OUT\n");
  return 2;
}

// The characters of a list, the first few, each once.
std::string listed(const std::vector<char32_t>& chars) {
  std::string list;
  std::u32string seen;
  for (char32_t c : chars) {
    if (seen.find(c) != std::u32string::npos) continue;
    if (seen.size() == 8) break;
    seen.push_back(c);
    list += ' ';
    append_utf8(list, c);
  }
  return list;
}

bool lower_ends_with(std::string name, std::string_view end) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.ends_with(end);
}

int make(const std::vector<std::string_view>& args) {
  namespace fs = std::filesystem;
  std::optional<twins::Form> form = twins::form_by_name(args[1]);
  const std::string_view reading_name = args[2];
  if (!form || (reading_name != "judge" && reading_name != "cp866")) return usage();
  const fs::path dir(args[3]);
  const std::string quest(args[4]);
  const std::set<std::string> keep(args.begin() + 5, args.end());

  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path rel = fs::relative(it->path(), dir);
    if (it->is_directory() && rel == "expected_files") {
      it.disable_recursion_pending();
      continue;
    }
    const std::string name = rel.filename().string();
    if (!it->is_regular_file() || it->is_symlink() || keep.count(rel.string()) != 0 ||
        name.starts_with("expected")) {
      continue;
    }
    if (!lower_ends_with(name, ".qst") && !lower_ends_with(name, ".qsv") &&
        !lower_ends_with(name, ".inc")) {
      continue;
    }
    if (it->file_size() >= (16u << 20)) continue;
    files.push_back(rel);
  }
  std::sort(files.begin(), files.end());

  std::string lacking;
  twins::Reading quest_reading = twins::Reading::Windows1251;
  for (const fs::path& rel : files) {
    const std::string path = (dir / rel).string();
    std::string bytes;
    if (!read_file(path.c_str(), &bytes)) {
      std::fprintf(stderr, "twin_tool: %s: cannot be read\n", path.c_str());
      return 2;
    }
    const twins::Reading reading =
        reading_name == "cp866" ? twins::Reading::Cp866 : twins::judged_reading(bytes);
    const twins::Twin twin = twins::make_twin(bytes, reading, *form);
    if (!twin.bytes) {
      std::printf("%s: %s\n", rel.c_str(), twin.why_not.c_str());
      return 3;
    }
    if (!twin.lacking.empty()) lacking += rel.string() + ": lacking:" + listed(twin.lacking) + "\n";
    if (!twin.unkept.empty()) lacking += rel.string() + ": unkept:" + listed(twin.unkept) + "\n";
    if (rel == quest) {
      quest_reading = reading_name == "cp866" ? twins::Reading::Cp866
                                              : twins::judged_reading(*twin.bytes);
    }
    if (!write_file(path.c_str(), *twin.bytes)) {
      std::fprintf(stderr, "twin_tool: %s: cannot be written\n", path.c_str());
      return 2;
    }
  }
  if (!lacking.empty() && !write_file((dir / ".lacking").c_str(), lacking)) return 2;
  if (!write_file((dir / ".reading").c_str(), std::string(twins::reading_name(quest_reading)) + "\n")) {
    return 2;
  }
  return 0;
}

int records(const char* a_path, const char* a_reading, const char* b_path, const char* b_reading) {
  std::optional<twins::Reading> ra = twins::reading_by_name(a_reading);
  std::optional<twins::Reading> rb = twins::reading_by_name(b_reading);
  if (!ra || !rb) return usage();
  std::string a, b;
  if (!read_file(a_path, &a) || !read_file(b_path, &b)) {
    std::fprintf(stderr, "twin_tool: a record cannot be read\n");
    return 2;
  }
  const std::string difference = twins::compare_records(a, *ra, b, *rb);
  if (difference.empty()) return 0;
  std::printf("%s\n", difference.c_str());
  return 1;
}

// A load input: a flags byte (1 CP866, 2 qs1 form, 4 quest in a container, 8 the
// container damaged, 16 read as a saved game, 64 "c.qst" in a container, 128 the
// packed forms compared on the whole text), a byte for the damage, then the quest
// and up to three included files. A front_end input: a flags byte, then statements.
int corpus(std::string_view kind, const char* in, const char* out) {
  std::string input;
  if (!read_file(in, &input)) return 2;
  const std::string mark(fuzz::kPartMark);
  std::string options;
  std::vector<std::string> files;  // the quest, then its included files
  if (kind == "front_end") {
    if (input.empty()) return 3;
    files.push_back(input.substr(1));
  } else if (kind == "load") {
    if (input.size() < 2) return 3;
    const auto flags = static_cast<uint8_t>(input[0]);
    if (flags & (8 | 16 | 64)) return 3;
    const std::string_view rest = std::string_view(input).substr(2);
    if (flags & 128) {
      files.emplace_back(rest);
    } else {
      for (std::string_view part : fuzz::split_parts(rest, 4)) files.emplace_back(part);
    }
    if (flags & 1) options += " -a";
    if (flags & 2) {
      // The load target's files are scrambled already; the twins target scrambles
      // the plain text of each twin.
      options += " -c";
      for (std::string& f : files) qs1_scramble(f.data(), f.size());
    }
    if (flags & 4) options += " --qs2";
  } else {
    return usage();
  }
  // Options, quest, key script (none), saved game (none), included files.
  std::string twin = options.empty() ? "" : options.substr(1);
  twin += mark + files[0] + mark + mark;
  for (size_t i = 1; i < files.size(); ++i) twin += mark + files[i];
  return write_file(out, twin) ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() >= 5 && args[0] == "make") return make(args);
  if (args.size() == 5 && args[0] == "records") return records(argv[2], argv[3], argv[4], argv[5]);
  if (args.size() == 4 && args[0] == "corpus") return corpus(args[1], argv[3], argv[4]);
  return usage();
}
