#include "image/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <streambuf>
#include <vector>

#include "common/file_access.h"
#include "image/codec.h"
#include "image/psd.h"

namespace codec {

bool SizeAcceptable(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  return int64_t(TDIB::RowBytesFor(int(width), 24)) * height <= TDIB::kMaxPixelBytes;
}

bool PrepareTarget(int64_t width, int64_t height, TDIB& target, std::string& error, bool clear) {
  if (width <= 0 || height <= 0) {
    error = "The picture has no pixels";
    return false;
  }
  if (!SizeAcceptable(width, height)) {
    error = "The picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  target.Assign(nullptr);  // standard pixel format and colour table
  target.SetSize(int(width), int(height), 24);
  if (clear) std::memset(target.PBits(), 0, size_t(target.Size()));
  return true;
}

TDIB To24Bits(const TDIB& source) {
  if (source.BitCount() == 24 || source.Empty()) return source;
  TDIB out(source.Width(), source.Height(), 24);
  const int bits = source.BitCount(), width = source.Width();
  const TColorTable& table = source.ColorTable;
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* in = source.ConstScanLine(y);
    uint8_t* o = out.ScanLine(y);
    for (int x = 0; x < width; ++x, o += 3) {
      int r, g, b;
      if (bits <= 8) {
        const uint32_t index = bits == 8   ? in[x]
                               : bits == 4 ? (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15
                                           : (in[x >> 3] >> (7 - (x & 7))) & 1;
        const TRGBQuad& q = table[index];
        r = q.Red, g = q.Green, b = q.Blue;
      } else if (bits == 16) {
        source.PixelFormat.Unpack(uint32_t(in[2 * x]) | uint32_t(in[2 * x + 1]) << 8, r, g, b);
      } else {
        const uint8_t* p = in + 4 * x;
        source.PixelFormat.Unpack(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16, r, g, b);
      }
      o[0] = uint8_t(b), o[1] = uint8_t(g), o[2] = uint8_t(r);
    }
  }
  return out;
}

}  // namespace codec

namespace {

std::string LowerExtension(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  const size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = fileName.substr(dot);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

TImageFormat FormatFromBytes(const uint8_t* p, size_t n) {
  auto starts = [&](const char* magic, size_t len) { return n >= len && std::memcmp(p, magic, len) == 0; };
  if (starts("BM", 2)) return TImageFormat::Bmp;
  if (starts("\xFF\xD8\xFF", 3)) return TImageFormat::Jpeg;
  if (starts("\x89PNG\r\n\x1A\n", 8)) return TImageFormat::Png;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return TImageFormat::Gif;
  if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
    return TImageFormat::Tiff;
  if (starts("8BPS", 4)) return TImageFormat::Psd;
  return TImageFormat::Unknown;
}

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

bool ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& data, std::string& error) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = ErrnoText(fileName);
    return false;
  }
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // A compressed file never needs to be larger than the largest picture.
  if (ok && st.st_size > 2 * TDIB::kMaxPixelBytes) {
    error = fileName + ": the file is too large";
    ::close(fd);
    return false;
  }
  if (ok) {
    data.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
    data.resize(done);
  } else {
    error = fileName + ": not a regular file";
  }
  ::close(fd);
  return ok;
}

bool ReadBmpFile(const std::string& fileName, TDIB& target, std::string& error) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    error = ErrnoText(fileName);
    return false;
  }
  TDIB dib;
  dib.LoadFromStream(in);
  if (dib.Empty()) {
    error = "DIB is invalid";
    return false;
  }
  if (!codec::SizeAcceptable(dib.Width(), dib.Height())) {
    error = "The picture is too large";
    return false;
  }
  target = codec::To24Bits(dib);
  return true;
}

bool Decode(const std::string& fileName, TImageFormat format, bool sniff, TDIB& target, TImageFormat* used,
            std::string& error) {
  if (format == TImageFormat::Unknown || format == TImageFormat::Pcd) {
    error = fileName + ": unknown picture format";
    return false;
  }
  std::vector<uint8_t> data;
  if (format != TImageFormat::Bmp || sniff) {
    if (!ReadWholeFile(fileName, data, error)) return false;
    if (sniff) {
      const TImageFormat content = FormatFromBytes(data.data(), data.size());
      if (content != TImageFormat::Unknown) format = content;
    }
  }
  if (used) *used = format;
  TDIB picture;
  const codec::TBytes bytes{data.data(), data.size()};
  bool ok = false;
  switch (format) {
    case TImageFormat::Bmp:
      if (!data.empty()) {
        picture.LoadFromBytes(data.data(), data.size());
        ok = !picture.Empty() && codec::SizeAcceptable(picture.Width(), picture.Height());
        if (!ok) error = "DIB is invalid";
        if (ok) picture = codec::To24Bits(picture);
      } else {
        ok = ReadBmpFile(fileName, picture, error);
      }
      break;
    case TImageFormat::Jpeg:
      ok = codec::ReadJpeg(bytes, picture, error);
      break;
    case TImageFormat::Png:
      ok = codec::ReadPng(bytes, picture, error);
      break;
    case TImageFormat::Gif:
      ok = codec::ReadGif(bytes, picture, error);
      break;
    case TImageFormat::Tiff:
      ok = codec::ReadTiff(bytes, picture, error);
      break;
    case TImageFormat::Psd:
      ok = ReadPsd(data.data(), data.size(), picture, error);
      break;
    default:
      break;
  }
  if (ok) target = picture;
  return ok;
}

