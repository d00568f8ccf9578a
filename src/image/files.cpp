/*
 * Loads pictures from files or memory, and saves them as BMP, JPEG or PNG. The file loaders go
 * through ReadSafely to Read, which settles the format and hands over to ReadBmp or, across a
 * TByteSource, to ReadFrom; memory blocks take the parallel path through ReadMemory. RunSafely
 * wraps both paths, turns exceptions into messages and keeps a failed read from changing the
 * caller's picture. A null target on the way down means that only the header is wanted. Saving
 * converts to 24 bits first, then lets Encode write inside WriteFileAtomically.
 */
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

// The sides are tested before the casts to int and the product, so neither sees a value beyond
// kMaxSide. The byte limit is measured at 24 bits, the depth that PrepareTarget makes, whatever
// depth the file has.
bool SizeAcceptable(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  return int64_t(TDIB::RowBytesFor(int(width), 24)) * height <= TDIB::kMaxPixelBytes;
}

// error is written only on failure, and a picture without pixels gets its own message instead of
// "too large".
bool CheckSize(int64_t width, int64_t height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "The picture has no pixels";
    return false;
  }
  if (!SizeAcceptable(width, height)) {
    error = "The picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  return true;
}

// The size check comes before any change, so a refused size leaves target as it was. Without clear
// this function does not set the pixels, and the caller has to write them all itself.
bool PrepareTarget(int64_t width, int64_t height, TDIB& target, std::string& error, bool clear) {
  if (!CheckSize(width, height, error)) return false;
  target.Assign(nullptr);  // standard pixel format and colour table
  target.SetSize(int(width), int(height), 24);
  if (clear) std::memset(target.PBits(), 0, size_t(target.Size()));
  return true;
}

// A 24-bit or empty source is returned as it is. Depths up to 8 go through the colour table; 16
// and 32 bits go through the masks of the source's pixel format.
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
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 reads the low nibble of
        // byte 1; at 1 bit, x = 10 reads byte 1 shifted right by 5.
        const uint32_t index = bits == 8   ? in[x]
                               : bits == 4 ? (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15
                                           : (in[x >> 3] >> (7 - (x & 7))) & 1;
        const TRGBQuad& q = table[index];
        r = q.Red, g = q.Green, b = q.Blue;
      } else if (bits == 16) {
        source.PixelFormat.Unpack(uint32_t(in[2 * x]) | uint32_t(in[2 * x + 1]) << 8, r, g, b);
      } else {
        const uint8_t* p = in + 4 * x;
        // The fourth byte is left out, so whatever it holds cannot reach the colours.
        source.PixelFormat.Unpack(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16, r, g, b);
      }
      // Pixels are stored blue first, the byte order of 24-bit DIB rows.
      o[0] = uint8_t(b), o[1] = uint8_t(g), o[2] = uint8_t(r);
    }
  }
  return out;
}

// Keeps a pointer to the file, which must outlive the source. Only this constructor sets up the 64
// KiB buffer.
TByteSource::TByteSource(TInputFile& file) : file_(&file), size_(file.Size()), buffer_(64 << 10) {}

// The block is not copied and must stay valid while the source is used. A null pointer counts as
// an empty block, whatever size says.
TByteSource::TByteSource(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

// Reads at a given offset without using or moving pos_. The offset is tested first so that size_ -
// offset cannot wrap; with 100 bytes, asking for 20 at offset 90 gives 10.
size_t TByteSource::ReadAt(uint64_t offset, void* dst, size_t n) {
  if (offset >= size_ || n == 0) return 0;
  n = size_t(std::min<uint64_t>(n, size_ - offset));
  if (!file_) {
    std::memcpy(dst, data_ + offset, n);
    return n;
  }
  return file_->ReadAt(offset, dst, n);
}

// Continues from pos_ and may return fewer than n bytes, at the end or when a read yields nothing;
// callers must check the count.
size_t TByteSource::Read(void* dst, size_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  size_t done = 0;
  while (done < n && pos_ < size_) {
    if (!file_ || n - done >= buffer_.size()) {
      // Memory, or more than a buffer: no copy through the buffer.
      const size_t got = ReadAt(pos_, out + done, n - done);
      if (got == 0) break;
      done += got, pos_ += got;
      continue;
    }
    // Refills whenever pos_ lies outside the buffered window, on either side. With 65536 bytes
    // buffered from 0, a read of 10 at 65530 copies 6, refills at 65536 and copies the other 4.
    if (pos_ < bufferStart_ || pos_ >= bufferStart_ + bufferLength_) {
      bufferStart_ = pos_;
      bufferLength_ = ReadAt(pos_, buffer_.data(), buffer_.size());
      // The empty window left here contains no position, so the next call tries the file again.
      if (bufferLength_ == 0) break;
    }
    const size_t at = size_t(pos_ - bufferStart_);
    const size_t step = std::min(n - done, bufferLength_ - at);
    std::memcpy(out + done, buffer_.data() + at, step);
    done += step, pos_ += step;
  }
  return done;
}

}  // namespace codec

