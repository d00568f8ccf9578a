/*
 * Allocates a block aligned to 2 MB and gives it to data_, which releases it with std::free.
 */
#include "tools/filters/scratch.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
constexpr size_t kLargePage = size_t(2) << 20;
}

void TLargeBuffer::TFree::operator()(uint8_t* p) const { std::free(p); }

TLargeBuffer::TLargeBuffer(size_t bytes) {
  // Rounded up to a multiple of the alignment for aligned_alloc; 0 bytes still takes 2 MB.
  const size_t rounded = (std::max<size_t>(bytes, 1) + kLargePage - 1) / kLargePage * kLargePage;
  auto* p = static_cast<uint8_t*>(std::aligned_alloc(kLargePage, rounded));
  if (!p) throw std::bad_alloc();
  data_.reset(p);
  madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without large pages nothing changes
}
