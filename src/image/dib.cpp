/*
 * Keeps device-independent bitmaps whose pixel blocks are shared by reference until one owner
 * writes. Sizing builds a fresh block and installs it in one step; read access goes straight to
 * the shared block, while write access first makes a private copy. ColorTable and PixelFormat are
 * working copies beside the block: SetSize stores both in the block it creates, and UpdatePalette
 * stores a later table edit. Changing the depth holds on to the old block, sizes a new one and
 * converts row by row.
 */
#include "image/dib.h"

#include <sys/mman.h>

#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "image/dib_rle.h"

namespace {

bool ValidBitCount(int b) { return b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32; }

// Depths other than 16 must carry the 8-8-8 masks, even paletted ones, whose pixels never pass
// through a mask. Only the masks are compared, not shifts or bit counts.
bool ValidFormat(int bitCount, const TPixelFormat& f) {
  if (bitCount == 16) return f.SameMasks(TPixelFormat::RGB555()) || f.SameMasks(TPixelFormat::RGB565());
  return f.SameMasks(TPixelFormat::RGB888());
}

// The format to use for a new bit count: the current one when it suits,
// else 5-5-5 for 16 bits and 8-8-8 for the others.
TPixelFormat FormatFor(int bitCount, const TPixelFormat& current) {
  // An unsupported bit count passes through with the format untouched, so that SetSize is the one
  // to throw and names the bad count.
  if (!ValidBitCount(bitCount) || ValidFormat(bitCount, current)) return current;
  return bitCount == 16 ? TPixelFormat::RGB555() : TPixelFormat::RGB888();
}

// One block stands for every image without pixels, so img_ is never null and the accessors need no
// check. It is shared by unrelated images and must not be modified; its zero Size is what keeps
// MakeUnique from copying it.
std::shared_ptr<TDIBSharedImage> EmptyShared() {
  static const std::shared_ptr<TDIBSharedImage> empty = [] {
    auto e = std::make_shared<TDIBSharedImage>();
    e->ColorTable = GreyColorTable();
    return e;
  }();
  return empty;
}

}  // namespace

// Both branches of NewPixelBlock, malloc and aligned_alloc, hand out memory that free accepts, so
// one deleter serves them.
void TPixelBlockFree::operator()(uint8_t* p) const { std::free(p); }

TPixelBlock NewPixelBlock(size_t bytes) {
  constexpr size_t kHugePage = size_t(2) << 20;
  // Below two huge pages the rounding would waste too much for the faults
  // it saves.
  if (bytes < 2 * kHugePage) {
    // malloc(0) may return null, which the next line would take for exhausted memory, so at least
    // one byte is requested.
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return TPixelBlock(static_cast<uint8_t*>(p));
  }
  // Rounds up to whole huge pages, as aligned_alloc expects a multiple of the alignment: 5 MiB
  // becomes 6 MiB. The mask trick works because kHugePage is a power of two.
  const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (!p) throw std::bad_alloc();
  // Only a hint: where the kernel has no huge pages the block works the same.
  ::madvise(p, rounded, MADV_HUGEPAGE);
  return TPixelBlock(static_cast<uint8_t*>(p));
}

const TColorTable& GreyColorTable() {
  static const TColorTable grey = [] {
    TColorTable t;
    for (int i = 0; i < 256; ++i) t[i] = TRGBQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return t;
  }();
  return grey;
}

// Lays the channels out without gaps, blue lowest and red highest. For 5, 6, 5 the masks are
// 0xF800, 0x07E0 and 0x001F, and the shifts 8, 3 and 3. RedShift and GreenShift count leftward
// from an 8-bit value, BlueShift counts rightward, which is why Pack negates it.
TPixelFormat TPixelFormat::FromBits(int r, int g, int b) {
  // Masks are built in 64 bits so that odd channel sizes (from bit-field
  // masks of a stream) never shift by 32 or more.
  auto ones = [](int n) {
    return n <= 0 ? uint64_t(0) : n >= 32 ? uint64_t(0xFFFFFFFF) : (uint64_t(1) << n) - 1;
  };
  auto shl = [](uint64_t v, int s) { return s >= 32 ? uint32_t(0) : uint32_t(v << s); };
  TPixelFormat f;
  f.RedBits = r;
  f.GreenBits = g;
  f.BlueBits = b;
  f.RedMask = shl(ones(r), g + b);
  f.GreenMask = shl(ones(g), b);
  f.BlueMask = uint32_t(ones(b));
  f.RedShift = r + g + b - 8;
  f.GreenShift = g + b - 8;
  f.BlueShift = 8 - b;
  f.RedRepeat = 8 - r;
  f.GreenRepeat = 8 - g;
  f.BlueRepeat = 8 - b;
  return f;
}

