#pragma once
// The browser build's files: the page's in-memory files (where the page puts the
// quests the player opens, and where saved games and logs are written), and below
// /site/ the files of the page's own web site, fetched when first read. A quest
// loaded from the site finds its includes there without a list of them.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace zok {

class SiteFileSystem : public FileSystem {
 public:
  explicit SiteFileSystem(std::unique_ptr<FileSystem> memory) : memory_(std::move(memory)) {}

  // A file that the in-memory files lack and whose path lies below /site/ is fetched
  // from the site (the rest of the path, relative to the page's address) and kept in
  // the in-memory files; a file the site does not have is not found. The page is told
  // of every file read.
  std::optional<std::string> read_file(const std::string& path, FileResult* result,
                                       size_t max_size) override;
  std::unique_ptr<OutputFile> create(const std::string& path, FileResult* result) override {
    return memory_->create(path, result);
  }
  using FileSystem::replace_file;
  bool replace_file(const std::string& path, std::string_view bytes, FileResult* result,
                    ReplaceMode mode) override {
    return memory_->replace_file(path, bytes, result, mode);
  }
  bool same_file(const std::string& a, const std::string& b) override {
    return memory_->same_file(a, b);
  }
  std::vector<std::string> list_dir(const std::string& dir) override {
    return memory_->list_dir(dir);
  }

 private:
  std::unique_ptr<FileSystem> memory_;
};

}  // namespace zok
