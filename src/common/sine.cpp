#include "common/sine.h"

#include <cmath>

int16_t SinTable[4096];
int16_t CosTable[4096];

namespace {
struct FillTables {
  FillTables() {
    // The step is 6.28318 / 4096, slightly less than a full turn, and values
    // round to nearest with ties to even; both are part of the stored
    // animations' look, so they stay.
    for (int i = 0; i < 4096; ++i)
      SinTable[i] = int16_t(std::nearbyint(4096.0 * std::sin(i * 0.0015339794921875)));
    for (int i = 0; i < 4096; ++i) CosTable[i] = SinTable[(i + 1024) & 4095];
  }
} fillTables;
}  // namespace
