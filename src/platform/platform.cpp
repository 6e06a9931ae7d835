#include "platform/platform.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp866.hpp"
#include "platform/stop_signal.hpp"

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

void Platform::report(std::string_view line) {
  const std::string shown = escape_controls(line);
  ScreenModel& s = screen();
  const uint8_t attr = s.attr();
  // Line ends in light grey, so that a row scrolled in is black as the console's are.
  s.set_attr(7);
  if (s.col() != 1) s.write("\r\n");
  s.set_attr(kReportAttr);
  s.write(utf8_to_cp866(shown));
  s.set_attr(7);
  s.write("\r\n");
  s.set_attr(attr);
  present();
  write_error_output(shown);
}

std::string escape_controls(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  auto escape = [&](std::string_view bytes) {
    for (char c : bytes) {
      const auto b = static_cast<uint8_t>(c);
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  };
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const std::optional<char32_t> ch = decode_utf8(text, pos);
    const std::string_view bytes = text.substr(start, pos - start);
    // The C1 controls (U+0080 to U+009F) and bytes that are no UTF-8 could act as
    // controls on a terminal as well.
    if (!ch || *ch < 0x20 || *ch == 0x7F || (*ch >= 0x80 && *ch <= 0x9F)) {
      escape(bytes);
    } else {
      out += bytes;
    }
  }
  return out;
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
    case EFBIG: return FileStatus::TooLarge;
    default: return FileStatus::Failed;
  }
}

void fail(FileResult* result, int err) {
  if (!result) return;
  result->status = status_of(err);
  result->message = std::strerror(err);
}

void fail_not_regular(FileResult* result) {
  if (!result) return;
  result->status = FileStatus::NotRegular;
  result->message = std::string(kNotRegularMessage);
}

