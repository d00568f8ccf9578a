#pragma once
// TDIB: the one raster image type. Device-independent-bitmap layout (rows
// padded to 4 bytes, stored bottom-up), shared between copies by reference
// counting and copied on the first write.
#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/types.h"

// Errors of the image buffer; the message texts are the user-visible ones.
struct EInvalidGraphic : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct EInvalidGraphicOperation : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct EOutOfResources : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One colour-table entry, in memory order blue, green, red, reserved.
struct TRGBQuad {
  uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
  bool operator==(const TRGBQuad&) const = default;
};
using TColorTable = std::array<TRGBQuad, 256>;

// The grey ramp: entry i = (i, i, i, 0).
const TColorTable& GreyColorTable();

// How red, green and blue sit in a 16- or 32-bit pixel.
struct TPixelFormat {
  uint32_t RedMask = 0xFF0000, GreenMask = 0xFF00, BlueMask = 0xFF;
  int RedBits = 8, GreenBits = 8, BlueBits = 8;
  int RedShift = 16, GreenShift = 8, BlueShift = 0;
  int RedRepeat = 0, GreenRepeat = 0, BlueRepeat = 0;

  // From channel bit counts, masks and shifts derived as in the BMP layout.
  static TPixelFormat FromBits(int r, int g, int b);
  // From three masks; each channel's bit count is its run of 1 bits.
  static TPixelFormat FromMasks(uint32_t r, uint32_t g, uint32_t b);
  static TPixelFormat RGB555() { return FromBits(5, 5, 5); }
  static TPixelFormat RGB565() { return FromBits(5, 6, 5); }
  static TPixelFormat RGB888() { return FromBits(8, 8, 8); }

  bool SameMasks(const TPixelFormat& o) const {
    return RedMask == o.RedMask && GreenMask == o.GreenMask && BlueMask == o.BlueMask;
  }
  uint32_t Pack(int r, int g, int b) const;
  void Unpack(uint32_t pixel, int& r, int& g, int& b) const;
};

// A pixel block: contents unspecified until written. Blocks of a few
// megabytes and more are aligned to the 2 MiB huge-page size and offered to
// the kernel as transparent huge pages, so a fresh 4096 x 4096 picture costs
// a few dozen page faults instead of twelve thousand.
struct TPixelBlockFree {
  void operator()(uint8_t* p) const;
};
using TPixelBlock = std::unique_ptr<uint8_t[], TPixelBlockFree>;
TPixelBlock NewPixelBlock(size_t bytes);

// Width, height, bit count 1/4/8/16/24/32, pixel block and format data.
// Shared by every TDIB that was assigned from one another.
struct TDIBSharedImage {
  int BitCount = 0, Width = 0, Height = 0, RowBytes = 0, Size = 0;
  TColorTable ColorTable{};
  TPixelFormat PixelFormat;
  int PaletteCount = 0;
  bool PaletteChanged = false;
  // The pixel block holds RLE8 (compression 1) or RLE4 (2) data as read
  // from a stream, expanded on first access.
  int Compression = 0;
  std::vector<uint8_t> Compressed;
  TPixelBlock Bits;  // RowBytes * Height bytes, bottom row first

  uint8_t* TopRow() const { return Height ? Bits.get() + size_t(Height - 1) * RowBytes : nullptr; }
};

class TDIB {
 public:
  TDIB();
  TDIB(int width, int height, int bitCount);
  TDIB(const TDIB& other);             // shares
  TDIB& operator=(const TDIB& other);  // shares
  TDIB(TDIB&& other) noexcept;
  TDIB& operator=(TDIB&& other) noexcept;
  ~TDIB();

  bool Empty() const { return img_->Size == 0; }
  int Width() const { return img_->Width; }
  int Height() const { return img_->Height; }
  int BitCount() const { return img_->BitCount; }
  int RowBytes() const { return img_->RowBytes; }
  int Size() const { return img_->Size; }
  // Row length in bytes, padded to 4; only meaningful for sizes SetSize accepts.
  static int RowBytesFor(int width, int bitCount) { return int(((int64_t(width) * bitCount + 31) / 32) * 4); }

  // Pixel contents are not preserved by the setters.
  void SetWidth(int w);
  void SetHeight(int h);
  void SetBitCount(int bitCount);  // converts the pixels of a sized image
  void SetSize(int width, int height, int bitCount);

