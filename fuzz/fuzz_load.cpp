// Fuzzes LoadPicture and ReadPictureInfo through real files, as the
// programs meet them: the first byte picks the file name's extension (every
// extension the readers are chosen by), the rest is the file. A load either
// fails with a reason or gives a 24-bit picture whose format and size the
// header-only reader agrees with. Seeds: fuzz/load_seeds.sh.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/files.h"

namespace {

const char* const kExtensions[] = {".bmp", ".dib", ".jpg",  ".jpeg", ".gif",
                                   ".png", ".tif", ".tiff", ".psd",  ".pdd"};

// A private folder on a memory file system where there is one.
const std::string& Folder() {
  static const std::string folder = [] {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string name = std::string(base) + "/tessly-fuzz-load-XXXXXX";
    if (!::mkdtemp(name.data())) std::abort();
    return name;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string name = Folder() + "/input" + kExtensions[data[0] % std::size(kExtensions)];
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::write(fd, data + 1, size - 1) != ssize_t(size - 1)) std::abort();
  ::close(fd);

  TPictureInfo info;
  std::string error;
  const bool known = ReadPictureInfo(name, info, &error);
  TDIB picture;
  TImageFormat format = TImageFormat::Unknown;
  error.clear();
  if (LoadPicture(name, picture, &format, &error)) {
    if (picture.BitCount() != 24 || !known || info.Format != format || info.Width != picture.Width() ||
        info.Height != picture.Height())
      __builtin_trap();
    volatile uint32_t sum = 0;
    sum += picture.ConstScanLine(0)[0] + picture.ConstScanLine(picture.Height() - 1)[picture.RowBytes() - 1];
  } else if (error.empty()) {
    __builtin_trap();
  }
  ::unlink(name.c_str());
  return 0;
}
