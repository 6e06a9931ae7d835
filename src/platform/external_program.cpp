/*
 * Runs another program through posix_spawnp with no shell: its standard input is a temporary file
 * already filled and unlinked, its standard output a pipe read to the end, after which the child
 * is waited for and its exit turned into an ExternalStatus. With the input all written before the
 * start, this thread can simply read the output until end of file without ever waiting on the
 * child for input. The browser build has a stub that reports NotFound.
 */
#include "platform/external_program.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so the child gets this process's environment.
extern char** environ;
#endif

namespace zok {

#ifdef __EMSCRIPTEN__

ExternalStatus run_filter(const std::vector<std::string>&, std::string_view, std::string*,
                          std::string* error) {
  *error = "the page cannot run other programs";
  return ExternalStatus::NotFound;
}

#else

namespace {

// The input as an unnamed file: made with mkostemp (mode 0600, closed on exec, a name
// nobody else can have taken) and unlinked at once; positioned at its start. -1 with
// *error on failure.
int input_file(std::string_view input, std::string* error) {
  // An unset or empty TMPDIR falls back to /tmp.
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/zok_dos-XXXXXX";
  // mkostemp fills in the XXXXXX of name in place, so the unlink below names the same file.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = name + ": " + std::strerror(errno);
    return -1;
  }
  ::unlink(name.c_str());
  // write may write less than asked; the loop goes on from where it stopped and retries after a
  // signal, and a result of 0 counts as failure so it cannot loop forever.
  size_t done = 0;
  while (done < input.size()) {
    const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = std::string("temporary file: ") + std::strerror(errno);
      ::close(fd);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  // The child inherits this open file and its offset, so it must stand at the start before
  // spawning.
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    *error = std::string("temporary file: ") + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

ExternalStatus run_filter(const std::vector<std::string>& arguments, std::string_view input,
                          std::string* output, std::string* error) {
  // Cleared first so *output holds only this run's bytes, even after a failure.
  output->clear();
  if (arguments.empty()) return ExternalStatus::NotFound;
  const int in = input_file(input, error);
  if (in < 0) return ExternalStatus::Failed;
  int out[2];
  // Both ends close on exec; the child keeps only the copies dup2 makes at 0 and 1, which do not
  // have the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    ::close(in);
    return ExternalStatus::Failed;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns an error number instead of setting errno.
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    *error = arguments[0] + ": " + std::strerror(spawned);
    return spawned == ENOENT || spawned == EACCES ? ExternalStatus::NotFound : ExternalStatus::Failed;
  }
  // The read ends at end of file only because the parent's write end was closed right after the
  // spawn.
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output->append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  // Retries after a signal; the child is reaped here.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *error = arguments[0] + ": " + std::strerror(errno);
      return ExternalStatus::Failed;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ExternalStatus::Ok;
  // posix_spawnp of glibc reports a program it cannot find by exit status 127 of the
  // child on some systems.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && output->empty()) {
    *error = arguments[0] + ": " + std::strerror(ENOENT);
    return ExternalStatus::NotFound;
  }
  *error = arguments[0] + (WIFEXITED(status)
                               ? " exited with status " + std::to_string(WEXITSTATUS(status))
                               : " was ended by signal " + std::to_string(WTERMSIG(status)));
  // A nonzero exit status or an ending by a signal.
  return ExternalStatus::Failed;
}

#endif

}  // namespace zok
