/*
 * Decodes the flattened picture of a Photoshop document into a 24-bit TDIB, or reads only its size
 * when no target is given. Decode drives the work: ReadSections walks the big-endian sections up
 * to the compression word, LocateRows finds each needed row, then every scan line is read channel
 * by channel, unpacked if RLE, reduced to 8 bits by ToBytes and merged by CombineRow. ReadSections
 * has to leave the cursor at the first byte of image data, because LocateRows measures from there.
 * Failures travel as false plus a message, and ReadPsd turns exceptions into the same form.
 */
#include "image/psd.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/codec.h"

namespace {

enum : int { kBitmap = 0, kGrey = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kDuotone = 8 };

// Big-endian reader that refuses to step past the end.
struct TPsdCursor {
  codec::TByteSource& In;
  // Stays set once set: Need then refuses, Read returns 0 and Skip does nothing, so a caller can
  // make several reads and test this once afterwards.
  bool Failed = false;

  uint64_t Pos() const { return In.Pos(); }
  uint64_t Remaining() const { return In.Remaining(); }
  bool Need(uint64_t n) {
    if (Failed || n > Remaining()) Failed = true;
    return !Failed;
  }
  // Takes at most 8 bytes, the size of the local buffer, most significant first: 01 02 gives 258.
  uint64_t Read(int bytes) {
    uint8_t b[8];
    if (!Need(uint64_t(bytes)) || In.Read(b, size_t(bytes)) != size_t(bytes)) {
      Failed = true;
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[i];
    return v;
  }
  bool ReadBytes(void* out, size_t n) {
    if (Need(n) && In.Read(out, n) != n) Failed = true;
    return !Failed;
  }
  void Skip(uint64_t n) {
    // Testing Need first also keeps Pos() + n from wrapping on a huge 64-bit length.
    if (Need(n)) In.Seek(Pos() + n);
  }
};

struct TPsdHeader {
  int Version = 0, Channels = 0, Depth = 0, Mode = 0;
  uint32_t Width = 0, Height = 0;
  uint8_t Palette[768] = {};
  bool Transparent = false;  // the first extra channel is the document's transparency
  int Compression = 0;
};

bool Fail(std::string& error, const char* message) {
  error = message;
  return false;
}

// Number of colour planes, with 0 for a refused mode. It is also the index of the first extra
// channel, which Decode relies on for transparency.
int BaseChannels(int mode) {
  switch (mode) {
    case kBitmap:
    case kGrey:
    case kDuotone:
    case kIndexed:
      return 1;
    case kRgb:
      return 3;
    case kCmyk:
      return 4;
  }
  return 0;
}

bool ReadSections(TPsdCursor& c, TPsdHeader& h, std::string& error) {
  char magic[4];
  // The fixed header is 4 + 2 + 6 + 2 + 4 + 4 + 2 + 2 = 26 bytes; asking for all of it here spares
  // the reads below a length check each.
  if (!c.Need(26) || !c.ReadBytes(magic, 4) || std::memcmp(magic, "8BPS", 4) != 0)
    return Fail(error, "Not a Photoshop file");
  h.Version = int(c.Read(2));
  c.Skip(6);
  h.Channels = int(c.Read(2));
  h.Height = uint32_t(c.Read(4));
  h.Width = uint32_t(c.Read(4));
  h.Depth = int(c.Read(2));
  h.Mode = int(c.Read(2));
  if (h.Version != 1 && h.Version != 2) return Fail(error, "Unknown Photoshop version");
  if (h.Channels < 1 || h.Channels > 56) return Fail(error, "Bad channel count");
  const int base = BaseChannels(h.Mode);
  if (base == 0) return Fail(error, "Unsupported colour mode");
  // CombineRow indexes the base channels without checking, so they must all exist.
  if (h.Channels < base) return Fail(error, "Too few channels for the colour mode");
  if (h.Mode == kBitmap ? h.Depth != 1 : (h.Depth != 8 && h.Depth != 16 && h.Depth != 32))
    return Fail(error, "Unsupported bit depth");
  if (h.Mode == kIndexed && h.Depth != 8) return Fail(error, "Unsupported bit depth");
  if (!codec::CheckSize(h.Width, h.Height, error)) return false;

  const uint64_t colorData = c.Read(4);
  if (h.Mode == kIndexed) {
    // The table lies at the start of the section and is read by position, because the Skip below
    // counts the whole section from here.
    if (colorData < 768 || !c.Need(768) || c.In.ReadAt(c.Pos(), h.Palette, 768) != 768)
      return Fail(error, "Missing colour table");
  }
  c.Skip(colorData);
  c.Skip(c.Read(4));  // image resources
  const int lengthBytes = h.Version == 2 ? 8 : 4;
  const uint64_t layerSection = c.Read(lengthBytes);
  // The length must be checked before it is added to Pos(): a version 2 length has 64 bits and
  // could wrap the sum.
  if (c.Failed || layerSection > c.Remaining()) return Fail(error, "Truncated file");
  const uint64_t layersEnd = c.Pos() + layerSection;
  if (layerSection >= uint64_t(lengthBytes) + 2) {
    const uint64_t layerInfo = c.Read(lengthBytes);
    // The layer count is signed, and a negative one flags transparency: FF FD reads as -3 and sets
    // it.
    if (layerInfo >= 2) h.Transparent = int16_t(c.Read(2)) < 0;
  }
  // Only the first few bytes of the section were read, so the jump goes to its recorded end.
  c.In.Seek(layersEnd);
  h.Compression = int(c.Read(2));
  if (c.Failed) return Fail(error, "Truncated file");
  if (h.Compression != 0 && h.Compression != 1) return Fail(error, "Unsupported compression");
  return true;
}

// Where each used row of each used channel starts, and how many bytes it has.
struct TRowSpan {
  uint64_t Offset, Length;
};

// Spans are stored channel after channel: row y of channel c is at c * height + y, the index
// Decode uses.
bool LocateRows(TPsdCursor& c, const TPsdHeader& h, int used, size_t rowBytes, std::vector<TRowSpan>& rows,
                std::string& error) {
  const size_t height = h.Height;
  rows.resize(size_t(used) * height);
  if (h.Compression == 0) {
    if (uint64_t(used) * height * rowBytes > c.Remaining()) return Fail(error, "Truncated image data");
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = {c.Pos() + i * rowBytes, rowBytes};
    return true;
  }
  // RLE: a table of byte counts for every row of every channel, then data.
  const int countBytes = h.Version == 2 ? 4 : 2;
  // The table also lists channels that are not used, so the data starts after all of them: 4
  // channels of 100 rows in version 1 take 800 bytes.
  const uint64_t entries = uint64_t(h.Channels) * height;
  if (!c.Need(entries * countBytes)) return Fail(error, "Truncated row table");
  // Must be worked out before the first count is read, since reading moves Pos().
  uint64_t offset = c.Pos() + entries * countBytes;
  TPsdCursor& table = c;  // the counts are read in order, one per row
  // PackBits turns 2 bytes into at most 128, so a row shorter than this
  // cannot fill its width: refusing it early keeps a tiny file from
  // claiming a huge picture.
  const uint64_t minimum = (rowBytes + 127) / 128 * 2;
  for (size_t i = 0; i < rows.size(); ++i) {
    const uint64_t length = table.Read(countBytes);
    if (table.Failed) return Fail(error, "Truncated row table");
    // A 300-byte row needs at least (300 + 127) / 128 * 2 = 6 packed bytes. The std::min keeps the
    // subtraction from going below zero.
    if (length < minimum || length > c.In.Size() - std::min(offset, c.In.Size()))
      return Fail(error, "Bad row length");
    rows[i] = {offset, length};
    offset += length;
  }
  return true;
}

// The packed bytes of one row, read from the file in pieces: a row may
// claim far more bytes than its pixels need, and only those are read.
struct TPackedRow {
  codec::TByteSource& In;
  // The part of the row not yet fetched; End stops a bad row from reading on into the next one.
  uint64_t Pos, End;
  std::vector<uint8_t>& Buffer;
  // Buffer bytes from At up to Length are fetched but not consumed; when the two are equal, Fill
  // gets the next piece.
  size_t At = 0, Length = 0;

