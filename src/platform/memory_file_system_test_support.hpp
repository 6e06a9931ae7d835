#pragma once
// An in-memory FileSystem for unit tests: files are a map from path to bytes, folders
// exist implicitly wherever a file lies below them. Paths are normalised lexically
// ("./a", "d/../a" and "a" are one file); "" is the current folder. Failures carry the
// messages the machine would give, so reports can be checked. Files that are not
// regular (FIFOs, devices) and a full disk can be modelled; a replaced file takes its
// place in one step, as on the disk.

#include <cerrno>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace zok {

class MemoryFileSystem : public FileSystem {
 public:
  // Normalised path -> content.
  std::map<std::string, std::string> files;
  // Paths that exist but cannot be read or written ("Permission denied").
  std::set<std::string> unreadable;
  // Paths that name something other than a regular file (a FIFO, a device).
  std::set<std::string> special;
  // Every write fails with "No space left on device".
  bool disk_full = false;

  void add_file(const std::string& path, std::string content) {
    files[normalise(path)] = std::move(content);
  }
  // The content of a file, or nullptr.
  const std::string* find(const std::string& path) const {
    auto it = files.find(normalise(path));
    return it == files.end() ? nullptr : &it->second;
  }

  std::optional<std::string> read_file(const std::string& path, FileResult* result,
                                       size_t max_size) override {
    std::string p = normalise(path);
    if (is_dir(p) || special.count(p)) {
      return fail(result, FileStatus::NotRegular, kNotRegularMessage.data());
    }
    auto it = files.find(p);
    if (it == files.end()) return fail(result, FileStatus::NotFound, "No such file or directory");
    if (unreadable.count(p)) return fail(result, FileStatus::Failed, "Permission denied");
    if (it->second.size() > max_size) return fail(result, FileStatus::TooLarge, "File too large");
    if (result) *result = {};
    return it->second;
  }

  std::unique_ptr<OutputFile> create(const std::string& path, FileResult* result) override {
    std::string p = normalise(path);
    if (is_dir(p)) {
      fail(result, FileStatus::IsDirectory, "Is a directory");
      return nullptr;
    }
    if (files.count(p) || special.count(p)) {
      fail(result, FileStatus::Exists, "File exists");
      return nullptr;
    }
    if (unreadable.count(p)) {
      fail(result, FileStatus::Failed, "Permission denied");
      return nullptr;
    }
    files[p].clear();
    if (result) *result = {};
    return std::make_unique<File>(this, p);
  }

  using FileSystem::replace_file;
  bool replace_file(const std::string& path, std::string_view bytes, FileResult* result,
                    ReplaceMode) override {
    std::string p = normalise(path);
    if (is_dir(p)) return fail_write(result, FileStatus::IsDirectory, "Is a directory");
    if (special.count(p)) {
      return fail_write(result, FileStatus::NotRegular, kNotRegularMessage.data());
    }
    if (unreadable.count(p)) return fail_write(result, FileStatus::Failed, "Permission denied");
    if (disk_full) return fail_write(result, FileStatus::Failed, "No space left on device");
    files[p] = std::string(bytes);
    if (result) *result = {};
    return true;
  }

  bool same_file(const std::string& a, const std::string& b) override {
    std::string p = normalise(a);
    return p == normalise(b) && (files.count(p) || special.count(p) || is_dir(p));
  }

  std::vector<std::string> list_dir(const std::string& dir) override {
    std::string d = normalise(dir);
    std::string prefix = d.empty() ? "" : (d == "/" ? "/" : d + "/");
    std::set<std::string> names;
    for (const auto& [path, content] : files) {
      if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size()) continue;
      std::string rest = path.substr(prefix.size());
      if (prefix.empty() && !rest.empty() && rest[0] == '/') continue;  // absolute paths
      names.insert(rest.substr(0, rest.find('/')));
    }
    return {names.begin(), names.end()};
  }

  // Lexical normalisation: drops "." and empty components, resolves "x/..".
  static std::string normalise(const std::string& path) {
    bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
      size_t j = path.find('/', i);
      if (j == std::string::npos) j = path.size();
      std::string part = path.substr(i, j - i);
      if (part == "..") {
        if (!parts.empty() && parts.back() != "..") {
          parts.pop_back();
        } else if (!absolute) {
          parts.push_back(part);
        }
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      i = j + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t k = 0; k < parts.size(); ++k) {
      if (k) out += '/';
      out += parts[k];
    }
    return out;
  }

 private:
  class File : public OutputFile {
   public:
    File(MemoryFileSystem* fs, std::string path) : fs_(fs), path_(std::move(path)) {}
    bool write(std::string_view bytes) override {
      if (fs_->disk_full) {
        errno = ENOSPC;
        return false;
      }
      fs_->files[path_].append(bytes);
      return true;
    }
    bool close() override { return true; }

   private:
    MemoryFileSystem* fs_;
    std::string path_;
  };

  bool is_dir(const std::string& p) const {
    if (p.empty() || p == "/") return true;
    std::string prefix = p + "/";
    auto it = files.lower_bound(prefix);
    return it != files.end() && it->first.compare(0, prefix.size(), prefix) == 0;
  }

  static bool fail_write(FileResult* result, FileStatus status, const char* message) {
    fail(result, status, message);
    return false;
  }
  static std::nullopt_t fail(FileResult* result, FileStatus status, const char* message) {
    if (result) {
      result->status = status;
      result->message = message;
    }
    return std::nullopt;
  }
};

}  // namespace zok
