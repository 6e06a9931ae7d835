#include "platform/web/site_file_system.hpp"

#include <emscripten/emscripten.h>

namespace zok {

namespace {

// Fetches the file from the site into the in-memory files when its path (made
// absolute) lies below /site/; 1 when it is there now.
EM_ASYNC_JS(int, page_fetch_site_file, (const char* path),
            {
              const page = Module.zokPage;
              if (!page) return 0;  // no page: a run under Node has only its own files
              return await page.fetchSiteFile(UTF8ToString(path)) ? 1 : 0;
            });

// Tells the page that a file was read (the page learns which opened files a quest
// includes from it).
EM_JS(void, page_file_read, (const char* path), {
  const page = Module.zokPage;
  if (page && page.fileRead) page.fileRead(UTF8ToString(path));
});

}  // namespace

std::optional<std::string> SiteFileSystem::read_file(const std::string& path,
                                                     FileResult* result, size_t max_size) {
  FileResult first;
  std::optional<std::string> data = memory_->read_file(path, &first, max_size);
  if (!data && first.status == FileStatus::NotFound && page_fetch_site_file(path.c_str())) {
    data = memory_->read_file(path, &first, max_size);
  }
  if (data) page_file_read(path.c_str());
  if (result) *result = first;
  return data;
}

std::unique_ptr<FileSystem> make_real_file_system() {
  return std::make_unique<SiteFileSystem>(make_posix_file_system());
}

}  // namespace zok
