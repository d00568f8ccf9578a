// BMP streams: the 14-byte file header, the information block (12-, 40-,
// 108- or 124-byte header, bit-field masks, colour table) and the pixels.
// Every field is checked before it sizes a read or an allocation; a stream
// that does not hold what its header claims fails with "DIB is invalid" and
// leaves the image as it was.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>

#include "image/dib.h"
#include "image/dib_rle.h"

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kCoreHeaderSize = 12;
constexpr int kInfoHeaderSize = 40;
// BITMAPV4HEADER and BITMAPV5HEADER: a 40-byte header followed by masks,
// colour-space and profile fields that we read past. Writers still emit them
// for ordinary pictures, so refusing them would refuse good files.
constexpr int kV4HeaderSize = 108;
constexpr int kV5HeaderSize = 124;
constexpr uint16_t kBmSignature = 19778;  // "BM"

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3;

[[noreturn]] void Invalid() { throw EInvalidGraphic("DIB is invalid"); }

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// Where the bytes come from: a std::istream or a memory block.
class TSource {
 public:
  virtual ~TSource() = default;
  // Reads up to n bytes, returns how many were read.
  virtual size_t Read(void* dst, size_t n) = 0;
  // Bytes left when the source can tell; lets a short stream fail before a
  // large block is allocated for it.
  virtual std::optional<uint64_t> Remaining() = 0;

  void ReadExact(void* dst, size_t n) {
    if (Read(dst, n) != n) Invalid();
  }
  void Skip(uint64_t n) {
    if (auto left = Remaining(); left && *left < n) Invalid();
    uint8_t buf[4096];
    while (n > 0) {
      const size_t step = size_t(std::min<uint64_t>(n, sizeof buf));
      ReadExact(buf, step);
      n -= step;
    }
  }
  // Checks that n bytes can still come, where that can be known.
  void Expect(uint64_t n) {
    if (auto left = Remaining(); left && *left < n) Invalid();
  }
};

class TStreamSource : public TSource {
 public:
  explicit TStreamSource(std::istream& s) : s_(s) {}
  size_t Read(void* dst, size_t n) override {
    if (n == 0) return 0;
    s_.read(static_cast<char*>(dst), std::streamsize(n));
    return size_t(s_.gcount());
  }
  std::optional<uint64_t> Remaining() override {
    if (!s_.good()) return uint64_t(0);
    const std::streampos here = s_.tellg();
    if (here == std::streampos(-1)) return std::nullopt;
    s_.seekg(0, std::ios::end);
    const std::streampos end = s_.tellg();
    s_.seekg(here);
    if (end == std::streampos(-1) || !s_.good()) {
      s_.clear();
      s_.seekg(here);
      return std::nullopt;
    }
    return end >= here ? uint64_t(end - here) : 0;
  }

 private:
  std::istream& s_;
};

class TMemorySource : public TSource {
 public:
  TMemorySource(const uint8_t* data, size_t size) : p_(data), left_(data ? size : 0) {}
  size_t Read(void* dst, size_t n) override {
    n = std::min(n, left_);
    if (n) std::memcpy(dst, p_, n);
    p_ += n;
    left_ -= n;
    return n;
  }
  std::optional<uint64_t> Remaining() override { return left_; }

 private:
  const uint8_t* p_;
  size_t left_;
};

struct TBmpHeader {
  bool core = false;
  int64_t width = 0, height = 0;  // height as stored: negative = top-down
  int bitCount = 0;
  uint32_t compression = kBiRgb;
  uint32_t imageSize = 0, colorsUsed = 0;
  uint32_t masks[3] = {0, 0, 0};
  bool haveMasks = false;
};

bool ValidDepth(int b) { return b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32; }

