#pragma once
// Working memory of the filters.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/dib.h"

// Buffers for each worker thread, kept for one computation, so that a
// parallel loop allocates once per thread instead of once per band (large
// allocations come fresh from the system, page by page, every time).
class TThreadScratch {
 public:
  TThreadScratch();
  // The calling thread's buffer of at least n elements; its contents stay
  // from the thread's previous use within this computation.
  std::vector<uint32_t>& Words(size_t n);
  std::vector<uint8_t>& Bytes(size_t n);
  // Ring-slot tags: n integers, set to `fill` the first time.
  std::vector<int>& Tags(size_t n, int fill);

 private:
  struct TSet {
    std::vector<uint32_t> Words;
    std::vector<uint8_t> Bytes;
    std::vector<int> Tags;
  };
  TSet& Mine();
  std::vector<TSet> sets_;
};

// A private copy of a 24-bit picture's rows (top row first, 3 * width bytes
// each), in memory asking the system for large pages: one copy of a big
// picture then costs a few dozen page faults instead of thousands.
class TPictureCopy {
 public:
  explicit TPictureCopy(const TDIB& picture);
  const uint8_t* Row(int y) const { return data_.get() + size_t(y) * stride_; }
  std::vector<uint8_t*> Rows() const;

 private:
  struct TFree {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, TFree> data_;
  size_t stride_ = 0;
  int height_ = 0;
};
