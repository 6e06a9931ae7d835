#include "platform/at_once.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <vector>

namespace zok {
namespace {

// Every task runs exactly once, whatever the number of tasks beside the threads.
TEST(RunAtOnce, EveryTaskRunsOnce) {
  for (size_t count : {0u, 1u, 2u, 7u, 64u}) {
    std::vector<std::atomic<int>> runs(count);
    std::vector<std::function<void()>> tasks;
    for (size_t k = 0; k < count; ++k) tasks.push_back([&runs, k] { ++runs[k]; });
    run_at_once(tasks);
    for (size_t k = 0; k < count; ++k) EXPECT_EQ(runs[k], 1) << "task " << k << " of " << count;
  }
}

// A task's exception comes back once every other task is done; of several, the one of
// the first task in the list.
TEST(RunAtOnce, AnExceptionComesBackAfterAllTasks) {
  std::atomic<int> done{0};
  std::vector<std::function<void()>> tasks;
  for (int k = 0; k < 6; ++k) {
    tasks.push_back([&done, k] {
      ++done;
      if (k == 2) throw std::runtime_error("two");
      if (k == 4) throw std::logic_error("four");
    });
  }
  try {
    run_at_once(tasks);
    FAIL() << "no exception came back";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "two");
  }
  EXPECT_EQ(done, 6);
}

TEST(RunAtOnce, ThereIsAlwaysOneThread) { EXPECT_GE(threads_at_once(), 1u); }

}  // namespace
}  // namespace zok