// Returns false when the source is empty (nothing at all could be read).
bool ReadHeader(TSource& src, TBmpHeader& h) {
  uint8_t b[4];
  const size_t got = src.Read(b, 4);
  if (got == 0) return false;
  if (got < 4) Invalid();
  const uint32_t headerSize = Le32(b);
  if (headerSize == kCoreHeaderSize) {
    uint8_t c[8];
    src.ReadExact(c, 8);
    h.core = true;
    h.width = Le16(c);
    h.height = Le16(c + 2);
    h.bitCount = Le16(c + 6);
    return true;
  }
  if (headerSize != kInfoHeaderSize && headerSize != kV4HeaderSize && headerSize != kV5HeaderSize) Invalid();
  uint8_t c[kV5HeaderSize - 4];
  src.ReadExact(c, headerSize - 4);
  h.width = int32_t(Le32(c));
  h.height = int32_t(Le32(c + 4));
  h.bitCount = Le16(c + 10);
  h.compression = Le32(c + 12);
  h.imageSize = Le32(c + 16);
  h.colorsUsed = Le32(c + 28);
  if (h.compression == kBiBitFields) {
    if (headerSize == kInfoHeaderSize) {
      uint8_t m[12];
      src.ReadExact(m, 12);
      for (int i = 0; i < 3; ++i) h.masks[i] = Le32(m + 4 * i);
    } else {
      for (int i = 0; i < 3; ++i) h.masks[i] = Le32(c + 36 + 4 * i);
    }
    h.haveMasks = true;
  }
  return true;
}

// A channel of an arbitrary bit-field mask, widened to 8 bits by repeating
// its bits (a 1-bit 1 becomes 255, a 10-bit value keeps its top 8 bits).
struct TMaskChannel {
  uint32_t mask = 0;
  int low = 0, bits = 0;
  explicit TMaskChannel(uint32_t m) : mask(m) {
    if (!m) return;
    low = std::countr_zero(m);
    bits = 32 - std::countl_zero(m) - low;
  }
  uint8_t Get(uint32_t pixel) const {
    if (!bits) return 0;
    const uint32_t v = (pixel & mask) >> low;
    if (bits >= 8) return uint8_t(v >> (bits - 8));
    uint32_t out = 0;
    for (int pos = 8 - bits;; pos -= bits) {
      out |= pos >= 0 ? v << pos : v >> -pos;
      if (pos <= 0) break;
    }
    return uint8_t(out);
  }
};

struct TLayout {
  int bitCount = 0;           // of the image made
  TPixelFormat format;        // of the image made
  bool convertMasks = false;  // bit fields outside the formats TDIB keeps
};

TLayout ChooseLayout(const TBmpHeader& h) {
  TLayout l;
  l.bitCount = h.bitCount;
  if (h.bitCount == 16) l.format = TPixelFormat::RGB555();
  if (!h.haveMasks) return l;
  const TPixelFormat given = TPixelFormat::FromMasks(h.masks[0], h.masks[1], h.masks[2]);
  if (h.bitCount == 16 && given.SameMasks(TPixelFormat::RGB565())) {
    l.format = TPixelFormat::RGB565();
  } else if (h.bitCount == 16 && given.SameMasks(TPixelFormat::RGB555())) {
    l.format = TPixelFormat::RGB555();
  } else if (h.bitCount == 32 && given.SameMasks(TPixelFormat::RGB888())) {
    l.format = TPixelFormat::RGB888();
  } else {
    // Any other masks are decoded once into 8-8-8: 32 bits stay 32 (alpha
    // byte 0, as a conversion leaves it), 16 bits become 24.
    l.convertMasks = true;
    l.bitCount = h.bitCount == 32 ? 32 : 24;
    l.format = TPixelFormat::RGB888();
  }
  return l;
}

int64_t RowBytesOf(int64_t width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }

std::shared_ptr<TDIBSharedImage> NewShared(int width, int height, int bitCount, const TPixelFormat& format,
                                           const TColorTable& table) {
  auto img = std::make_shared<TDIBSharedImage>();
  img->BitCount = bitCount;
  img->Width = width;
  img->Height = height;
  img->RowBytes = int(RowBytesOf(width, bitCount));
  img->Size = img->RowBytes * height;
  img->ColorTable = table;
  img->PixelFormat = format;
  img->PaletteCount = bitCount <= 8 ? 1 << bitCount : 0;
  img->PaletteChanged = true;
  return img;
}

// Reads the raw rows of a bit-field image and decodes them into 8-8-8.
void ReadConvertedRows(TSource& src, const TBmpHeader& h, TDIBSharedImage& img, bool topDown) {
  const int64_t srcRow = RowBytesOf(h.width, h.bitCount);
  src.Expect(uint64_t(srcRow) * uint64_t(img.Height));
  std::vector<uint8_t> row(static_cast<size_t>(srcRow));
  const TMaskChannel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
  const int outBytes = img.BitCount / 8;
  for (int i = 0; i < img.Height; ++i) {
    src.ReadExact(row.data(), row.size());
    const int memRow = topDown ? img.Height - 1 - i : i;
    uint8_t* d = img.Bits.get() + size_t(memRow) * img.RowBytes;
    for (int x = 0; x < img.Width; ++x, d += outBytes) {
      const uint32_t p = h.bitCount == 16 ? Le16(&row[2 * size_t(x)]) : Le32(&row[4 * size_t(x)]);
      d[0] = blue.Get(p);
      d[1] = green.Get(p);
      d[2] = red.Get(p);
      if (outBytes == 4) d[3] = 0;
    }
  }
}

