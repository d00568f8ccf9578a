// Fuzzes the gradient readers: any byte string must either read or fail with
// the format's message; never crash, hang or allocate beyond what the input
// holds. What reads must render, and must write bytes that read back to the
// same bytes. The first byte picks the gradient index of a collection.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "gradients/gradient.h"
#include "gradients/gradient_files.h"
#include "gradients/gradient_library.h"

namespace {

bool KnownMessage(const ETarnimGradientError& e) {
  const std::string m = e.what();
  return m == kGradientFileInvalid || m.rfind("The gradient list does not contain a gradient with index ", 0) == 0;
}

void CheckGradient(TTarnimColorGradient& g) {
  TTarnimColorArray colors(256);
  TTarnimColor64Array wide(97);
  TTarnimOpacityArray opacity(300);
  g.Color().GetColors(colors, tgoSymmetrical, true, 2);
  g.Color().GetColors64(wide, tgoReverse);
  g.Opacity().GetOpacities(opacity, 0, 65536);
  std::vector<uint8_t> first, second;
  g.SaveToStream(first);
  TTarnimColorGradient again;
  again.LoadFromBytes(first);
  again.SaveToStream(second);
  if (first != second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int index = int(data[0] % 8) - 1;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  TTarnimColorGradient g({RGB(1, 2, 3), RGB(4, 5, 6)});
  try {
    g.LoadFromBytes(bytes, index);
    CheckGradient(g);
  } catch (const ETarnimGradientError& e) {
    if (!KnownMessage(e)) std::abort();
  }
  TTarnimColorGradientCollection c;
  try {
    TMemoryInput in(bytes);
    c.LoadFromStream(in, "name");
    for (int i = 0; i < c.Count() && i < 4; ++i) CheckGradient(c.Items(i)->Gradient());
    std::vector<uint8_t> first, second;
    c.SaveToStream(first);
    TTarnimColorGradientCollection again;
    TMemoryInput back(first);
    again.LoadFromStream(back);
    again.SaveToStream(second);
    if (first != second) std::abort();
  } catch (const ETarnimGradientError& e) {
    if (!KnownMessage(e)) std::abort();
  }
  try {
    TMemoryInput in(bytes);
    LoadKeyData(g.Opacity().Keys(), in);
  } catch (const ETarnimGradientError& e) {
    if (!KnownMessage(e)) std::abort();
  }
  return 0;
}