TPixelFormat TPixelFormat::FromMasks(uint32_t r, uint32_t g, uint32_t b) {
  auto run = [](uint32_t m) {
    // A zero mask has 32 trailing zeros, and shifting a 32-bit value by 32 is undefined, so an
    // absent channel is answered here. Otherwise 0x7C00 shifts down by 10 to 0x1F, giving 5 bits;
    // a mask with a gap counts only its lowest run.
    if (m == 0) return 0;
    return std::countr_one(m >> std::countr_zero(m));
  };
  // The shifts come from the bit counts alone and so assume red above green above blue. Unpack
  // finds channels by their masks instead and can read other layouts.
  TPixelFormat f = FromBits(run(r), run(g), run(b));
  // Keep the masks as given, so an unusual layout is recognised as invalid
  // rather than silently replaced by a standard one.
  f.RedMask = r;
  f.GreenMask = g;
  f.BlueMask = b;
  return f;
}

// Moves each 8-bit channel so its top bit meets the top of its mask, then cuts off the low bits.
// In 5-6-5, (255, 128, 64) gives 0xF800 | 0x0400 | 0x0008 = 0xFC08. Shifts of 32 or more either
// way yield 0, since the language leaves them undefined.
uint32_t TPixelFormat::Pack(int r, int g, int b) const {
  auto shl = [](uint32_t v, int s) { return s >= 32 || s <= -32 ? 0u : s >= 0 ? v << s : v >> -s; };
  return (shl(uint32_t(r), RedShift) & RedMask) | (shl(uint32_t(g), GreenShift) & GreenMask) |
         (shl(uint32_t(b), -BlueShift) & BlueMask);
}

void TPixelFormat::Unpack(uint32_t p, int& r, int& g, int& b) const {
  auto chan = [](uint32_t v, uint32_t mask, int bits, int repeat) {
    if (!mask || bits <= 0) return 0;
    int low = std::countr_zero(mask);
    uint32_t x = (v & mask) >> low;  // 0 .. 2^bits - 1
    // Top bit of the channel to bit 7, then repeat the high bits downward.
    int byte = bits >= 8 ? int(x >> (bits - 8)) : int(x << (8 - bits));
    // Without this step full intensity would fall short of 255: a 5-bit 31 becomes 248, then 248 |
    // 31 = 255. Channels of 8 bits or more have no positive repeat and skip it.
    if (repeat > 0) byte |= byte >> repeat;
    return byte & 255;
  };
  r = chan(p, RedMask, RedBits, RedRepeat);
  g = chan(p, GreenMask, GreenBits, GreenRepeat);
  b = chan(p, BlueMask, BlueBits, BlueRepeat);
}

TDIB::TDIB() : ColorTable(GreyColorTable()), img_(EmptyShared()) {}

TDIB::TDIB(int width, int height, int bitCount) : TDIB() {
  // Must come before SetSize, which refuses a format that does not suit the depth; the default
  // 8-8-8 would make a 16-bit image throw.
  PixelFormat = FormatFor(bitCount, PixelFormat);
  SetSize(width, height, bitCount);
}

TDIB::TDIB(const TDIB& o) : ColorTable(o.ColorTable), PixelFormat(o.PixelFormat), img_(o.img_) {}

TDIB& TDIB::operator=(const TDIB& o) {
  Assign(&o);
  return *this;
}

TDIB::TDIB(TDIB&& o) noexcept
    : ColorTable(o.ColorTable), PixelFormat(o.PixelFormat), img_(std::move(o.img_)) {
  // The moved-from image gets the empty block, not a null pointer, so it can still be queried,
  // sized or assigned.
  o.img_ = EmptyShared();
}

TDIB& TDIB::operator=(TDIB&& o) noexcept {
  // Moving an image onto itself would otherwise end with the empty block and lose the picture.
  if (this != &o) {
    ColorTable = o.ColorTable;
    PixelFormat = o.PixelFormat;
    img_ = std::move(o.img_);
    o.img_ = EmptyShared();
  }
  return *this;
}

TDIB::~TDIB() = default;

// Installs a finished block and overwrites the working colour table and format with the block's
// own, so edits not yet stored are dropped.
void TDIB::Replace(std::shared_ptr<TDIBSharedImage> img) {
  img_ = std::move(img);
  ColorTable = img_->ColorTable;
  PixelFormat = img_->PixelFormat;
}

