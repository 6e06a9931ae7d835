#include "source/loader.hpp"

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/cp866.hpp"
#include "source/code_page.hpp"
#include "source/comment_pass.hpp"
#include "source/include_expansion.hpp"
#include "source/include_lookup.hpp"
#include "source/line_ends.hpp"
#include "source/qs1.hpp"
#include "source/text_pieces.hpp"

namespace zok {

namespace {

constexpr std::string_view kAppendedEnd = "\r\nend\r\n";

const std::string& unsupported_message() {
  static const std::string text =
      utf8_to_cp866("эта версия формата qs2 не поддерживается") + "\r\n";
  return text;
}

const std::string& damaged_message() {
  static const std::string text = utf8_to_cp866("qs2-файл поврежден") + "\r\n";
  return text;
}

const std::string& substitution_message() {
  static const std::string text =
      utf8_to_cp866(": предупреждение: знаки, которых нет в кодировке CP866, заменены");
  return text;
}

// A name as reports show it: up to its first control byte, and not beyond 60 bytes.
std::string shown_name(std::string_view name) {
  std::string shown;
  for (char c : name) {
    if (static_cast<uint8_t>(c) < 0x20 || shown.size() == 60) break;
    shown.push_back(c);
  }
  return shown;
}

// The character set a saved game's script was written in: the quest's, as the player
// writes it (and the DOS player did), or UTF-8 when it begins with the byte order mark
// (an editor wrote it). Its bytes are never judged: Windows-1251 text such as "ЕЁ"
// (C5 A8) can be well-formed UTF-8 by chance.
Charset saved_game_charset(std::string_view script, Charset quest) {
  if (script.starts_with("\xEF\xBB\xBF")) return Charset::Utf8;
  return quest;
}

}  // namespace

const std::string& include_problem_text(IncludeProblem problem) {
  // By IncludeProblem, in step with its order.
  static const std::string texts[] = {
      utf8_to_cp866(": файл не найден, строка осталась в тексте как есть"),
      utf8_to_cp866(": файл не удалось прочитать, строка осталась в тексте как есть"),
      utf8_to_cp866(": включения вложены глубже 64 уровней, файл не вставлен"),
      utf8_to_cp866(": эта версия формата qs2 не поддерживается, файл не вставлен"),
      utf8_to_cp866(": qs2-файл поврежден, файл не вставлен"),
      utf8_to_cp866(": текст квеста стал бы слишком длинным, файл не вставлен"),
  };
  return texts[static_cast<size_t>(problem)];
}

// The loader's side of include expansion: finds, reads, unwraps and converts each
// named file once per load and keeps it until the text has been assembled. With
// details kept (for a source map) it also remembers where each file was found, why
// one was left out, and the characters its conversion had no place for.
class LoaderIncludes : public IncludeProvider {
 public:
  LoaderIncludes(QuestLoader& loader, std::string quest_dir, bool keep_details)
      : loader_(loader), quest_dir_(std::move(quest_dir)), keep_details_(keep_details) {}

  const std::string* fetch(std::string_view name_as_written, std::string_view file_name,
                           int depth) override {
    // Ctrl-C or the end of the terminal stops the load here.
    if (loader_.platform_.closed()) return nullptr;
    if (depth > loader_.max_include_depth_) {
      loader_.report_include(IncludeProblem::TooDeep, name_as_written);
      return nullptr;
    }
    std::string key(name_as_written);
    auto it = cache_.find(key);
    if (it == cache_.end()) it = cache_.emplace(key, read(name_as_written, file_name)).first;
    return it->second.content.get();
  }

  void refuse_too_large(std::string_view name_as_written) override {
    loader_.report_include(IncludeProblem::TooLarge, name_as_written);
  }

  // Fills map from what the load of the quest at `path` (its prepared bytes `quest`,
  // the characters lacking in it) left: the files, where the bytes of `text` came
  // from, the includes left in the text, the ";" comments removed.
  void fill_map(const std::string& path, const std::string& quest,
                const std::vector<LackingCharacter>& quest_lacking, const ExpandedText& expanded,
                CommentTrace& trace, size_t text_size, SourceMap& map) const;

 private:
  struct Entry {
    std::unique_ptr<std::string> content;  // nullptr: the include stays
    IncludeProblem problem = IncludeProblem::Missing;
    std::string path;                       // where it was found
    std::vector<LackingCharacter> lacking;  // in its bytes
  };

