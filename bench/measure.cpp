// Runs a command and reports its wall time, its processor time and its peak resident
// memory (the largest set of pages it held, as the kernel counts it for the child).
// Usage: zok_measure OUTPUT_FILE COMMAND [ARGUMENTS...]
// The command's standard output goes to OUTPUT_FILE; the figures go to standard
// output as one line: wall_s=... user_s=... sys_s=... peak_kb=... status=...

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zok_measure OUTPUT_FILE COMMAND [ARGUMENTS...]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("zok_measure: fork");
    return 2;
  }
  if (child == 0) {
    const int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0) {
      std::perror(argv[1]);
      _exit(127);
    }
    close(out);
    execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("zok_measure: wait4");
    return 2;
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double user = static_cast<double>(usage.ru_utime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
  const double sys = static_cast<double>(usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Tenths of a millisecond: the short runs that run.sh subtracts from each other (a
  // line of 16,000 ifs checked in a few milliseconds) need them.
  std::printf("wall_s=%.4f user_s=%.4f sys_s=%.4f peak_kb=%ld status=%d\n", wall, user, sys,
              usage.ru_maxrss, code);
  return 0;
}