// Compressed data: the header's image size, or the rest of the source when
// a writer left it 0. Grows with what really arrives, so a lying size
// cannot make us allocate more than the stream holds.
// Every code of a sound stream yields at least one pixel per two bytes (or
// ends a line), so bytes beyond that bound are never needed; they are not
// read, and memory stays bounded by the picture, not by the file.
std::vector<uint8_t> ReadCompressed(TSource& src, uint32_t imageSize, int64_t width, int64_t height) {
  uint64_t limit = imageSize ? imageSize : uint64_t(TDIB::kMaxPixelBytes);
  if (limit > uint64_t(TDIB::kMaxPixelBytes)) Invalid();
  if (imageSize) src.Expect(imageSize);
  limit = std::min<uint64_t>(limit, 2 * uint64_t(width) * uint64_t(height) + 2 * uint64_t(height) + 65536);
  std::vector<uint8_t> data;
  constexpr size_t kChunk = 1 << 20;
  while (data.size() < limit) {
    const size_t step = size_t(std::min<uint64_t>(kChunk, limit - data.size()));
    const size_t old = data.size();
    data.resize(old + step);
    const size_t got = src.Read(data.data() + old, step);
    data.resize(old + got);
    if (got < step) {
      if (imageSize && data.size() < imageSize) Invalid();
      break;
    }
  }
  return data;
}

// Checks the fields that describe the picture; its width and height.
void CheckHeader(const TBmpHeader& h, int64_t& width, int64_t& height) {
  const bool topDown = h.height < 0;
  width = h.width, height = topDown ? -h.height : h.height;
  if (width <= 0 || height <= 0 || width > std::numeric_limits<int32_t>::max() ||
      height > std::numeric_limits<int32_t>::max())
    Invalid();
  if (!ValidDepth(h.bitCount)) Invalid();
  switch (h.compression) {
    case kBiRgb:
      break;
    case kBiRle8:
      if (h.bitCount != 8 || topDown) Invalid();  // RLE rows are always bottom-up
      break;
    case kBiRle4:
      if (h.bitCount != 4 || topDown) Invalid();
      break;
    case kBiBitFields:
      if (h.bitCount != 16 && h.bitCount != 32) Invalid();
      break;
    default:
      Invalid();
  }
}

// The information block and the pixels. nullptr when the source was empty.
std::shared_ptr<TDIBSharedImage> ReadImage(TSource& src) {
  TBmpHeader h;
  if (!ReadHeader(src, h)) return nullptr;
  int64_t width = 0, height = 0;
  CheckHeader(h, width, height);
  const bool topDown = h.height < 0;
  const TLayout layout = ChooseLayout(h);
  // Both the stored rows and the rows we make must fit the pixel limit;
  // compare by division so that no product can overflow.
  const int64_t rowBytes = std::max(RowBytesOf(width, h.bitCount), RowBytesOf(width, layout.bitCount));
  if (rowBytes > TDIB::kMaxPixelBytes / height) Invalid();

  // Colour table: at most 256 entries are kept; further entries of an
  // oversized table are skipped so that the pixels are read from where they
  // start.
  uint64_t colors = h.colorsUsed;
  if (colors == 0 && h.bitCount <= 8) colors = uint64_t(1) << h.bitCount;
  const int entrySize = h.core ? 3 : 4;
  TColorTable table{};
  const uint64_t kept = std::min<uint64_t>(colors, 256);
  src.Expect(colors * entrySize);
  uint8_t entries[256 * 4];
  src.ReadExact(entries, size_t(kept) * entrySize);
  for (uint64_t i = 0; i < kept; ++i) {
    const uint8_t* e = entries + i * entrySize;
    table[i] = TRGBQuad{e[0], e[1], e[2], 0};
  }
  if (colors > kept) src.Skip((colors - kept) * entrySize);

  auto img = NewShared(int(width), int(height), layout.bitCount, layout.format, table);
  if (h.compression == kBiRle8 || h.compression == kBiRle4) {
    img->Compression = int(h.compression);
    img->Compressed = ReadCompressed(src, h.imageSize, width, height);
    return img;
  }
  src.Expect(uint64_t(RowBytesOf(width, h.bitCount)) * uint64_t(height));
  img->Bits = NewPixelBlock(size_t(img->Size));
  if (layout.convertMasks) {
    ReadConvertedRows(src, h, *img, topDown);
  } else if (!topDown) {
    src.ReadExact(img->Bits.get(), size_t(img->Size));
  } else {
    for (int y = 0; y < img->Height; ++y)
      src.ReadExact(img->TopRow() - size_t(y) * img->RowBytes, size_t(img->RowBytes));
  }
  return img;
}

