#include "platform/platform.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zok {

std::string time_stamp(int64_t seconds) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t t = static_cast<time_t>(seconds);
  struct tm tm_value {};
  localtime_r(&t, &tm_value);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %d", kDays[tm_value.tm_wday % 7],
                kMonths[tm_value.tm_mon % 12], tm_value.tm_mday, tm_value.tm_hour,
                tm_value.tm_min, tm_value.tm_sec, tm_value.tm_year + 1900);
  return buf;
}

bool OutputFile::write_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16 + 2);
  for (char c : bytes) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return write(out);
}

namespace {

FileStatus status_of(int err) {
  switch (err) {
    case ENOENT: return FileStatus::NotFound;
    case EEXIST: return FileStatus::Exists;
    case EISDIR: return FileStatus::IsDirectory;
    default: return FileStatus::Failed;
  }
}

void fail(FileResult* result, int err) {
  if (!result) return;
  result->status = status_of(err);
  result->message = std::strerror(err);
}

class PosixOutputFile : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        ok_ = false;
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  bool close() override {
    if (fd_ < 0) return ok_;
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) ok_ = false;
    if (::close(fd_) != 0) ok_ = false;
    fd_ = -1;
    return ok_;
  }

 private:
  int fd_;
  bool ok_ = true;
};

class RealFileSystem : public FileSystem {
 public:
  std::optional<std::string> read_file(const std::string& path, FileResult* result) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      fail(result, errno);
      return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      fail(result, EISDIR);
      return std::nullopt;
    }
    std::string data;
    if (st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        int err = errno;
        ::close(fd);
        fail(result, err);
        return std::nullopt;
      }
      if (n == 0) break;
      data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (result) *result = {};
    return data;
  }

  std::unique_ptr<OutputFile> create(const std::string& path, CreateMode mode,
                                     FileResult* result) override {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    flags |= mode == CreateMode::Exclusive ? O_EXCL : O_TRUNC;
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
      fail(result, errno);
      return nullptr;
    }
    if (result) *result = {};
    return std::make_unique<PosixOutputFile>(fd);
  }

  bool rename(const std::string& from, const std::string& to, FileResult* result) override {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      fail(result, errno);
      return false;
    }
    return true;
  }

  bool remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

  std::vector<std::string> list_dir(const std::string& dir) override {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return names;
    while (struct dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
    return names;
  }
};

class RealEnvironment : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) const override {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  }
};

}  // namespace

std::unique_ptr<FileSystem> make_real_file_system() { return std::make_unique<RealFileSystem>(); }
std::unique_ptr<Environment> make_real_environment() { return std::make_unique<RealEnvironment>(); }

}  // namespace zok
