#include "common/parallel.h"

#include <omp.h>

#include <atomic>

namespace {
// 0 until set: every core the runtime offers.
std::atomic<int> g_threads{0};
}  // namespace

int WorkerThreads() {
  const int n = g_threads.load(std::memory_order_relaxed);
  return n > 0 ? n : omp_get_num_procs();
}

void SetWorkerThreads(int n) { g_threads.store(n < 1 ? 0 : n, std::memory_order_relaxed); }