namespace {

// The result keeps its dot: "/a/PIC.JPG" gives ".jpg". In "/a.b/PIC" the dot belongs to the
// folder, so the result is empty.
std::string LowerExtension(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  const size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = fileName.substr(dot);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Each comparison checks n first, so short or empty input is never read past its end and simply
// matches nothing.
TImageFormat FormatFromBytes(const uint8_t* p, size_t n) {
  auto starts = [&](const char* magic, size_t len) { return n >= len && std::memcmp(p, magic, len) == 0; };
  if (starts("BM", 2)) return TImageFormat::Bmp;
  if (starts("\xFF\xD8\xFF", 3)) return TImageFormat::Jpeg;
  if (starts("\x89PNG\r\n\x1A\n", 8)) return TImageFormat::Png;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return TImageFormat::Gif;
  // These signatures contain a zero byte, which is why lengths are passed explicitly. II and MM
  // give the byte order; '*' (42) marks classic TIFF and '+' (43) BigTIFF.
  if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
    return TImageFormat::Tiff;
  if (starts("8BPS", 4)) return TImageFormat::Psd;
  return TImageFormat::Unknown;
}

const char* const kUnknownFormat = "Unknown picture format";

// A BMP file through TDIB's stream reader, which reads just the rows the
// header declares.
bool ReadBmp(TInputFile& file, codec::THeader& header, TDIB* target, std::string& error) {
  // The header is read alone first, so an oversized picture is refused before its pixels are
  // allocated. Exceptions other than EInvalidGraphic pass on to RunSafely.
  try {
    int width = 0, height = 0;
    TDIB::ReadFileHeaderSize(file.Stream(), width, height);
    header = {width, height};
    if (!codec::CheckSize(width, height, error)) return false;
    if (!target) return true;
    // LoadFromStream expects the file header, which the first pass has already consumed, so the
    // stream goes back to the start.
    file.Stream().seekg(0);
    TDIB dib;
    dib.LoadFromStream(file.Stream());
    if (dib.Empty()) throw EInvalidGraphic("DIB is invalid");
    *target = codec::To24Bits(dib);
    return true;
  } catch (const EInvalidGraphic& e) {
    // A short read also surfaces as "DIB is invalid"; an error recorded by the file itself
    // explains more and takes precedence.
    error = file.ReadError().empty() ? e.what() : file.ReadError();
  }
  return false;
}

// The reader of every format but BMP, over a source of bytes; a JPEG at a
// reduced scale for a preview of at least previewSide pixels.
bool ReadFrom(codec::TByteSource& in, TImageFormat format, codec::THeader& header, TDIB* target,
              std::string& error, int previewSide = 0) {
  switch (format) {
    case TImageFormat::Jpeg:
      return codec::ReadJpegScaled(in, previewSide, header, target, error);
    case TImageFormat::Png:
      return codec::ReadPng(in, header, target, error);
    case TImageFormat::Gif:
      return codec::ReadGif(in, header, target, error);
    case TImageFormat::Tiff:
      return codec::ReadTiff(in, header, target, error);
    case TImageFormat::Psd:
      return codec::ReadPsd(in, header, target, error);
    // ReadMemory relies on this branch to report a block whose signature matched nothing.
    default:
      error = kUnknownFormat;
      return false;
  }
}

// Opens the file, picks the reader (by content when asked and it is clear)
// and reads the header, and the picture when target is given.
bool Read(const std::string& fileName, TImageFormat format, bool sniff, codec::THeader& header, TDIB* target,
          TImageFormat* used, std::string& error, int previewSide) {
  // This test comes before sniffing, so a name with an unknown extension is refused without
  // opening the file, even if its content would be recognised.
  if (format == TImageFormat::Unknown || format == TImageFormat::Pcd) {
    error = kUnknownFormat;
    return false;
  }
  TInputFile file;
  if (!file.Open(fileName, error)) return false;
  if (sniff) {
    uint8_t head[16];
    const TImageFormat content = FormatFromBytes(head, file.ReadAt(0, head, sizeof head));
    // Clear content overrules the extension: JPEG bytes in "a.png" are read as JPEG. Unrecognised
    // content keeps the given format, and that format's reader then decides.
    if (content != TImageFormat::Unknown) format = content;
  }
  // Set before decoding, so the caller learns the format even when the read fails afterwards.
  if (used) *used = format;
  if (format == TImageFormat::Bmp) return ReadBmp(file, header, target, error);
  codec::TByteSource in(file);
  return ReadFrom(in, format, header, target, error, previewSide);
}

// A whole file held in memory; BMP through TDIB's reader of a block.
bool ReadMemory(const uint8_t* data, size_t size, codec::THeader& header, TDIB* target, std::string& error) {
  const TImageFormat format = FormatFromBytes(data, size);
  if (format != TImageFormat::Bmp) {
    codec::TByteSource in(data, size);
    return ReadFrom(in, format, header, target, error);
  }
  TDIB dib;
  // A malformed block throws from here; this function does not catch it and depends on being run
  // inside RunSafely.
  dib.LoadFromBytes(data, size);
  if (dib.Empty()) {
    error = "DIB is invalid";
    return false;
  }
  header = {dib.Width(), dib.Height()};
  if (!codec::CheckSize(dib.Width(), dib.Height(), error)) return false;
  if (target) *target = codec::To24Bits(dib);
  return true;
}

// Runs read(picture, message) and keeps its picture only on success; an
// exception becomes a failure with its reason.
template <typename Reader>
bool RunSafely(TDIB* target, std::string* error, const Reader& read) {
  std::string message;
  bool ok = false;
  try {
    TDIB picture;
    // The reader works on a local picture, or gets null when the caller wants no pixels.
    ok = read(target ? &picture : nullptr, message);
    if (ok && target) *target = picture;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "unknown error";
  }
  // A reader may fail without giving a reason, so the caller still gets a general message.
  if (!ok && error) *error = message.empty() ? "The picture could not be read" : message;
  return ok;
}

// Only the picture is held back on failure; header and used are passed straight through and may
// already be set when this returns false.
bool ReadSafely(const std::string& fileName, TImageFormat format, bool sniff, codec::THeader& header,
                TDIB* target, TImageFormat* used, std::string* error, int previewSide = 0) {
  return RunSafely(target, error, [&](TDIB* picture, std::string& message) {
    return Read(fileName, format, sniff, header, picture, used, message, previewSide);
  });
}

// An ostream buffer writing straight to a stdio file, so the BMP writer
// streams into the temporary file without an extra copy.
class TFileBuf : public std::streambuf {
 public:
  // Borrows the file: nothing here closes or flushes it.
  explicit TFileBuf(FILE* f) : file_(f) {}

 protected:
  // No put area is ever set, so single characters arrive here one by one. An eof argument carries
  // no character to write and must be answered with something other than eof, which would signal
  // failure.
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
  }
  // A count below n makes the ostream set its badbit, which is how Encode notices a failed write.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return std::streamsize(std::fwrite(s, 1, size_t(n), file_));
  }

