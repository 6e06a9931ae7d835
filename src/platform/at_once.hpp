#pragma once
// Work done at once on several threads.

#include <functional>
#include <vector>

namespace zok {

// How many threads the system runs at once (at least 1).
unsigned threads_at_once();

// Runs every task, on as many threads as the system runs at once (the calling thread
// among them): each thread takes the next task that no thread has taken yet, so that
// the tasks may be many and of any sizes. Returns once all are done. Where no thread
// can be had (the browser build, a system out of threads) the calling thread runs
// them all. An exception that a task throws is thrown again here once all are done
// (of several, the one of the first task in the list).
void run_at_once(const std::vector<std::function<void()>>& tasks);

}  // namespace zok