// Every check and allocation precedes Replace, so a throw leaves the image as it was. A call that
// changes nothing returns early, keeping the pixels and any sharing; otherwise the new pixels are
// unspecified until written.
void TDIB::SetSize(int width, int height, int bitCount) {
  if (width == Width() && height == Height() && bitCount == BitCount() &&
      PixelFormat.SameMasks(img_->PixelFormat))
    return;
  if (width <= 0 || height <= 0) {
    Assign(nullptr);
    return;
  }
  if (!ValidBitCount(bitCount))
    throw EInvalidGraphicOperation("Bitcount in invalid (" + std::to_string(bitCount) + ")");
  if (!ValidFormat(bitCount, PixelFormat)) throw EInvalidGraphicOperation("PixelFormat in invalid");
  // In 64 bits: a wide image's row length alone can exceed the int range.
  const int64_t rowBytes = ((int64_t(width) * bitCount + 31) / 32) * 4;
  // Dividing the limit rather than multiplying the row avoids overflow. The limit of 1 << 30 also
  // guarantees that the casts of rowBytes and size to int below lose nothing.
  if (rowBytes > kMaxPixelBytes / height) throw EOutOfResources("DIB cannot be made");
  const int64_t size = rowBytes * height;
  auto img = std::make_shared<TDIBSharedImage>();
  img->BitCount = bitCount;
  img->Width = width;
  img->Height = height;
  img->RowBytes = int(rowBytes);
  img->Size = int(size);
  img->ColorTable = ColorTable;
  img->PixelFormat = PixelFormat;
  img->PaletteCount = bitCount <= 8 ? 1 << bitCount : 0;
  img->PaletteChanged = true;
  img->Bits = NewPixelBlock(size_t(size));
  Replace(std::move(img));
}

void TDIB::SetWidth(int w) {
  if (w <= 0) return Assign(nullptr);
  // An empty image has no depth or height to keep, so it becomes one row of 8-bit pixels.
  if (Empty()) return SetSize(w, std::max(Height(), 1), 8);
  SetSize(w, Height(), BitCount());
}

void TDIB::SetHeight(int h) {
  if (h <= 0) return Assign(nullptr);
  if (Empty()) return SetSize(std::max(Width(), 1), h, 8);
  SetSize(Width(), h, BitCount());
}

// Changes the block behind img_, not the TDIB, which is how a const method can do it. All images
// sharing the block see the result, so no private copy is made here.
void TDIB::Expand() const {
  TDIBSharedImage& s = *img_;
  if (!s.Compression) return;
  ExpandRle(s);
}

// Leaves an unshared or empty image alone, otherwise duplicates the block. The table copied is the
// block's, so an edit waiting in ColorTable stays pending for UpdatePalette.
void TDIB::MakeUnique() {
  // Has to come first: the copy below takes over neither Compression nor Compressed, only expanded
  // pixels.
  Expand();
  if (img_.use_count() <= 1 || img_->Size == 0) return;
  auto copy = std::make_shared<TDIBSharedImage>();
  const TDIBSharedImage& s = *img_;
  copy->BitCount = s.BitCount;
  copy->Width = s.Width;
  copy->Height = s.Height;
  copy->RowBytes = s.RowBytes;
  copy->Size = s.Size;
  copy->ColorTable = s.ColorTable;
  copy->PixelFormat = s.PixelFormat;
  copy->PaletteCount = s.PaletteCount;
  copy->PaletteChanged = true;
  if (s.Size) {
    copy->Bits = NewPixelBlock(size_t(s.Size));
    std::memcpy(copy->Bits.get(), s.Bits.get(), size_t(s.Size));
  }
  img_ = std::move(copy);
}

uint8_t* TDIB::ScanLine(int y) {
  if (y < 0 || y >= Height())
    throw EInvalidGraphicOperation("Index of the scanning line exceeded the range. (" + std::to_string(y) +
                                   ")");
  // May switch to a new block, so a pointer obtained earlier from a shared image still addresses
  // the old one. Fetch write pointers after this call.
  MakeUnique();
  // Row 0 is the last in memory and each further row lies RowBytes lower. With 3 rows of 16 bytes,
  // row 0 is at offset 32 and row 2 at 0.
  return img_->TopRow() - size_t(y) * img_->RowBytes;
}

const uint8_t* TDIB::ConstScanLine(int y) const {
  if (y < 0 || y >= Height())
    throw EInvalidGraphicOperation("Index of the scanning line exceeded the range. (" + std::to_string(y) +
                                   ")");
  Expand();
  return img_->TopRow() - size_t(y) * img_->RowBytes;
}