 private:
  FILE* file_;
};

enum class TSaveFormat { Bmp, Jpeg, Png };

// Any other extension falls to BMP, which agrees with SaveFileName: it leaves only JPEG, PNG and
// BMP names.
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
      // The stream state gathers every failed write of SaveToStream. A good state means that stdio
      // accepted the bytes; they may still sit in the buffer of f.
      if (!out) error = "The BMP data could not be written";
      return bool(out);
    }
  }
  return false;
}

}  // namespace

// Judges by the name alone and never yields Pcd, so a ".pcd" name counts as Unknown.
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

// A file that cannot be opened and one with an unrecognised signature both give Unknown; the
// reason for a failed open is dropped.
TImageFormat FormatFromContent(const std::string& fileName) {
  TInputFile file;
  std::string error;
  uint8_t head[16];
  return file.Open(fileName, error) ? FormatFromBytes(head, file.ReadAt(0, head, sizeof head))
                                    : TImageFormat::Unknown;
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
  codec::THeader header;
  // The extension is only the first guess; passing true lets the file's content correct it.
  return ReadSafely(fileName, FormatFromExtension(fileName), true, header, &target, format, error);
}

bool LoadPictureAs(const std::string& fileName, TImageFormat format, TDIB& target, std::string* error) {
  codec::THeader header;
  // Passing false turns sniffing off, so the file goes to the reader of the given format whatever
  // its content is.
  return ReadSafely(fileName, format, false, header, &target, nullptr, error);
}

