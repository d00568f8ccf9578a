// Fuzzes the settings reader: any byte string must either read into the tree
// or fail with one of the store's own errors; never crash or hang. A text that
// reads without error must write a file that reads back to the same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/core/settings.h"
#include "shell/core/settingsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TApplicationSettings first;
  first.Execution.ElapsedDays = [] { return 0.0; };
  try {
    ReadSettingsText(first, text);
  } catch (const ETarnimSettingsError& e) {
    if (e.Line() < 1) std::abort();
    return 0;
  }
  const std::string written = WriteSettingsText(first);
  TApplicationSettings second;
  second.Execution.ElapsedDays = [] { return 0.0; };
  try {
    ReadSettingsText(second, written);
  } catch (const ETarnimSettingsError&) {
    std::abort();  // our own file must always read
  }
  second.Execution.Count = first.Execution.Count;  // reading counts one more run
  if (WriteSettingsText(second) != written) std::abort();
  return 0;
}
