/*
 * Runs row loops with different thread counts and checks that each row is handled and that
 * progress reports rise strictly from 0 to 1.
 */
#include "common/parallel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts the thread setting back to 0 even when an ASSERT leaves the test early.
struct ThreadsGuard {
  ~ThreadsGuard() { SetWorkerThreads(0); }
};

std::vector<int> Squares(int threads, int rows) {
  SetWorkerThreads(threads);
  // Squares are never negative, so a remaining -1 marks a skipped row.
  std::vector<int> out(size_t(rows), -1);
  ParallelRows(0, rows, [&](int y) { out[size_t(y)] = y * y; });
  return out;
}

}  // namespace

TEST(Parallel, EveryRowOnceWithAnyThreadCount) {
  ThreadsGuard guard;
  for (int rows : {0, 1, 15, 16, 17, 1000}) {
    const auto one = Squares(1, rows);
    EXPECT_EQ(one, Squares(2, rows)) << rows;
    EXPECT_EQ(one, Squares(3, rows)) << rows;
    for (int y = 0; y < rows; ++y) EXPECT_EQ(one[size_t(y)], y * y);
  }
}

TEST(Parallel, ProgressFromTheCallingThreadRisesToOne) {
  ThreadsGuard guard;
  SetWorkerThreads(2);
  std::vector<double> reports;
  // Not vector<bool>, whose packed bits would make threads write to shared bytes.
  std::vector<char> done(500, 0);
  ParallelRowsWithProgress(
      0, 500, [&](double f) { reports.push_back(f); }, [&](int y) { done[size_t(y)] = 1; });
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), 0.0);
  EXPECT_EQ(reports.back(), 1.0);
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i], reports[i - 1]);
  for (char d : done) EXPECT_EQ(d, 1);
}
