#include "tools/filters/scratch.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>


namespace {
constexpr size_t kLargePage = size_t(2) << 20;
}

void TPictureCopy::TFree::operator()(uint8_t* p) const { std::free(p); }

TPictureCopy::TPictureCopy(const TDIB& picture)
    : stride_(3 * size_t(picture.Width())), height_(picture.Height()) {
  const size_t bytes = std::max<size_t>(stride_ * size_t(height_), 1);
  const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  auto* p = static_cast<uint8_t*>(std::aligned_alloc(kLargePage, rounded));
  if (!p) throw std::bad_alloc();
  data_.reset(p);
  madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without large pages it changes nothing
  for (int y = 0; y < height_; ++y) std::memcpy(p + size_t(y) * stride_, picture.ConstScanLine(y), stride_);
}

std::vector<uint8_t*> TPictureCopy::Rows() const {
  std::vector<uint8_t*> rows(static_cast<size_t>(height_));
  for (int y = 0; y < height_; ++y) rows[size_t(y)] = data_.get() + size_t(y) * stride_;
  return rows;
}
