#include "source/loader.hpp"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/cp866.hpp"
#include "source/code_page.hpp"
#include "source/comment_pass.hpp"
#include "source/include_expansion.hpp"
#include "source/include_lookup.hpp"
#include "source/qs1.hpp"

namespace zok {

namespace {

constexpr std::string_view kAppendedEnd = "\r\nend\r\n";

// Kinds of include reports.
constexpr int kReportDepth = 0;
constexpr int kReportVersion = 1;
constexpr int kReportDamaged = 2;
constexpr int kReportTooLarge = 3;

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

// What follows `include "NAME"` in a report, by kind.
const std::string& include_report_reason(int kind) {
  static const std::string reasons[] = {
      utf8_to_cp866(": включения вложены глубже 64 уровней, файл не вставлен"),
      utf8_to_cp866(": эта версия формата qs2 не поддерживается, файл не вставлен"),
      utf8_to_cp866(": qs2-файл поврежден, файл не вставлен"),
      utf8_to_cp866(": текст квеста стал бы слишком длинным, файл не вставлен"),
  };
  return reasons[kind];
}

}  // namespace

// The loader's side of include expansion: finds, reads, unwraps and converts each
// named file once per load and keeps it until the text has been assembled.
class LoaderIncludes : public IncludeProvider {
 public:
  LoaderIncludes(QuestLoader& loader, std::string quest_dir)
      : loader_(loader), quest_dir_(std::move(quest_dir)) {}

  const std::string* fetch(std::string_view name_as_written, std::string_view file_name,
                           int depth) override {
    // Ctrl-C or the end of the terminal stops the load here.
    if (loader_.platform_.closed()) return nullptr;
    if (depth > loader_.max_include_depth_) {
      loader_.report_include(kReportDepth, name_as_written);
      return nullptr;
    }
    std::string key(name_as_written);
    auto it = cache_.find(key);
    if (it == cache_.end()) it = cache_.emplace(key, read(name_as_written, file_name)).first;
    return it->second.get();
  }

  void refuse_too_large(std::string_view name_as_written) override {
    loader_.report_include(kReportTooLarge, name_as_written);
  }

 private:
  std::unique_ptr<std::string> read(std::string_view name_as_written, std::string_view file_name) {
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
        loader_.report_include(kReportTooLarge, name_as_written);
      } else if (failure.result.status != FileStatus::NotFound) {
        loader_.platform_.report(failure.path + ": " + failure.result.message);
      }
      return nullptr;
    }
    if (data->empty()) return nullptr;
    int result = loader_.container_.unwrap_container(*data, ContainerMode::QuestFile);
    if (result == kUnsupportedVersion || result == kDamagedContainer) {
      loader_.report_include(result == kUnsupportedVersion ? kReportVersion : kReportDamaged,
                             name_as_written);
      return nullptr;
    }
    // A container of nothing leaves the directive, like an empty file; a UTF-8 file of
    // nothing but its byte order mark removes it.
    if (data->empty()) return nullptr;
    loader_.prepare_bytes(*data, name_as_written);
    return std::make_unique<std::string>(std::move(*data));
  }

  QuestLoader& loader_;
  std::string quest_dir_;
  // Name as written -> prepared bytes (nullptr: the include stays).
  std::unordered_map<std::string, std::unique_ptr<std::string>> cache_;
};

void QuestLoader::report_include(int kind, std::string_view name) {
  std::string shown = shown_name(name);
  if (!reported_.emplace(kind, shown).second) return;
  ScreenModel& screen = platform_.screen();
  const uint8_t saved = screen.attr();
  screen.set_attr(kIncludeReportAttr);
  screen.write("include \"" + shown + "\"" + include_report_reason(kind) + "\r\n");
  screen.set_attr(saved);
}

void QuestLoader::report_substitution(std::string_view name_cp866, uint32_t line) {
  ScreenModel& screen = platform_.screen();
  const uint8_t saved = screen.attr();
  screen.set_attr(kIncludeReportAttr);
  screen.write(shown_name(name_cp866) + ":" + std::to_string(line) + substitution_message() +
               "\r\n");
  screen.set_attr(saved);
}

Charset QuestLoader::prepare_bytes(std::string& data, std::string_view name_cp866) {
  if (options_.qs1) qs1_scramble(data.data(), data.size());
  const Charset charset = file_charset(data, options_.charset);
  if (uint32_t line = file_text_to_cp866(data, charset)) report_substitution(name_cp866, line);
  return charset;
}

std::optional<std::string> QuestLoader::read_whole(const std::string& path) {
  FileResult result;
  std::optional<std::string> data =
      files_.read_file(path, &result, max_text_size_ - 1 - kAppendedEnd.size());
  if (!data) {
    platform_.report(path + ": " + result.message);
    return std::nullopt;
  }
  return data;
}

int QuestLoader::load_quest(const std::string& path, QuestFacts* facts) {
  std::optional<std::string> data = read_whole(path);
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
  found.charset = prepare_bytes(*data, utf8_to_cp866(path));

  std::string text;
  {
    LoaderIncludes includes(*this, folder_of(path));
    ExpandedText expanded;
    const size_t limit = std::min(max_text_size_ - 1,
                                  data->size() + kAppendedEnd.size() + max_include_growth_);
    expand_includes(*data, kAppendedEnd, includes, limit, expanded);
    if (platform_.closed()) return kLoadFailed;
    text = strip_comments(expanded.pieces);
  }
  sources_.entries.clear();
  sources_.entries.push_back(SourceBuffer{std::move(text)});
  if (facts != nullptr) *facts = found;
  return kLoaded;
}

int QuestLoader::load_save_script(const std::string& path, const QuestFacts& quest) {
  std::optional<std::string> data = read_whole(path);
  if (!data) return kLoadFailed;
  sources_.restore_buffer.reset();
  int unwrapped = container_.unwrap_container(*data, ContainerMode::SaveFile);
  bool accepted = unwrapped == kContainerValid || (unwrapped == kNotContainer && !quest.container);
  if (!accepted) return unwrapped;
  // A saved game is never scrambled.
  const Charset charset = file_charset(*data, options_.charset);
  if (uint32_t line = file_text_to_cp866(*data, charset)) {
    report_substitution(utf8_to_cp866(path), line);
  }
  std::string text;
  text.reserve(1 + data->size() + kAppendedEnd.size());
  text.push_back('\0');
  text.append(*data);
  text.append(kAppendedEnd);
  sources_.restore_buffer = SourceBuffer{std::move(text)};
  return kLoaded;
}

}  // namespace zok
