// The machine's file system as the player uses it, in a fresh folder of its own: what
// may be read, and how files are replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/platform.hpp"
#include "platform/stop_signal.hpp"

namespace zok {
namespace {

namespace fs = std::filesystem;

class RealFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zok_files_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    files_ = make_real_file_system();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  std::string content(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
  std::unique_ptr<FileSystem> files_;
};

TEST_F(RealFiles, OnlyRegularFilesAreRead) {
  write("quest.qst", "text");
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);  // no writer: opening it would wait
  fs::create_symlink(dir_ / "fifo", dir_ / "link_to_fifo");
  fs::create_symlink(dir_ / "quest.qst", dir_ / "link_to_quest");
  // A socket cannot even be opened.
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = path("sock");
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock_path.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  for (const std::string& p : {path("folder"), path("fifo"), path("link_to_fifo"), sock_path,
                               std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(p);
    FileResult result;
    EXPECT_EQ(files_->read_file(p, &result, SIZE_MAX), std::nullopt);
    EXPECT_EQ(result.status, FileStatus::NotRegular);
    EXPECT_EQ(result.message, "not a regular file");
  }
  ::close(sock);
  FileResult result;
  EXPECT_EQ(files_->read_file(path("link_to_quest"), &result, SIZE_MAX), "text");
  EXPECT_EQ(result.status, FileStatus::Ok);
  EXPECT_EQ(files_->read_file(path("missing"), &result, SIZE_MAX), std::nullopt);
  EXPECT_EQ(result.status, FileStatus::NotFound);
  EXPECT_EQ(result.message, "No such file or directory");
}

TEST_F(RealFiles, ReadsStopAtTheLimit) {
  write("hundred", std::string(100, 'x'));
  FileResult result;
  EXPECT_EQ(files_->read_file(path("hundred"), &result, 100)->size(), 100u);
  EXPECT_EQ(files_->read_file(path("hundred"), &result, 99), std::nullopt);
  EXPECT_EQ(result.status, FileStatus::TooLarge);
  EXPECT_EQ(result.message, "File too large");
  // A 3 GB file with nothing in it is refused by its length, without being read.
  {
    std::ofstream(dir_ / "sparse");
  }
  fs::resize_file(dir_ / "sparse", uint64_t{3} << 30);
  EXPECT_EQ(files_->read_file(path("sparse"), &result, size_t{256} << 20), std::nullopt);
  EXPECT_EQ(result.status, FileStatus::TooLarge);

  // Files of /proc report a size of 0 and hold any amount: the bytes read count. The
  // map of this process's pages (256 GiB of them) stops at the limit, and a file of a
  // few megabytes is read whole, as another reader reads it.
  if (!fs::exists("/proc/self/pagemap")) GTEST_SKIP() << "no /proc";
  ASSERT_EQ(fs::file_size("/proc/self/pagemap"), 0u);
  EXPECT_EQ(files_->read_file("/proc/self/pagemap", &result, size_t{3} << 20), std::nullopt);
  EXPECT_EQ(result.status, FileStatus::TooLarge);
  EXPECT_EQ(result.message, "File too large");
  // Whatever the limit asked for, such a file is read to kMaxUnsizedRead at most.
  EXPECT_EQ(files_->read_file("/proc/self/pagemap", &result, UINT32_MAX), std::nullopt);
  EXPECT_EQ(result.status, FileStatus::TooLarge);
  const std::string symbols = content("/proc/kallsyms");
  if (symbols.size() > (size_t{2} << 20)) {
    EXPECT_EQ(files_->read_file("/proc/kallsyms", &result, size_t{64} << 20), symbols);
    EXPECT_EQ(files_->read_file("/proc/kallsyms", &result, symbols.size() - 1), std::nullopt);
    EXPECT_EQ(result.status, FileStatus::TooLarge);
  }
}

TEST_F(RealFiles, ReplaceWritesAWholeNewFileAndLeavesNothingElse) {
  FileResult result;
  ASSERT_TRUE(files_->replace_file(path("GAME.qsv"), "first", &result));
  EXPECT_EQ(content("GAME.qsv"), "first");
  // The permissions of the file replaced stay.
  fs::permissions(dir_ / "GAME.qsv", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(files_->replace_file(path("GAME.qsv"), "second", &result));
  EXPECT_EQ(content("GAME.qsv"), "second");
  EXPECT_EQ(fs::status(dir_ / "GAME.qsv").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(names(), std::vector<std::string>{"GAME.qsv"});

  // A name as long as the folder takes: the temporary file's name is short.
  const std::string longest(251, 'q');
  ASSERT_TRUE(files_->replace_file(path(longest + ".qsv"), "long", &result)) << result.message;
  EXPECT_EQ(content(longest + ".qsv"), "long");
  EXPECT_EQ(names(), (std::vector<std::string>{"GAME.qsv", longest + ".qsv"}));
}

TEST_F(RealFiles, ALinkIsReplacedNeverFollowed) {
  write("victim", "precious");
  fs::create_symlink(dir_ / "victim", dir_ / "GAME.qsv");
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling.qsv");
  FileResult result;
  ASSERT_TRUE(files_->replace_file(path("GAME.qsv"), "saved", &result));
  ASSERT_TRUE(files_->replace_file(path("dangling.qsv"), "saved", &result));
  EXPECT_EQ(content("victim"), "precious");
  for (const char* name : {"GAME.qsv", "dangling.qsv"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / name))) << name;
    EXPECT_EQ(content(name), "saved");
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"GAME.qsv", "dangling.qsv", "victim"}));
}

