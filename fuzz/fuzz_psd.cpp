// Photoshop reader: any input must either load or fail cleanly, and a loaded
// picture is 24-bit with the sides the reader accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/psd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TDIB picture;
  std::string error;
  if (ReadPsd(data, size, picture, error)) {
    if (picture.BitCount() != 24 || picture.Width() <= 0 || picture.Height() <= 0) std::abort();
    // Touch every row so a wrong size would show.
    volatile uint32_t sum = 0;
    for (int y = 0; y < picture.Height(); ++y) sum += picture.ConstScanLine(y)[picture.RowBytes() - 1];
  }
  return 0;
}