// Closes a descriptor on every way out.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Writes all of bytes; false with errno set on failure. With stop_on_signal, a signal
// that asks the program to end stops it with EINTR (a file that replaces another is
// then given up); without, the bytes are written all the same (a game log gets its
// closing lines as the program ends).
bool write_all(int fd, std::string_view bytes, bool stop_on_signal) {
  constexpr size_t kChunk = size_t{1} << 20;
  while (!bytes.empty()) {
    if (stop_on_signal && stop_signal() != 0) {
      errno = EINTR;
      return false;
    }
    ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kChunk));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The folder part of a path, to which a file name is joined ("" for the current one,
// "/" for the root, otherwise the folder with its slash).
std::string folder_prefix(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A short name for a temporary file: "zk", six letters or digits, ".tmp" (it fits
// the old DOS form of names, so any folder that takes the saved game's name takes it).
std::string temporary_name(uint64_t seed) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = "zk";
  for (int i = 0; i < 6; ++i) {
    name.push_back(kDigits[seed % 36]);
    seed /= 36;
  }
  return name + ".tmp";
}

uint64_t random_seed() {
  uint64_t seed = 0;
  if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    seed = static_cast<uint64_t>(ts.tv_nsec) * 0x9E3779B97F4A7C15ull ^
           static_cast<uint64_t>(::getpid()) << 32 ^ static_cast<uint64_t>(ts.tv_sec);
  }
  return seed;
}

class PosixOutputFile : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(std::string_view bytes) override {
    if (fd_ < 0) return false;
    if (!write_all(fd_, bytes, false)) {
      ok_ = false;
      return false;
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
  std::optional<std::string> read_file(const std::string& path, FileResult* result,
                                       size_t max_size) override {
    // What the path names is looked at before it is opened, so that a device is not
    // even opened; the open itself never waits (a FIFO without a writer would wait
    // for ever) and what was opened is checked once more.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      fail_not_regular(result);
      return std::nullopt;
    }
    Descriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0) {
      fail(result, errno);
      return std::nullopt;
    }
    if (::fstat(file.fd, &st) != 0) {
      fail(result, errno);
      return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
      fail_not_regular(result);
      return std::nullopt;
    }
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > max_size) {
      fail(result, EFBIG);
      return std::nullopt;
    }
    // A regular file: its reads may block as usual.
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags >= 0) ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
    // The size reported is only where the reading starts: the bytes read are what is
    // held against the limit. A file can grow while it is read, and some report a
    // size of 0 and hold any amount (those of /proc). What comes beyond the size
    // reported is kept in blocks of their own, joined once the end has come, so that
    // reaching the limit has cost one pass over the bytes, never a copy of them.
    const size_t reported = static_cast<size_t>(st.st_size);
    if (reported == 0) max_size = std::min(max_size, kMaxUnsizedRead);
    std::string data;
    data.reserve(reported);
    std::vector<std::string> beyond;
    size_t total = 0;
    constexpr size_t kBlock = size_t{1} << 20;
    char buf[1 << 16];
    for (;;) {
      if (stop_signal() != 0) {
        fail(result, EINTR);
        return std::nullopt;
      }
      size_t space = reported - std::min(total, reported);
      // Past the reported size the bytes go to blocks, a block taken only for bytes
      // that came (the read that finds the end of an ordinary file takes none).
      const bool past_reported = space == 0;
      if (past_reported) {
        const size_t used = beyond.empty() ? 0 : beyond.back().size() % kBlock;
        space = kBlock - used;
      }
      // A read whole buffers at a time (files of /proc may refuse others) goes past
      // the limit with the first byte that is too many.
      const size_t room = max_size - total;
      const size_t want = std::min(space, sizeof buf);
      ssize_t n = ::read(file.fd, buf, want);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail(result, errno);
        return std::nullopt;
      }
      if (n == 0) break;
      if (static_cast<size_t>(n) > room) {
        fail(result, EFBIG);
        return std::nullopt;
      }
      std::string* into = &data;
      if (past_reported) {
        if (beyond.empty() || beyond.back().size() == kBlock) beyond.emplace_back().reserve(kBlock);
        into = &beyond.back();
      }
      into->append(buf, static_cast<size_t>(n));
      total += static_cast<size_t>(n);
    }
    if (!beyond.empty()) {
      data.reserve(total);
      for (std::string& block : beyond) {
        data.append(block);
        std::string().swap(block);
      }
    }
    if (result) *result = {};
    return data;
  }

  std::unique_ptr<OutputFile> create(const std::string& path, FileResult* result) override {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      fail(result, errno);
      return nullptr;
    }
    if (result) *result = {};
    return std::make_unique<PosixOutputFile>(fd);
  }

  bool replace_file(const std::string& path, std::string_view bytes, FileResult* result,
                    ReplaceMode mode) override {
    const bool durable = mode == ReplaceMode::Durable;
    // Ctrl-C and the termination signals wait until the temporary file is gone or
    // has become the file: then they end the program as they would have.
    StopSignalCatcher signals(true);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        fail(result, EISDIR);
        return false;
      }
      if (!S_ISREG(st.st_mode)) {
        fail_not_regular(result);
        return false;
      }
    }
    // The new file keeps the permissions of the one it replaces (not those of what a
    // link there leads to); otherwise it gets those of a file created afresh.
    struct stat own {};
    const bool keep_mode = ::lstat(path.c_str(), &own) == 0 && S_ISREG(own.st_mode);

    const std::string folder = folder_prefix(path);
    std::string temp;
    Descriptor file;
    uint64_t seed = random_seed();
    for (int attempt = 0; attempt < 100 && file.fd < 0; ++attempt) {
      temp = folder + temporary_name(seed + static_cast<uint64_t>(attempt) * 0x5851F42D4C957F2Dull);
      file.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       keep_mode ? 0600 : 0666);
      if (file.fd < 0 && errno != EEXIST) break;
    }
    if (file.fd < 0) {
      fail(result, errno);
      return false;
    }
    auto give_up = [&](int err) {
      ::close(file.fd);
      file.fd = -1;
      ::unlink(temp.c_str());
      fail(result, err);
      return false;
    };
    if (keep_mode) ::fchmod(file.fd, own.st_mode & 0777);
    if (!write_all(file.fd, bytes, true)) return give_up(errno);
    if (durable && ::fsync(file.fd) != 0 && errno != EINVAL && errno != EROFS) {
      return give_up(errno);
    }
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) {
      const int err = errno;
      ::unlink(temp.c_str());
      fail(result, err);
      return false;
    }
    if (stop_signal() != 0) {
      ::unlink(temp.c_str());
      fail(result, EINTR);
      return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
      const int err = errno;
      ::unlink(temp.c_str());
      fail(result, err);
      return false;
    }
    // The rename itself is made durable with the folder.
    if (durable) {
      Descriptor dir;
      dir.fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir.fd >= 0) ::fsync(dir.fd);
    }
    if (result) *result = {};
    return true;
  }

  bool same_file(const std::string& a, const std::string& b) override {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }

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

std::unique_ptr<FileSystem> make_posix_file_system() { return std::make_unique<RealFileSystem>(); }
std::unique_ptr<Environment> make_real_environment() { return std::make_unique<RealEnvironment>(); }

}  // namespace zok
