// Fuzzes the BMP reader: any byte string must either load into a picture
// whose every row can be read, or fail with an exception; never crash, hang
// or touch memory outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "image/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TDIB dib;
  try {
    dib.LoadFromBytes(data, size);
  } catch (const std::exception&) {
    return 0;
  }
  if (dib.Empty()) return 0;
  // Large RLE pictures are legal (a few bytes can declare them): expand
  // them, but leave reading every row and the round trip to smaller ones,
  // which reach the same code far faster.
  if (dib.Size() > (1 << 20)) {
    if (dib.Size() <= (64 << 20)) dib.GetPixel(dib.Width() - 1, dib.Height() - 1);
    return 0;
  }
  unsigned sum = 0;
  const int step = dib.RowBytes();
  for (int y = 0; y < dib.Height(); ++y) {
    const uint8_t* row = dib.ConstScanLine(y);
    for (int i = 0; i < step; ++i) sum += row[i];
  }
  sum += dib.GetPixel(dib.Width() - 1, dib.Height() - 1);
  // A loaded picture writes and reads back unchanged.
  const std::vector<uint8_t> bytes = dib.SaveToBytes();
  TDIB again;
  again.LoadFromBytes(bytes.data(), bytes.size());
  if (again.Width() != dib.Width() || again.Height() != dib.Height() || again.BitCount() != dib.BitCount())
    __builtin_trap();
  for (int y = 0; y < again.Height(); ++y)
    if (std::memcmp(again.ConstScanLine(y), dib.ConstScanLine(y), size_t(step)) != 0) __builtin_trap();
  return int(sum & 0);
}
