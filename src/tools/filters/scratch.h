#pragma once
// Working memory of the filters.
#include <cstddef>
#include <cstdint>
#include <memory>

// A large temporary block (contents undefined) in memory that asks the
// system for large pages: filling a big block then costs a few dozen page
// faults instead of thousands.
class TLargeBuffer {
 public:
  explicit TLargeBuffer(size_t bytes);
  uint8_t* Data() const { return data_.get(); }

 private:
  struct TFree {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, TFree> data_;
};
