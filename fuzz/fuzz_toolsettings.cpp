// Tool-settings files: the header reader and the data hand-over on any bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "shell/core/toolsettings.h"

namespace {
// The smallest object that can take the data: ReadData drains the stream in 64-byte pieces until a
// read comes up short.
struct TProbe : TToolSettingsObject {
  std::string Name() const override { return "probe"; }
  void WriteData(std::ostream&) const override {}
  void ReadData(std::istream& s) override {
    char buf[64];
    while (s.read(buf, sizeof buf)) {
    }
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream s(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const TToolSettingsHeader h = ReadToolSettingsHeader(s);
    // A header accepted without an exception must already be within these limits.
    if (h.Number < 0 || h.Number >= kToolSettingsObjects || h.Name.size() > 31) __builtin_trap();
    TProbe probe;
    // Reading goes on from where the header reader left the stream.
    probe.ReadData(s);
  } catch (const EToolSettingsError&) {
  }
  return 0;
}