bool ReadPictureInfo(const std::string& fileName, TPictureInfo& info, std::string* error) {
  codec::THeader header;
  TImageFormat format = TImageFormat::Unknown;
  // The null target stops after the header, and info changes only on success.
  if (!ReadSafely(fileName, FormatFromExtension(fileName), true, header, nullptr, &format, error)) return false;
  info = {int(header.Width), int(header.Height), format};
  return true;
}

bool LoadPictureFromMemory(const uint8_t* data, size_t size, TDIB& target, std::string* error) {
  codec::THeader header;
  return RunSafely(&target, error, [&](TDIB* picture, std::string& message) {
    return ReadMemory(data, size, header, picture, message);
  });
}

// Each output byte is a colour table index as well as the grey level. No table is set here, so the
// result relies on the one a new 8-bit TDIB starts with. A pixel of 10, 20 and 32 sums to 62 and
// gives 63 / 3 = 21.
TDIB GreyPicture(const TDIB& source) {
  if (source.Empty()) return {};
  const TDIB picture = codec::To24Bits(source);
  TDIB grey(picture.Width(), picture.Height(), 8);
  const int width = picture.Width();
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* in = picture.ConstScanLine(y);
    uint8_t* out = grey.ScanLine(y);
    // The grey entry (i, i, i) nearest to (r, g, b) is the rounded mean;
    // a mean never ends in one half, so there are no ties.
    for (int x = 0; x < width; ++x, in += 3) out[x] = uint8_t((in[0] + in[1] + in[2] + 1) / 3);
  }
  return grey;
}

bool LoadPreviewPicture(const std::string& fileName, int minSide, TDIB& target, TPictureInfo& info,
                        std::string* error) {
  codec::THeader header;
  TImageFormat format = TImageFormat::Unknown;
  // minSide affects only JPEG; other formats are read in full.
  if (!ReadSafely(fileName, FormatFromExtension(fileName), true, header, &target, &format, error, minSide))
    return false;
  // The size comes from the header, not from target, since a JPEG may have been decoded at a
  // reduced scale.
  info = {int(header.Width), int(header.Height), format};
  return true;
}

bool LoadGreyPicture(const std::string& fileName, TDIB& target) {
  TDIB picture;
  if (!LoadPicture(fileName, picture)) return false;
  // The conversion allocates outside RunSafely, so its exceptions must be caught here to keep the
  // plain true or false result.
  try {
    target = GreyPicture(picture);
    return true;
  } catch (...) {
    return false;
  }
}

// The extension is added, not replaced: "pic.gif" becomes "pic.gif.bmp", and ".dib" names get
// ".bmp" too. A format added here also needs a case in SaveFormatOf, or it would be written as
// BMP.
std::string SaveFileName(const std::string& fileName) {
  const std::string ext = LowerExtension(fileName);
  if (ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".bmp") return fileName;
  return fileName + ".bmp";
}

bool SavePicture(const std::string& fileName, const TDIB& picture, int quality, std::string* writtenName,
                 std::string* error) {
  const std::string name = SaveFileName(fileName);
  // Set before anything is written, so the caller has the final name for its messages even when
  // saving fails.
  if (writtenName) *writtenName = name;
  std::string message;
  bool ok = false;
  if (picture.Empty()) {
    message = "The picture is empty";
  } else {
    try {
      // Converting before WriteFileAtomically is called means that a failure here happens before
      // any file is touched.
      const TDIB picture24 = codec::To24Bits(picture);
      const TSaveFormat format = SaveFormatOf(name);
      // The quality is limited to 1..100, so 0 is passed on as 1 and 150 as 100; only the JPEG
      // writer uses it.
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
