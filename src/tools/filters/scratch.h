#pragma once
// Working memory of the filters.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/dib.h"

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