uint8_t* TDIB::PBits() {
  MakeUnique();
  return img_->Bits.get();
}

const uint8_t* TDIB::ConstBits() const {
  Expand();
  return img_->Bits.get();
}

uint32_t TDIB::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  const uint8_t* row = ConstScanLine(y);
  switch (BitCount()) {
    case 1:
      // The leftmost pixel sits in the highest bit: x = 10 is in byte 1, shifted down by 5.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    case 8:
      return row[x];
    case 16:
      return uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
    case 24: {
      const uint8_t* p = row + 3 * x;
      // Memory holds blue first, but the result has red in its low byte, unlike the 32-bit case.
      // Pure red reads as 0x0000FF here and as 0xFF0000 at 32 bits with a zero fourth byte.
      return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    }
    case 32: {
      const uint8_t* p = row + 4 * x;
      return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
  }
  return 0;
}

void TDIB::SetPixel(int x, int y, uint32_t v) {
  // Tested before ScanLine, so a write outside the image is ignored without copying a shared
  // picture or throwing.
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  uint8_t* row = ScanLine(y);
  switch (BitCount()) {
    case 1: {
      uint8_t bit = uint8_t(0x80 >> (x & 7));
      row[x >> 3] = (v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      break;
    }
    case 4: {
      uint8_t& b = row[x >> 1];
      b = (x & 1) ? uint8_t((b & 0xF0) | (v & 15)) : uint8_t((b & 0x0F) | ((v & 15) << 4));
      break;
    }
    case 8:
      row[x] = uint8_t(v);
      break;
    case 16:
      row[2 * x] = uint8_t(v);
      row[2 * x + 1] = uint8_t(v >> 8);
      break;
    case 24: {
      uint8_t* p = row + 3 * x;
      p[0] = uint8_t(v >> 16);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v);
      break;
    }
    case 32: {
      uint8_t* p = row + 4 * x;
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v >> 16);
      p[3] = uint8_t(v >> 24);
      break;
    }
  }
}

void TDIB::Assign(const TDIB* source) {
  if (!source) {
    ColorTable = GreyColorTable();
    PixelFormat = TPixelFormat();
    img_ = EmptyShared();
    return;
  }
  if (source == this || source->img_ == img_) return;
  img_ = source->img_;
  ColorTable = source->ColorTable;
  PixelFormat = source->PixelFormat;
}

void TDIB::UpdatePalette() {
  if (ColorTable == img_->ColorTable) return;
  // Separates the block before its table changes, so other images sharing the pixels keep their
  // colours. On an empty image the edit stays in ColorTable, where a later SetSize picks it up.
  MakeUnique();
  if (img_ == EmptyShared()) return;  // the shared empty image is never written
  img_->ColorTable = ColorTable;
  img_->PaletteChanged = true;
}

namespace {

// Index of pixel x in a row of 1, 4 or 8 bits.
uint32_t IndexAt(const uint8_t* row, int bitCount, int x) {
  switch (bitCount) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    default:
      return row[x];
  }
}

// Rewrites only the bits of pixel x and keeps its neighbours in the same byte. Bits of v beyond
// the depth are dropped.
void StoreIndex(uint8_t* row, int bitCount, int x, uint32_t v) {
  switch (bitCount) {
    case 1: {
      const uint8_t bit = uint8_t(0x80 >> (x & 7));
      row[x >> 3] = (v & 1) ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
      break;
    }
    case 4: {
      uint8_t& b = row[x >> 1];
      b = (x & 1) ? uint8_t((b & 0xF0) | (v & 15)) : uint8_t((b & 0x0F) | ((v & 15) << 4));
      break;
    }
    default:
      row[x] = uint8_t(v);
  }
}