bool ReadFileHeader(TSource& src) {
  uint8_t fh[kFileHeaderSize];
  const size_t got = src.Read(fh, sizeof fh);
  if (got == 0) return false;
  if (got < sizeof fh || Le16(fh) != kBmSignature) Invalid();
  return true;
}

// The information block as written: 40-byte header, masks for 16 and 32
// bits, the image's colour entries.
std::vector<uint8_t> InfoBlock(const TDIBSharedImage& img, uint32_t pixelBytes) {
  const bool bitFields = img.BitCount == 16 || img.BitCount == 32;
  const uint32_t compression = img.Compression ? uint32_t(img.Compression)
                               : bitFields     ? kBiBitFields
                                               : kBiRgb;
  std::vector<uint8_t> v;
  v.reserve(size_t(kInfoHeaderSize) + 12 + 4 * 256);
  Put32(v, kInfoHeaderSize);
  Put32(v, uint32_t(img.Width));
  Put32(v, uint32_t(img.Height));
  Put16(v, 1);
  Put16(v, uint32_t(img.BitCount));
  Put32(v, compression);
  Put32(v, pixelBytes);
  for (int i = 0; i < 4; ++i) Put32(v, 0);  // resolution, colours used, important
  if (bitFields) {
    Put32(v, img.PixelFormat.RedMask);
    Put32(v, img.PixelFormat.GreenMask);
    Put32(v, img.PixelFormat.BlueMask);
  }
  for (int i = 0; i < img.PaletteCount; ++i) {
    const TRGBQuad& q = img.ColorTable[size_t(i)];
    v.insert(v.end(), {q.Blue, q.Green, q.Red, 0});
  }
  return v;
}

const uint8_t* PixelBlock(const TDIBSharedImage& img, uint32_t& bytes) {
  if (img.Compression) {
    bytes = uint32_t(img.Compressed.size());
    return img.Compressed.data();
  }
  bytes = uint32_t(img.Size);
  return img.Bits.get();
}

void WriteBytes(std::ostream& s, const void* p, size_t n) {
  if (n) s.write(static_cast<const char*>(p), std::streamsize(n));
}

// ---- RLE ------------------------------------------------------------------

// Writes decoded pixels into the pixel block; every store is checked against
// the row and the block, so no run, delta or absolute sequence can reach
// outside it. Pixels no code reaches stay 0.
struct TRleTarget {
  uint8_t* bits;
  int width, height, rowBytes, bitCount;
  int x = 0, y = 0;  // y counts rows from the bottom, as stored

  bool Done() const { return y >= height; }
  void Put(uint32_t v) {
    if (x < width && y < height) {
      uint8_t* row = bits + size_t(y) * rowBytes;
      if (bitCount == 8) {
        row[x] = uint8_t(v);
      } else {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? uint8_t((b & 0xF0) | (v & 15)) : uint8_t((b & 0x0F) | ((v & 15) << 4));
      }
    }
    // x stops growing past the row so that long runs cannot overflow it.
    if (x <= width) ++x;
  }
  void Move(int dx, int dy) {
    x = std::min(x + dx, width + 1);
    y += dy;
  }
  void NextLine() {
    x = 0;
    ++y;
  }
};