  Entry read(std::string_view name_as_written, std::string_view file_name) {
    Entry entry;
    // No file can add more than the growth limit; a container holds a little more
    // than the text it carries.
    const size_t limit = std::min(loader_.max_include_growth_, loader_.max_text_size_) +
                         kContainerStubSize + kContainerHeaderSize + 8;
    IncludeFailure failure;
    std::optional<std::string> data =
        read_include(loader_.files_, name_as_written, file_name, quest_dir_, limit, &failure);
    if (!data) {
      // A file that is missing leaves the directive silently; one that is there but
      // cannot be read is reported.
      if (failure.result.status == FileStatus::TooLarge) {
        entry.problem = IncludeProblem::TooLarge;
        loader_.report_include(IncludeProblem::TooLarge, name_as_written);
      } else if (failure.result.status != FileStatus::NotFound) {
        entry.problem = IncludeProblem::Unreadable;
        loader_.platform_.report(failure.path + ": " + failure.result.message);
      }
      return entry;
    }
    if (keep_details_) entry.path = failure.path;  // the path read
    if (data->empty()) return entry;
    int result = loader_.container_.unwrap_container(*data, ContainerMode::QuestFile);
    if (result == kUnsupportedVersion || result == kDamagedContainer) {
      entry.problem = result == kUnsupportedVersion ? IncludeProblem::UnsupportedVersion
                                                    : IncludeProblem::Damaged;
      loader_.report_include(entry.problem, name_as_written);
      return entry;
    }
    // A container of nothing leaves the directive, like an empty file; a UTF-8 file of
    // nothing but its byte order mark removes it.
    if (data->empty()) return entry;
    loader_.prepare_bytes(*data, name_as_written, keep_details_ ? &entry.lacking : nullptr);
    entry.content = std::make_unique<std::string>(std::move(*data));
    return entry;
  }