  // Write access: makes the image unique first (even for reading), then the
  // address of row y counted from the top. Rows are RowBytes apart going down
  // in memory. Throws for y outside 0..Height-1.
  uint8_t* ScanLine(int y);
  // Read access without copying a shared picture; expands compressed data.
  const uint8_t* ConstScanLine(int y) const;
  // Address of the pixel block (the bottom row); makes the image unique.
  uint8_t* PBits();
  const uint8_t* ConstBits() const;

  // 24 bits: red | green << 8 | blue << 16; 32 bits: the raw little-endian
  // word; 16: the raw word; up to 8: the index. 0 outside the image.
  uint32_t GetPixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t value);

  // Keep-mask bits: 1 blue, 2 green, 4 red, 8 alpha. See the .cpp for the
  // per-depth rules (24 bits ignore the opacity, 8 bits write the red byte).
  void Fill(TColor color, int opacity = 256, int keepMask = 0);

  // Draws source with its top-left corner at (x, y). Rectangles limit the
  // drawn part of the source and of the destination; nullptr means whole.
  void DrawOpacity(const TDIB& source, int x, int y, int opacity, const TRect* sourceRect = nullptr,
                   const TRect* destRect = nullptr);
  // Blend modes 0..25 (0 = DrawOpacity), see blend.h.
  void DrawBlended(const TDIB& source, int x, int y, int mode, int opacity, const TRect* sourceRect = nullptr,
                   const TRect* destRect = nullptr);

  // Shares source's pixels; nullptr empties the image.
  void Assign(const TDIB* source);
  void Assign(const TDIB& source) { Assign(&source); }
  // Makes this image the only user of its pixels (expanding RLE data).
  void MakeUnique();
  bool IsShared() const { return img_.use_count() > 1; }
  bool SharesWith(const TDIB& o) const { return img_ == o.img_; }

  // Colour table: edit ColorTable, then UpdatePalette stores it.
  TColorTable ColorTable;
  void UpdatePalette();
  TPixelFormat PixelFormat;
  int PaletteCount() const { return img_->PaletteCount; }
  bool IsCompressed() const { return img_->Compression != 0; }

  // BMP file (14-byte header, then ReadData/WriteData). LoadFromStream of an
  // empty stream leaves the image as it was; ReadData of one empties it.
  // Malformed or short data throws EInvalidGraphic("DIB is invalid") and
  // leaves the image as it was. Headers of 12, 40, 108 and 124 bytes are
  // read; bit fields other than 5-5-5, 5-6-5 and 8-8-8 are decoded into
  // 8-8-8 (16 bits become 24). RLE8/RLE4 data stays compressed until the
  // first pixel access. Writing empty images writes nothing; write errors
  // are left in the stream's state.
  void LoadFromStream(std::istream& s);
  void SaveToStream(std::ostream& s) const;
  void ReadData(std::istream& s);
  void WriteData(std::ostream& s) const;
  // The width and height a BMP file stream declares (height as a count of
  // rows), its header checked as LoadFromStream checks it; no pixels are
  // read. Throws EInvalidGraphic("DIB is invalid").
  static void ReadFileHeaderSize(std::istream& s, int& width, int& height);
  // Whole BMP file in memory (tests, file readers). An empty block leaves
  // the image as it was.
  void LoadFromBytes(const uint8_t* data, size_t size);
  std::vector<uint8_t> SaveToBytes() const;
  // Information block and pixels without the file header, as the
  // device-independent-bitmap clipboard format holds them.
  void ReadDataFromBytes(const uint8_t* data, size_t size);
  std::vector<uint8_t> WriteDataToBytes() const;

  // Headers whose pixel block would exceed this many bytes are refused.
  static constexpr int64_t kMaxPixelBytes = int64_t(1) << 30;

 private:
  friend struct TDIBAccess;
  void Replace(std::shared_ptr<TDIBSharedImage> img);
  void Expand() const;  // RLE data to pixels, in place (logically const)
  std::shared_ptr<TDIBSharedImage> img_;
};

// Blend-mode names in index order 0..25.
extern const char* const BlendModeNames[26];
constexpr int kBlendModeCount = 26;