void DecodeRle(const std::vector<uint8_t>& data, TRleTarget& t) {
  const bool rle4 = t.bitCount == 4;
  const size_t n = data.size();
  size_t i = 0;
  while (i + 1 < n && !t.Done()) {
    const uint8_t count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      // Encoded run: RLE4 alternates the two nibbles, high first.
      for (int k = 0; k < count && t.x <= t.width; ++k)
        t.Put(rle4 ? ((k & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    switch (value) {
      case 0:
        t.NextLine();
        break;
      case 1:
        return;  // end of bitmap
      case 2:
        if (i + 1 >= n) return;
        t.Move(data[i], data[i + 1]);
        i += 2;
        break;
      default: {
        // Absolute run of `value` pixels, padded to an even byte count.
        const size_t bytes = rle4 ? (size_t(value) + 1) / 2 : value;
        const size_t avail = std::min(bytes, n - i);
        for (size_t k = 0; k < size_t(value); ++k) {
          const size_t at = rle4 ? k / 2 : k;
          if (at >= avail) break;
          t.Put(rle4 ? ((k & 1) ? data[i + at] & 15 : data[i + at] >> 4) : data[i + at]);
        }
        i += bytes + (bytes & 1);
        break;
      }
    }
  }
}

}  // namespace

void ExpandRle(TDIBSharedImage& img) {
  if (!img.Compression) return;
  // Zeroed first: pixels the data skips (deltas, early end) are index 0.
  TPixelBlock bits = NewPixelBlock(size_t(img.Size));
  std::memset(bits.get(), 0, size_t(img.Size));
  if (img.BitCount == 8 || img.BitCount == 4) {
    TRleTarget t{bits.get(), img.Width, img.Height, img.RowBytes, img.BitCount};
    DecodeRle(img.Compressed, t);
  }
  img.Bits = std::move(bits);
  img.Compression = 0;
  std::vector<uint8_t>().swap(img.Compressed);
}

void TDIB::ReadData(std::istream& s) {
  TStreamSource src(s);
  auto img = ReadImage(src);
  if (img) {
    Replace(std::move(img));
  } else {
    Assign(nullptr);
  }
}

void TDIB::LoadFromStream(std::istream& s) {
  TStreamSource src(s);
  if (!ReadFileHeader(src)) return;
  auto img = ReadImage(src);
  // A file header with nothing after it is a short header, not an empty
  // picture: opening such a file must not empty a document.
  if (!img) Invalid();
  Replace(std::move(img));
}

void TDIB::ReadFileHeaderSize(std::istream& s, int& width, int& height) {
  TStreamSource src(s);
  TBmpHeader h;
  if (!ReadFileHeader(src) || !ReadHeader(src, h)) Invalid();
  int64_t w = 0, hgt = 0;
  CheckHeader(h, w, hgt);
  width = int(w), height = int(hgt);
}

void TDIB::LoadFromBytes(const uint8_t* data, size_t size) {
  TMemorySource src(data, size);
  if (!ReadFileHeader(src)) return;
  auto img = ReadImage(src);
  if (!img) Invalid();
  Replace(std::move(img));
}

void TDIB::ReadDataFromBytes(const uint8_t* data, size_t size) {
  TMemorySource src(data, size);
  auto img = ReadImage(src);
  if (img) {
    Replace(std::move(img));
  } else {
    Assign(nullptr);
  }
}

void TDIB::WriteData(std::ostream& s) const {
  if (Empty()) return;
  const TDIBSharedImage& img = *img_;
  uint32_t bytes = 0;
  const uint8_t* pixels = PixelBlock(img, bytes);
  const std::vector<uint8_t> info = InfoBlock(img, bytes);
  WriteBytes(s, info.data(), info.size());
  WriteBytes(s, pixels, bytes);
}

void TDIB::SaveToStream(std::ostream& s) const {
  if (Empty()) return;
  const TDIBSharedImage& img = *img_;
  uint32_t bytes = 0;
  PixelBlock(img, bytes);
  const uint32_t infoLen = uint32_t(InfoBlock(img, bytes).size());
  std::vector<uint8_t> fh;
  Put16(fh, kBmSignature);
  Put32(fh, infoLen + kFileHeaderSize + bytes);
  Put16(fh, 0);
  Put16(fh, 0);
  Put32(fh, infoLen + kFileHeaderSize);
  WriteBytes(s, fh.data(), fh.size());
  WriteData(s);
}

std::vector<uint8_t> TDIB::SaveToBytes() const {
  std::ostringstream out(std::ios::binary);
  SaveToStream(out);
  const std::string str = std::move(out).str();
  return std::vector<uint8_t>(str.begin(), str.end());
}

std::vector<uint8_t> TDIB::WriteDataToBytes() const {
  std::ostringstream out(std::ios::binary);
  WriteData(out);
  const std::string str = std::move(out).str();
  return std::vector<uint8_t>(str.begin(), str.end());
}
