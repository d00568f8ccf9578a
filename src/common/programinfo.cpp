#include "common/programinfo.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/paths.h"
#include "common/version.h"

void PrintVersion(const char* program) {
  std::printf("%s %s\n", program, kTesslyVersion);
  // Where the data was found tells an installation, an unpacked copy and the
  // build tree apart.
  const std::string data = DataFolder();
  std::printf("data: %s\n", data.empty() ? "(not found)" : data.c_str());
}

int AnswerInfoSwitches(int argc, const char* const* argv, const char* program, const char* help) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--") == 0) break;
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(help, stdout);
      return 0;
    }
    if (std::strcmp(a, "--version") == 0) {
      PrintVersion(program);
      return 0;
    }
  }
  return -1;
}