bool DecodeSafely(const std::string& fileName, TImageFormat format, bool sniff, TDIB& target,
                  TImageFormat* used, std::string* error) {
  std::string message;
  bool ok = false;
  try {
    ok = Decode(fileName, format, sniff, target, used, message);
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "unknown error";
  }
  if (!ok && error) *error = message.empty() ? "The picture could not be read" : message;
  return ok;
}

// An ostream buffer writing straight to a stdio file, so the BMP writer
// streams into the temporary file without an extra copy.
class TFileBuf : public std::streambuf {
 public:
  explicit TFileBuf(FILE* f) : file_(f) {}

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return std::streamsize(std::fwrite(s, 1, size_t(n), file_));
  }

 private:
  FILE* file_;
};

enum class TSaveFormat { Bmp, Jpeg, Png };

TSaveFormat SaveFormatOf(const std::string& fileName) {
  const std::string ext = LowerExtension(fileName);
  if (ext == ".jpg" || ext == ".jpeg") return TSaveFormat::Jpeg;
  if (ext == ".png") return TSaveFormat::Png;
  return TSaveFormat::Bmp;
}

bool Encode(TSaveFormat format, const TDIB& picture, int quality, FILE* f, std::string& error) {
  switch (format) {
    case TSaveFormat::Jpeg:
      return codec::WriteJpeg(picture, quality, f, error);
    case TSaveFormat::Png:
      return codec::WritePng(picture, f, error);
    case TSaveFormat::Bmp: {
      TFileBuf buf(f);
      std::ostream out(&buf);
      picture.SaveToStream(out);
      if (!out) error = "The BMP data could not be written";
      return bool(out);
    }
  }
  return false;
}

}  // namespace

TImageFormat FormatFromExtension(const std::string& fileName) {
  const std::string ext = LowerExtension(fileName);
  if (ext == ".bmp" || ext == ".dib") return TImageFormat::Bmp;
  if (ext == ".jpg" || ext == ".jpeg") return TImageFormat::Jpeg;
  if (ext == ".png") return TImageFormat::Png;
  if (ext == ".gif") return TImageFormat::Gif;
  if (ext == ".tif" || ext == ".tiff") return TImageFormat::Tiff;
  if (ext == ".psd" || ext == ".pdd") return TImageFormat::Psd;
  return TImageFormat::Unknown;
}

TImageFormat FormatFromContent(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  uint8_t head[16] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  return FormatFromBytes(head, size_t(in.gcount()));
}

const char* FormatName(TImageFormat format) {
  switch (format) {
    case TImageFormat::Bmp:
      return "BMP";
    case TImageFormat::Jpeg:
      return "JPEG";
    case TImageFormat::Png:
      return "PNG";
    case TImageFormat::Gif:
      return "GIF";
    case TImageFormat::Tiff:
      return "TIFF";
    case TImageFormat::Psd:
      return "Photoshop";
    case TImageFormat::Pcd:
      return "Photo CD";
    default:
      return "unknown";
  }
}

bool LoadPicture(const std::string& fileName, TDIB& target) {
  return LoadPicture(fileName, target, nullptr, nullptr);
}

bool LoadPicture(const std::string& fileName, TDIB& target, TImageFormat* format, std::string* error) {
  const TImageFormat byName = FormatFromExtension(fileName);
  if (byName == TImageFormat::Unknown) {
    if (error) *error = fileName + ": unknown picture format";
    return false;
  }
  // A BMP by name is checked by content first only when the name may lie:
  // reading it straight from the file avoids a copy of the whole picture.
  const bool sniff = byName != TImageFormat::Bmp || FormatFromContent(fileName) != TImageFormat::Bmp;
  return DecodeSafely(fileName, byName, sniff, target, format, error);
}

bool LoadPictureAs(const std::string& fileName, TImageFormat format, TDIB& target, std::string* error) {
  return DecodeSafely(fileName, format, false, target, nullptr, error);
}

bool LoadGreyPicture(const std::string& fileName, TDIB& target) {
  TDIB picture;
  if (!LoadPicture(fileName, picture)) return false;
  try {
    TDIB grey;
    grey.SetSize(picture.Width(), picture.Height(), 8);
    const int width = picture.Width();
    for (int y = 0; y < picture.Height(); ++y) {
      const uint8_t* in = picture.ConstScanLine(y);
      uint8_t* out = grey.ScanLine(y);
      // The grey entry (i, i, i) nearest to (r, g, b) is the rounded mean;
      // a mean never ends in one half, so there are no ties.
      for (int x = 0; x < width; ++x, in += 3) out[x] = uint8_t((in[0] + in[1] + in[2] + 1) / 3);
    }
    target = grey;
    return true;
  } catch (...) {
    return false;
  }
}

std::string SaveFileName(const std::string& fileName) {
  const std::string ext = LowerExtension(fileName);
  if (ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".bmp") return fileName;
  return fileName + ".bmp";
}

bool SavePicture(const std::string& fileName, const TDIB& picture, int quality, std::string* writtenName,
                 std::string* error) {
  const std::string name = SaveFileName(fileName);
  if (writtenName) *writtenName = name;
  std::string message;
  bool ok = false;
  if (picture.Empty()) {
    message = "The picture is empty";
  } else {
    try {
      const TDIB picture24 = codec::To24Bits(picture);
      const TSaveFormat format = SaveFormatOf(name);
      ok = WriteFileAtomically(
          name, [&](FILE* f, std::string& why) { return Encode(format, picture24, std::clamp(quality, 1, 100), f, why); },
          message);
      if (!ok) message = name + ": " + message;
    } catch (const std::exception& e) {
      message = e.what();
    }
  }
  if (!ok && error) *error = message;
  return ok;
}
