#pragma once
// Row-parallel loops for the pixel core.
//
// Work is split over the cores with OpenMP inside the call: the call returns
// only when every row is done, nothing runs afterwards, and every row is
// computed by the same code whichever thread takes it, so results are
// identical with one thread or many. Rows are handed out in static,
// contiguous blocks (schedule(static)), which keeps each thread on its own
// part of memory.
#include <algorithm>

#include "common/types.h"

// Threads a parallel loop may use (1 = run on the calling thread only).
int WorkerThreads();
// Sets the number of threads (n < 1 means every core); tests compare 1 and 2.
void SetWorkerThreads(int n);

// Below this many rows (or work units) a loop stays on the calling thread:
// starting the team would cost more than it saves.
constexpr int kMinParallelRows = 16;

// Calls body(y) for every y in [begin, end), split over the worker threads.
// body must only write what row y owns.
template <typename Body>
void ParallelRows(int begin, int end, Body&& body) {
  const int n = end - begin;
  if (n <= 0) return;
  const int threads = n >= kMinParallelRows ? WorkerThreads() : 1;
  if (threads <= 1) {
    for (int y = begin; y < end; ++y) body(y);
    return;
  }
#pragma omp parallel for schedule(static) num_threads(threads)
  for (int y = begin; y < end; ++y) body(y);
}

// As ParallelRows, but in bands of rows so that progress can be reported
// from the calling thread between bands: progress(done / total) at the
// start, after every band and at the end.
template <typename Body>
void ParallelRowsWithProgress(int begin, int end, const ProgressFn& progress, Body&& body) {
  const int n = end - begin;
  if (!progress) {
    ParallelRows(begin, end, body);
    return;
  }
  progress(0.0);
  if (n <= 0) return;
  // About 32 reports over the picture, each band still wide enough to split.
  const int band = std::max(kMinParallelRows * 2, (n + 31) / 32);
  for (int y0 = begin; y0 < end; y0 += band) {
    const int y1 = std::min(end, y0 + band);
    ParallelRows(y0, y1, body);
    progress(double(y1 - begin) / double(n));
  }
}

// Calls body(i) for every i in [0, n) where each call is a large piece of
// work of its own (a piece of a file, a whole frame): unlike ParallelRows,
// two of them already share the threads. Pieces are handed out one at a
// time as threads come free, since their costs differ; what body(i) writes
// must depend on i alone, so results do not depend on the order. body must
// not throw.
template <typename Body>
void ParallelTasks(int n, Body&& body) {
  if (n <= 0) return;
  const int threads = std::min(n, WorkerThreads());
  if (threads <= 1) {
    for (int i = 0; i < n; ++i) body(i);
    return;
  }
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
  for (int i = 0; i < n; ++i) body(i);
}