  QuestLoader& loader_;
  std::string quest_dir_;
  bool keep_details_;
  // Name as written -> what was read for it.
  std::unordered_map<std::string, Entry> cache_;
};

void LoaderIncludes::fill_map(const std::string& path, const std::string& quest,
                              const std::vector<LackingCharacter>& quest_lacking,
                              const ExpandedText& expanded, CommentTrace& trace,
                              size_t text_size, SourceMap& map) const {
  // Files are known by the address of their bytes; the appended end counts as the
  // quest's, just past its last byte.
  std::unordered_map<const void*, uint32_t> ids;
  std::unordered_map<const void*, const Entry*> entries;
  for (const auto& [name, entry] : cache_) {
    if (entry.content) entries[entry.content.get()] = &entry;
  }
  auto lossy = [&](uint32_t file, const std::vector<LackingCharacter>& lacking) {
    for (const LackingCharacter& c : lacking) {
      if (!map.lossy.empty() && map.lossy.back().place.file == file &&
          map.lossy.back().place.line == c.line) {
        ++map.lossy.back().count;
        continue;
      }
      // The line's bytes as read are one a character, whatever the file held.
      const SourcePlace place{file, c.line, map.line_start(file, c.line) + c.column};
      map.lossy.push_back({place, c.character, c.byte, c.malformed, c.replacement, 1});
    }
  };
  ids[&quest] = map.add_file(path, quest);
  lossy(0, quest_lacking);
  auto id_of = [&](const void* file) {
    auto it = ids.find(file);
    if (it != ids.end()) return it->second;
    uint32_t id = 0;
    auto e = entries.find(file);
    if (e != entries.end()) {
      id = map.add_file(e->second->path, *e->second->content);
      lossy(id, e->second->lacking);
    }
    ids[file] = id;
    return id;
  };
  auto origin_place = [&](const TextOrigin& o) {
    if (o.file == kAppendedEnd.data()) return map.place(0, quest.size() + o.offset);
    return map.place(id_of(o.file), o.offset);
  };

  // The pieces that hold kept bytes, met in the order of the text: their files are
  // numbered as they are met. The map finds a position's place through its run's
  // stream position and the piece that holds it.
  const PieceList& pieces = expanded.pieces;
  std::vector<bool> met(pieces.size(), false);
  size_t piece = 0;
  size_t piece_start = 0;  // the stream position of pieces[piece]
  for (size_t k = 0; k < trace.kept.size() && piece < pieces.size(); ++k) {
    const size_t stream = trace.kept[k].stream;
    const uint32_t end = k + 1 < trace.kept.size() ? trace.kept[k + 1].pos
                                                   : static_cast<uint32_t>(text_size);
    const size_t stream_end = stream + (end - trace.kept[k].pos);
    if (stream_end == stream) continue;
    while (piece < pieces.size()) {
      const size_t piece_end = piece_start + pieces[piece].size;
      if (stream < piece_end && piece_start < stream_end && !met[piece]) {
        met[piece] = true;
        const TextOrigin& o = expanded.origins[piece];
        if (o.file != kAppendedEnd.data()) id_of(o.file);
      }
      if (piece_end > stream_end) break;  // the next run may hold more of it
      piece_start = piece_end;
      ++piece;
    }
  }
  for (size_t i = 0, at = 0; i < pieces.size(); at += pieces[i].size, ++i) {
    if (!met[i] || pieces[i].size == 0) continue;
    const TextOrigin& o = expanded.origins[i];
    if (o.file == kAppendedEnd.data()) {
      map.add_piece(at, 0, quest.size() + o.offset);
    } else {
      map.add_piece(at, id_of(o.file), o.offset);
    }
  }

  // The place of a stream position, and whether it was kept (not inside a comment).
  std::vector<size_t> starts;  // the stream position of each piece
  starts.reserve(pieces.size());
  size_t at = 0;
  for (const TextPiece& p : pieces) {
    starts.push_back(at);
    at += p.size;
  }
  auto stream_place = [&](size_t stream) {
    auto it = std::upper_bound(starts.begin(), starts.end(), stream);
    if (it == starts.begin() || stream >= at) return map.place(0, quest.size());
    const size_t i = static_cast<size_t>(it - starts.begin()) - 1;
    const TextOrigin& o = expanded.origins[i];
    return origin_place({o.file, o.offset + (stream - starts[i])});
  };
  auto kept = [&](size_t stream) {
    auto it = std::upper_bound(trace.kept.begin(), trace.kept.end(), stream,
                               [](size_t s, const CommentTrace::Kept& r) { return s < r.stream; });
    if (it == trace.kept.begin()) return false;
    const size_t index = static_cast<size_t>(it - trace.kept.begin()) - 1;
    const uint32_t end = index + 1 < trace.kept.size() ? trace.kept[index + 1].pos
                                                       : static_cast<uint32_t>(text_size);
    return stream - trace.kept[index].stream < end - trace.kept[index].pos;
  };

  map.semicolon_texts = std::move(trace.excerpts);
  const std::string_view texts = map.semicolon_texts;
  map.semicolons.reserve(trace.semicolons.size());
  for (const CommentTrace::Semicolon& c : trace.semicolons) {
    map.semicolons.push_back({c.pos, stream_place(c.stream), texts.substr(c.excerpt, c.length)});
  }
  // A file spliced in many times leaves its directives at the same places again.
  std::set<std::tuple<uint32_t, size_t, IncludeProblem>> noted;
  for (const DirectiveRecord& d : expanded.directives) {
    IncludeNote note;
    note.place = origin_place(d.at);
    note.name = d.name;
    note.in_comment = !kept(d.stream);
    if (d.outcome == DirectiveRecord::Outcome::TooLarge) {
      note.problem = IncludeProblem::TooLarge;
    } else if (d.depth > loader_.max_include_depth_) {
      note.problem = IncludeProblem::TooDeep;
    } else {
      auto it = cache_.find(d.name);
      note.problem = it == cache_.end() ? IncludeProblem::Missing : it->second.problem;
    }
    if (!noted.emplace(note.place.file, note.place.offset, note.problem).second) continue;
    map.includes.push_back(std::move(note));
  }
  map.set_runs(std::move(trace.kept));
}

void QuestLoader::report_include(IncludeProblem problem, std::string_view name) {
  std::string shown = shown_name(name);
  if (!reported_.emplace(problem, shown).second) return;
  ScreenModel& screen = platform_.screen();
  const uint8_t saved = screen.attr();
  screen.set_attr(kIncludeReportAttr);
  write_own_lines(screen, "include \"" + shown + "\"" + include_problem_text(problem));
  screen.set_attr(saved);
}

void QuestLoader::report_stray_byte(std::string_view name_cp866, uint32_t line) {
  static const std::string message = utf8_to_cp866(
      ": предупреждение: байт не из UTF-8, весь файл прочитан в кодировке Windows-1251");
  ScreenModel& screen = platform_.screen();
  const uint8_t saved = screen.attr();
  screen.set_attr(kIncludeReportAttr);
  write_own_lines(screen, shown_name(name_cp866) + ":" + std::to_string(line) + message);
  screen.set_attr(saved);
}

void QuestLoader::report_substitution(std::string_view name_cp866, uint32_t line) {
  ScreenModel& screen = platform_.screen();
  const uint8_t saved = screen.attr();
  screen.set_attr(kIncludeReportAttr);
  write_own_lines(screen, shown_name(name_cp866) + ":" + std::to_string(line) +
                              substitution_message());
  screen.set_attr(saved);
}

Charset QuestLoader::prepare_bytes(std::string& data, std::string_view name_cp866,
                                   std::vector<LackingCharacter>* lacking) {
  if (options_.qs1) qs1_scramble(data.data(), data.size());
  const Charset charset = file_charset(data, options_.charset);
  // A UTF-8 file with a stray byte is read as Windows-1251: said, with its line.
  if (!options_.charset && charset == Charset::Windows1251) {
    if (uint32_t line = stray_byte_line(data)) report_stray_byte(name_cp866, line);
  }
  if (lacking) *lacking = lacking_characters(data, charset);
  if (uint32_t line = file_text_to_cp866(data, charset)) report_substitution(name_cp866, line);
  settle_line_ends(data);
  return charset;
}

std::optional<std::string> QuestLoader::read_whole(const std::string& path, size_t max_size) {
  FileResult result;
  std::optional<std::string> data = files_.read_file(path, &result, max_size);
  if (!data) {
    platform_.report(path + ": " + result.message);
    return std::nullopt;
  }
  return data;
}

int QuestLoader::load_quest(const std::string& path, QuestFacts* facts, SourceMap* map) {
  std::optional<std::string> data = read_whole(path, max_text_size_ - 1 - kAppendedEnd.size());
  if (!data) return kLoadFailed;

  QuestFacts found;
  int unwrapped = container_.unwrap_container(*data, ContainerMode::QuestFile);
  if (unwrapped == kUnsupportedVersion) {
    platform_.screen().write(unsupported_message());
    return kUnsupportedVersion;
  }
  if (unwrapped == kDamagedContainer) {
    platform_.screen().write(damaged_message());
    return kDamagedContainer;
  }
  found.container = unwrapped == kContainerValid;
  reported_.clear();
  std::vector<LackingCharacter> lacking;
  found.charset = prepare_bytes(*data, utf8_to_cp866(path), map ? &lacking : nullptr);

  std::string text;
  {
    LoaderIncludes includes(*this, folder_of(path), map != nullptr);
    ExpandedText expanded;
    expanded.track_origins = map != nullptr;
    const size_t limit = std::min(max_text_size_ - 1,
                                  data->size() + kAppendedEnd.size() + max_include_growth_);
    expand_includes(*data, kAppendedEnd, includes, limit, expanded);
    if (platform_.closed()) return kLoadFailed;
    if (map == nullptr) {
      text = strip_comments(expanded.pieces);
    } else {
      CommentTrace trace;
      text = strip_comments(expanded.pieces, &trace);
      includes.fill_map(path, *data, lacking, expanded, trace, text.size(), *map);
    }
  }
  sources_.entries.clear();
  sources_.entries.push_back(SourceBuffer{std::move(text)});
  if (facts != nullptr) *facts = found;
  return kLoaded;
}

int QuestLoader::load_save_script(const std::string& path, const QuestFacts& quest) {
  std::optional<std::string> data =
      read_whole(path, std::min(max_save_size_, max_text_size_ - 1 - kAppendedEnd.size()));
  if (!data) return kLoadFailed;
  sources_.restore_buffer.reset();
  int unwrapped = container_.unwrap_container(*data, ContainerMode::SaveFile);
  bool accepted = unwrapped == kContainerValid || (unwrapped == kNotContainer && !quest.container);
  if (!accepted) return unwrapped;
  // A saved game is never scrambled.
  const Charset charset = saved_game_charset(*data, quest.charset);
  if (uint32_t line = file_text_to_cp866(*data, charset)) {
    report_substitution(utf8_to_cp866(path), line);
  }
  settle_line_ends(*data);
  std::string text;
  text.reserve(1 + data->size() + kAppendedEnd.size());
  text.push_back('\0');
  text.append(*data);
  text.append(kAppendedEnd);
  sources_.restore_buffer = SourceBuffer{std::move(text)};
  return kLoaded;
}

}  // namespace zok