  bool Fill() {
    if (At < Length) return true;
    if (Pos >= End) return false;
    Length = In.ReadAt(Pos, Buffer.data(), size_t(std::min<uint64_t>(Buffer.size(), End - Pos)));
    Pos += Length;
    At = 0;
    return Length > 0;
  }
  bool Next(uint8_t& b) {
    if (!Fill()) return false;
    b = Buffer[At++];
    return true;
  }
  bool Copy(uint8_t* out, size_t n) {
    // A literal run may straddle two pieces, so it is copied in as many steps as there are
    // refills.
    while (n > 0) {
      if (!Fill()) return false;
      const size_t step = std::min(n, Length - At);
      std::memcpy(out, Buffer.data() + At, step);
      At += step, out += step, n -= step;
    }
    return true;
  }
};

// Unpacks PackBits until exactly outSize bytes are written; packed bytes left over are ignored. FE
// 41 02 01 02 03 gives 41 three times (1 - -2), then the three literals 01 02 03.
bool UnpackBits(TPackedRow& in, uint8_t* out, size_t outSize) {
  size_t o = 0;
  while (o < outSize) {
    uint8_t code;
    if (!in.Next(code)) return false;
    const int n = int8_t(code);
    if (n >= 0) {
      const size_t count = size_t(n) + 1;
      // A run that would pass the row's end fails instead of being cut, which keeps writes inside
      // out.
      if (count > outSize - o || !in.Copy(out + o, count)) return false;
      o += count;
    } else if (n != -128) {
      const size_t count = size_t(1 - n);
      uint8_t value;
      if (count > outSize - o || !in.Next(value)) return false;
      std::memset(out + o, value, count);
      o += count;
    }
  }
  return true;
}

// One row of one channel as 8-bit values.
void ToBytes(const uint8_t* in, int depth, int width, uint8_t* out) {
  switch (depth) {
    case 1:
      // The top bit is the leftmost pixel and a set bit is black: 0x80 gives one 0 and seven 255s.
      for (int x = 0; x < width; ++x) out[x] = (in[x >> 3] >> (7 - (x & 7)) & 1) ? 0 : 255;
      break;
    case 8:
      std::memcpy(out, in, size_t(width));
      break;
    case 16:
      // Samples are big-endian, so the first byte is the high one; the low byte is dropped without
      // rounding.
      for (int x = 0; x < width; ++x) out[x] = in[2 * x];
      break;
    case 32:
      for (int x = 0; x < width; ++x) {
        const uint32_t bits = uint32_t(in[4 * x]) << 24 | uint32_t(in[4 * x + 1]) << 16 |
                              uint32_t(in[4 * x + 2]) << 8 | in[4 * x + 3];
        float v;
        std::memcpy(&v, &bits, 4);
        v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // NaN becomes 0
        // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
        out[x] = uint8_t(v * 255.0f + 0.5f);
      }
      break;
  }
}

void CombineRow(const TPsdHeader& h, const std::vector<std::vector<uint8_t>>& ch, int alpha, int width,
                uint8_t* bgr) {
  for (int x = 0; x < width; ++x) {
    int r, g, b;
    switch (h.Mode) {
      case kIndexed: {
        const int i = ch[0][x];
        // The palette holds 256 reds, then 256 greens, then 256 blues.
        r = h.Palette[i], g = h.Palette[256 + i], b = h.Palette[512 + i];
        break;
      }
      case kRgb:
        r = ch[0][x], g = ch[1][x], b = ch[2][x];
        break;
      case kCmyk: {
        // Stored with 255 meaning no ink.
        const int k = ch[3][x];
        // Adding 127 rounds the division: 200 with k = 128 gives 25727 / 255 = 100.
        r = (ch[0][x] * k + 127) / 255, g = (ch[1][x] * k + 127) / 255, b = (ch[2][x] * k + 127) / 255;
        break;
      }
      default:
        r = g = b = ch[0][x];
    }
    if (alpha >= 0) {
      // The composite is matted against white; on black that is c - (1 - a).
      const int a = ch[alpha][x];
      // With a = 155, a stored 180 becomes 80. A stored 60 would become -40 and wrap in the
      // uint8_t cast, so it is held at 0.
      r = std::max(0, r - (255 - a)), g = std::max(0, g - (255 - a)), b = std::max(0, b - (255 - a));
    }
    bgr[3 * x] = uint8_t(b), bgr[3 * x + 1] = uint8_t(g), bgr[3 * x + 2] = uint8_t(r);
  }
}

bool Decode(codec::TByteSource& in, codec::THeader& header, TDIB* picture, std::string& error) {
  TPsdCursor c{in};
  TPsdHeader h;
  const bool known = ReadSections(c, h, error);
  // Set even on failure, with whatever size had been read by then.
  header = {h.Width, h.Height};
  if (!known || !picture) return known;
  TDIB& target = *picture;
  const int base = BaseChannels(h.Mode);
  // The flag alone is not enough: without an extra channel there would be no plane to read, so -1
  // turns matting off.
  const int alpha = h.Transparent && h.Channels > base ? base : -1;
  const int used = alpha >= 0 ? base + 1 : base;
  const int width = int(h.Width);
  // One-bit rows are padded to whole bytes: 10 pixels take 2.
  const size_t rowBytes = h.Depth == 1 ? (size_t(width) + 7) / 8 : size_t(width) * size_t(h.Depth / 8);
  std::vector<TRowSpan> rows;
  if (!LocateRows(c, h, used, rowBytes, rows, error)) return false;
  if (!codec::PrepareTarget(h.Width, h.Height, target, error)) return false;

  // PackBits normally adds about one byte per 128, so a usual row fits in pieces and needs a
  // single read.
  std::vector<uint8_t> row(rowBytes), pieces(rowBytes + rowBytes / 64 + 64);
  std::vector<std::vector<uint8_t>> channels(size_t(used), std::vector<uint8_t>(size_t(width), 0));
  for (int y = 0; y < int(h.Height); ++y) {
    for (int ch = 0; ch < used; ++ch) {
      const TRowSpan& span = rows[size_t(ch) * h.Height + size_t(y)];
      if (h.Compression == 1) {
        TPackedRow packed{in, span.Offset, span.Offset + span.Length, pieces};
        if (!UnpackBits(packed, row.data(), rowBytes)) return Fail(error, "Bad RLE data");
      } else if (in.ReadAt(span.Offset, row.data(), rowBytes) != rowBytes) {
        return Fail(error, "Truncated image data");
      }
      ToBytes(row.data(), h.Depth, width, channels[size_t(ch)].data());
    }
    CombineRow(h, channels, alpha, width, target.ScanLine(y));
  }
  return true;
}

}  // namespace

namespace codec {

bool ReadPsd(TByteSource& in, THeader& header, TDIB* target, std::string& error) {
  // The vectors are sized from numbers in the file and may throw when memory runs out.
  try {
    return Decode(in, header, target, error);
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "Photoshop file could not be read";
  }
  return false;
}

}  // namespace codec

bool ReadPsd(const uint8_t* data, size_t size, TDIB& target, std::string& error) {
  codec::TByteSource in(data, size);
  codec::THeader header;
  return codec::ReadPsd(in, header, &target, error);
}
