#pragma once
// Internal interface between the file front end (files.cpp) and the format
// readers and writers. Readers pull their bytes from a TByteSource (the file
// read piece by piece, or a block in memory), so memory follows the picture a
// file declares, not the file's size. They check every size they are told
// before allocating and never throw or abort: they return false with a short
// reason.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/file_access.h"
#include "image/dib.h"

namespace codec {

// Largest picture accepted from any file: each side at most 65535 pixels and
// the 24-bit pixel block at most TDIB::kMaxPixelBytes (1 GiB).
constexpr int kMaxSide = 65535;
bool SizeAcceptable(int64_t width, int64_t height);
// SizeAcceptable with the reason: "The picture has no pixels", "The picture
// is too large (W x H)".
bool CheckSize(int64_t width, int64_t height, std::string& error);
// Sets target to width x height at 24 bits; false when refused. The pixels
// are cleared to black only when asked: readers that write every row leave
// them, so a lying header costs no more than the rows actually decoded.
bool PrepareTarget(int64_t width, int64_t height, TDIB& target, std::string& error, bool clear = false);

// Bytes of one file or memory block, read sequentially (buffered) or by
// offset.
class TByteSource {
 public:
  explicit TByteSource(TInputFile& file);
  TByteSource(const uint8_t* data, size_t size);
  uint64_t Size() const { return size_; }
  uint64_t Pos() const { return pos_; }
  uint64_t Remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
  void Seek(uint64_t pos) { pos_ = pos; }
  // Reads up to n bytes from Pos and moves on; fewer at the end.
  size_t Read(void* dst, size_t n);
  // Reads up to n bytes from offset; Pos stays.
  size_t ReadAt(uint64_t offset, void* dst, size_t n);
  // The reason when the file could not be read ("" for a plain end).
  std::string ReadError() const { return file_ ? file_->ReadError() : std::string(); }

 private:
  TInputFile* file_ = nullptr;
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0, pos_ = 0;
  std::vector<uint8_t> buffer_;
  uint64_t bufferStart_ = 0;
  size_t bufferLength_ = 0;
};

// The size of the picture a reader makes, as its header declares it.
struct THeader {
  int64_t Width = 0, Height = 0;
};

// Each reader fills header from the file's header and checks it (CheckSize
// and the format's own checks); with a target it then reads the picture,
// without one it stops there.
bool ReadJpeg(TByteSource& in, THeader& header, TDIB* target, std::string& error);
// For previews: a JPEG decoded at 1/2, 1/4 or 1/8 of its size, as small as
// keeps the longer side at least minSide pixels (0: whole); header gets
// the full size.
bool ReadJpegScaled(TByteSource& in, int minSide, THeader& header, TDIB* target, std::string& error);
bool ReadPng(TByteSource& in, THeader& header, TDIB* target, std::string& error);
bool ReadGif(TByteSource& in, THeader& header, TDIB* target, std::string& error);
bool ReadTiff(TByteSource& in, THeader& header, TDIB* target, std::string& error);
bool ReadPsd(TByteSource& in, THeader& header, TDIB* target, std::string& error);

// Writers encode a 24-bit picture into an open file; the caller flushes it.
bool WriteJpeg(const TDIB& picture, int quality, FILE* file, std::string& error);
bool WritePng(const TDIB& picture, FILE* file, std::string& error);

// Any TDIB (1..32 bits) as a new 24-bit picture; 32-bit alpha is dropped.
TDIB To24Bits(const TDIB& source);

}  // namespace codec
