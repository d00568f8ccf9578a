#pragma once
// Working memory for the threads of a parallel loop (parallel.h).
#include <omp.h>

#include <algorithm>
#include <array>
#include <vector>

#include "common/parallel.h"

// Buffers for each worker thread, kept for one computation, so that a
// parallel loop allocates once per thread instead of once per band: large
// blocks come fresh from the system, page by page, every time they are
// allocated. Create it on the calling thread before the loop.
template <typename T>
class TThreadScratch {
 public:
  TThreadScratch() : buffers_(size_t(std::max(1, WorkerThreads()))) {}

  // The calling thread's buffer number `which` (0..3), at least n elements;
  // what it held from this thread's previous use stays.
  std::vector<T>& Get(size_t n, int which = 0) {
    const size_t t = size_t(omp_get_thread_num());
    std::vector<T>& v = buffers_[t < buffers_.size() ? t : 0][size_t(which)];
    if (v.size() < n) v.resize(n);
    return v;
  }

 private:
  std::vector<std::array<std::vector<T>, 4>> buffers_;
};