TEST_F(RealFiles, WhatIsNoRegularFileIsLeftAlone) {
  fs::create_directory(dir_ / "folder.qsv");
  ASSERT_EQ(::mkfifo(path("fifo.qsv").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir_ / "null.qsv");
  const struct {
    const char* name;
    FileStatus status;
    const char* message;
  } cases[] = {
      {"folder.qsv", FileStatus::IsDirectory, "Is a directory"},
      {"fifo.qsv", FileStatus::NotRegular, "not a regular file"},
      {"null.qsv", FileStatus::NotRegular, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileResult result;
    EXPECT_FALSE(files_->replace_file(path(c.name), "x", &result));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.message, c.message);
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.qsv"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo.qsv"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "null.qsv"));
  EXPECT_EQ(names(), (std::vector<std::string>{"fifo.qsv", "folder.qsv", "null.qsv"}));

  // A folder that may not be written: nothing is made (root may write anywhere).
  if (::geteuid() != 0) {
    fs::create_directory(dir_ / "ro");
    fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    FileResult result;
    EXPECT_FALSE(files_->replace_file(path("ro/GAME.qsv"), "x", &result));
    EXPECT_EQ(result.message, "Permission denied");
    EXPECT_TRUE(fs::is_empty(dir_ / "ro"));
    fs::permissions(dir_ / "ro", fs::perms::owner_all);
  }
}

// A signal that asks the program to end while a file is replaced: the temporary file
// goes, the old file stays, and the signal then ends the process as it would have.
TEST_F(RealFiles, ASignalDuringAReplaceLeavesTheOldFile) {
  write("GAME.qsv", "old");
  ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
  EXPECT_EXIT(
      {
        {
          // The signal arrives while a catcher is in place (as the terminal's is), so
          // that it is only noted.
          StopSignalCatcher noted(false);
          std::raise(SIGTERM);
        }
        FileResult result;
        files_->replace_file(path("GAME.qsv"), "new", &result);
        std::_Exit(0);  // not reached: the signal ends the process first
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(content("GAME.qsv"), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"GAME.qsv"});
}

TEST_F(RealFiles, SameFile) {
  write("a", "x");
  write("b", "x");
  fs::create_hard_link(dir_ / "a", dir_ / "hard");
  fs::create_symlink(dir_ / "a", dir_ / "soft");
  EXPECT_TRUE(files_->same_file(path("a"), path("a")));
  EXPECT_TRUE(files_->same_file(path("a"), path("./a")));
  EXPECT_TRUE(files_->same_file(path("a"), path("hard")));
  EXPECT_TRUE(files_->same_file(path("soft"), path("a")));
  EXPECT_FALSE(files_->same_file(path("a"), path("b")));
  EXPECT_FALSE(files_->same_file(path("missing"), path("missing")));
}

}  // namespace
}  // namespace zok