// Reads one pixel of a source depth as blue, green, red.
struct PixelReader {
  int bitCount;
  // Table and format are borrowed, not owned, so the block they belong to must outlive the reader.
  // Depths up to 8 use the table, 16 and 32 the format, and 24 neither.
  const TColorTable* table;
  const TPixelFormat* format;
  void Read(const uint8_t* row, int x, int& r, int& g, int& b) const {
    uint32_t v;
    switch (bitCount) {
      case 1:
        v = (row[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        v = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        break;
      case 8:
        v = row[x];
        break;
      case 16:
        return format->Unpack(uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8, r, g, b);
      case 24:
        b = row[3 * x];
        g = row[3 * x + 1];
        r = row[3 * x + 2];
        return;
      default: {
        const uint8_t* p = row + 4 * x;
        return format->Unpack(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16, r, g, b);
      }
    }
    const TRGBQuad& q = (*table)[v & 255];
    r = q.Red;
    g = q.Green;
    b = q.Blue;
  }
};

}  // namespace

void TDIB::SetBitCount(int bitCount) {
  if (bitCount <= 0) return Assign(nullptr);
  // A format that does not suit the new depth (5-6-5 when going to 24 bits,
  // 8-8-8 when going to 16) would make SetSize fail; take the default one.
  const TPixelFormat keepFormat = PixelFormat;
  // Set before SetSize, which validates this field; both catch blocks put the previous format back
  // so that a failed change leaves no trace.
  PixelFormat = FormatFor(bitCount, PixelFormat);
  if (Empty()) {
    try {
      SetSize(std::max(Width(), 1), std::max(Height(), 1), bitCount);
    } catch (...) {
      PixelFormat = keepFormat;
      throw;
    }
    return;
  }
  // A second reference keeps the old pixels alive when SetSize below swaps in the new block.
  TDIB old(*this);
  old.Expand();
  try {
    SetSize(Width(), Height(), bitCount);
  } catch (...) {
    PixelFormat = keepFormat;
    throw;
  }
  // SetSize found depth and format unchanged and kept the block, so there is nothing to convert. A
  // 16-bit image whose PixelFormat was edited from 5-5-5 to 5-6-5 does get a new block and is
  // converted.
  if (img_ == old.img_) return;
  const int oldBits = old.BitCount(), w = Width();
  const TDIBSharedImage& src = *old.img_;
  // Reads through the old block's own table and format, because the public fields may have been
  // edited since and describe the new pixels.
  PixelReader reader{oldBits, &src.ColorTable, &src.PixelFormat};
  for (int y = 0; y < Height(); ++y) {
    const uint8_t* s = old.ConstScanLine(y);
    uint8_t* d = ScanLine(y);
    // Between paletted depths the index itself is carried over and no colours are compared. Going
    // down keeps its low bits: index 200 stored in 4 bits becomes 8.
    if (oldBits <= 8 && bitCount <= 8) {
      if (bitCount == 8) {
        for (int x = 0; x < w; ++x) d[x] = uint8_t(IndexAt(s, oldBits, x));
      } else {
        for (int x = 0; x < w; ++x) StoreIndex(d, bitCount, x, IndexAt(s, oldBits, x));
      }
      continue;
    }
    if (bitCount <= 8) {
      // Deeper to paletted: the nearest entry of the colour table.
      for (int x = 0; x < w; ++x) {
        int r, g, b;
        reader.Read(s, x, r, g, b);
        int best = 0, bestDist = INT32_MAX;
        // Searches only the entries the new depth can address, 2 for 1 bit and 16 for 4. Squared
        // distances reach at most 3 * 255 * 255 = 195075, well within int, and the strict
        // comparison lets the lowest index win a tie.
        for (int i = 0; i < (1 << bitCount); ++i) {
          const TRGBQuad& q = ColorTable[i];
          int dist = (q.Red - r) * (q.Red - r) + (q.Green - g) * (q.Green - g) + (q.Blue - b) * (q.Blue - b);
          if (dist < bestDist) bestDist = dist, best = i;
        }
        StoreIndex(d, bitCount, x, uint32_t(best));
      }
      continue;
    }
    for (int x = 0; x < w; ++x) {
      int r, g, b;
      reader.Read(s, x, r, g, b);
      if (bitCount == 24) {
        d[3 * x] = uint8_t(b);
        d[3 * x + 1] = uint8_t(g);
        d[3 * x + 2] = uint8_t(r);
      } else if (bitCount == 16) {
        uint32_t p = PixelFormat.Pack(r, g, b);
        d[2 * x] = uint8_t(p);
        d[2 * x + 1] = uint8_t(p >> 8);
      } else {
        // The 8-8-8 masks leave the top byte clear, so the fourth byte of each converted pixel is
        // 0.
        uint32_t p = PixelFormat.Pack(r, g, b);
        std::memcpy(d + 4 * x, &p, 4);
      }
    }
  }
}

// A name's position is its blend mode number, so reordering the list would mislabel modes; its
// length must stay equal to kBlendModeCount.
const char* const BlendModeNames[26] = {
    "Normal",     "Multiply",      "Screen",    "Darken",   "Lighten",     "Difference", "Exclusion",
    "Negation",   "Interpolation", "Stamp",     "Overlay",  "Soft light",  "Hard light", "Color dodge",
    "Color burn", "Soft dodge",    "Soft burn", "Additive", "Subtractive", "Reflect",    "Glow",
    "Freeze",     "Heat",          "Red",       "Green",    "Blue"};
