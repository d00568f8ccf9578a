#include "image/png_encode.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "common/parallel.h"

namespace {

// ---- Row filters -------------------------------------------------------------

// Magnitude of a filtered byte read as signed: min(v, 256 - v).
[[gnu::always_inline]] inline uint8_t Magnitude(uint8_t v) { return std::min(v, uint8_t(-v)); }

[[gnu::always_inline]] inline int PaethPredictor(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// The four filtered versions of a row (sub, up, average, Paeth) into
// scratch, 4 * n bytes, and the magnitude sums of all five types, for
// kBpp bytes per pixel ("left" is kBpp bytes back). Written without
// branches so that the compiler turns it into vector code; the first pixel
// has no left neighbour and is done on its own.
template <int kBpp>
[[gnu::always_inline]] inline void FilterCandidates(const uint8_t* row, const uint8_t* prev, int n,
                                                    uint8_t* scratch, uint32_t sums[5]) {
  uint8_t *sub = scratch, *up = scratch + n, *avg = scratch + 2 * n, *pae = scratch + 3 * n;
  uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  const int first = std::min(n, kBpp);
  for (int i = 0; i < first; ++i) {
    const int x = row[i], b = prev[i];
    sub[i] = uint8_t(x);
    up[i] = uint8_t(x - b);
    avg[i] = uint8_t(x - (b >> 1));
    pae[i] = uint8_t(x - b);  // the predictor of (0, b, 0) is b
  }
  for (int i = kBpp; i < n; ++i) {
    const int x = row[i], a = row[i - kBpp], b = prev[i], c = prev[i - kBpp];
    sub[i] = uint8_t(x - a);
    up[i] = uint8_t(x - b);
    avg[i] = uint8_t(x - ((a + b) >> 1));
    pae[i] = uint8_t(x - PaethPredictor(a, b, c));
  }
  for (int i = 0; i < n; ++i) {
    s0 += Magnitude(row[i]);
    s1 += Magnitude(sub[i]);
    s2 += Magnitude(up[i]);
    s3 += Magnitude(avg[i]);
    s4 += Magnitude(pae[i]);
  }
  sums[0] = s0, sums[1] = s1, sums[2] = s2, sums[3] = s3, sums[4] = s4;
}

template <int kBpp>
void FilterCandidatesBase(const uint8_t* row, const uint8_t* prev, int n, uint8_t* scratch, uint32_t sums[5]) {
  FilterCandidates<kBpp>(row, prev, n, scratch, sums);
}
template <int kBpp>
__attribute__((target("avx2"))) void FilterCandidatesAvx2(const uint8_t* row, const uint8_t* prev, int n,
                                                          uint8_t* scratch, uint32_t sums[5]) {
  FilterCandidates<kBpp>(row, prev, n, scratch, sums);
}

using TFilterCandidatesFn = void (*)(const uint8_t*, const uint8_t*, int, uint8_t*, uint32_t*);

// The candidates' code for bpp bytes per pixel (1, 2, 3 or 6).
TFilterCandidatesFn FilterCandidatesFor(int bpp) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  switch (bpp) {
    case 1:
      return avx2 ? FilterCandidatesAvx2<1> : FilterCandidatesBase<1>;
    case 2:
      return avx2 ? FilterCandidatesAvx2<2> : FilterCandidatesBase<2>;
    case 6:
      return avx2 ? FilterCandidatesAvx2<6> : FilterCandidatesBase<6>;
    default:
      return avx2 ? FilterCandidatesAvx2<3> : FilterCandidatesBase<3>;
  }
}

// PNG stores red, green, blue; the picture holds blue, green, red.
void ToRgb(const uint8_t* bgr, uint8_t* rgb, int pixels) {
  for (int x = 0; x < pixels; ++x, bgr += 3, rgb += 3) {
    rgb[0] = bgr[2];
    rgb[1] = bgr[1];
    rgb[2] = bgr[0];
  }
}

// One row (n bytes) filtered against the row above it into out: the type
// byte, then n bytes.
void FilterRow(const uint8_t* row, const uint8_t* prev, int n, uint8_t* out, TFilterCandidatesFn candidates) {
  thread_local std::vector<uint8_t> scratch;
  scratch.resize(size_t(4) * n);
  uint32_t sums[5];
  candidates(row, prev, n, scratch.data(), sums);
  int best = 0;
  for (int t = 1; t < 5; ++t)
    if (sums[t] < sums[best]) best = t;
  out[0] = uint8_t(best);
  std::memcpy(out + 1, best == 0 ? row : scratch.data() + size_t(best - 1) * n, size_t(n));
}

// Rows y0..y1-1 of the picture filtered into out, one after another.
void FilterRows(const TPngSamples& picture, int y0, int y1, uint8_t* out) {
  const int bpp = picture.Channels * picture.BitDepth / 8, n = picture.Width * bpp;
  const TFilterCandidatesFn candidates = FilterCandidatesFor(bpp);
  std::vector<uint8_t> rows(size_t(2) * n, 0);  // the row above (zeros above the top), this row
  uint8_t *prev = rows.data(), *cur = rows.data() + n;
  if (y0 > 0) picture.Row(y0 - 1, prev);
  for (int y = y0; y < y1; ++y, out += n + 1) {
    picture.Row(y, cur);
    FilterRow(cur, prev, n, out, candidates);
    std::swap(prev, cur);
  }
}

// A 24-bit picture as the encoder's samples.
TPngSamples RgbSamples(const TDIB& picture) {
  TPngSamples s;
  s.Width = picture.Width(), s.Height = picture.Height();
  s.Row = [&picture](int y, uint8_t* out) { ToRgb(picture.ConstScanLine(y), out, picture.Width()); };
  return s;
}

// ---- Joining deflate pieces ---------------------------------------------------

// A complete raw deflate stream (s, n bytes) made to continue: the final
// block's last-block bit is cleared and an empty stored block brings the
// stream to a byte boundary (what zlib's sync flush emits), so the next
// piece's stream may follow directly. The block boundaries are found by
// decoding the stream with zlib, which stops at each one. s must have room
// for n + 5 bytes; returns the new length, 0 when the stream is malformed.
size_t MakeContinuable(uint8_t* s, size_t n) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return 0;
  z.next_in = s;
  z.avail_in = uInt(n);
  std::vector<uint8_t> sink(size_t(1) << 16);
  uint64_t blockBit = 0, lastBlockBit = 0, endBit = 0;
  bool found = false;
  while (!found) {
    z.next_out = sink.data();
    z.avail_out = uInt(sink.size());
    const int ret = inflate(&z, Z_BLOCK);
    if (ret != Z_OK && ret != Z_STREAM_END) break;
    // Bit 7: stopped at a block boundary; bit 6: the last block has been
    // read; bits 0-2: unused bits of the last byte taken.
    if (z.data_type & 128) {
      const uint64_t bit = uint64_t(z.next_in - s) * 8 - uint64_t(z.data_type & 7);
      if (z.data_type & 64) {
        lastBlockBit = blockBit;
        endBit = bit;
        found = true;
      } else {
        blockBit = bit;
      }
    }
    if (ret == Z_STREAM_END) break;
  }
  inflateEnd(&z);
  if (!found) return 0;
  s[lastBlockBit / 8] &= uint8_t(~(1u << (lastBlockBit % 8)));
  const size_t endByte = size_t(endBit / 8);
  const int used = int(endBit % 8);
  if (used) s[endByte] &= uint8_t((1u << used) - 1);
  // Three zero header bits (not last, stored), zero padding to the byte
  // boundary, then LEN = 0 and NLEN = 0xFFFF.
  size_t length = size_t((endBit + 3 + 7) / 8);
  if (length > endByte + (used ? 1 : 0)) s[length - 1] = 0;
  const uint8_t empty[4] = {0, 0, 0xFF, 0xFF};
  std::memcpy(s + length, empty, 4);
  return length + 4;
}

struct TPiece {
  int Y0 = 0, Y1 = 0;
  TPixelBlock Data;  // raw deflate, continuable unless last
  size_t Size = 0;
  uint32_t Adler = 1;
  size_t RawBytes = 0;
};

struct TCompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Filters and deflates one piece; false when memory runs out.
bool EncodePiece(const TPngSamples& picture, TPiece& piece, bool last, int level) {
  try {
    const size_t line = size_t(picture.Channels * picture.BitDepth / 8) * picture.Width + 1;
    piece.RawBytes = line * size_t(piece.Y1 - piece.Y0);
    TPixelBlock filtered = NewPixelBlock(piece.RawBytes);
    FilterRows(picture, piece.Y0, piece.Y1, filtered.get());
    piece.Adler = libdeflate_adler32(1, filtered.get(), piece.RawBytes);
    std::unique_ptr<libdeflate_compressor, TCompressorFree> c(libdeflate_alloc_compressor(level));
    if (!c) return false;
    const size_t bound = libdeflate_deflate_compress_bound(c.get(), piece.RawBytes);
    piece.Data = NewPixelBlock(bound + 5);  // MakeContinuable adds up to 5 bytes
    size_t n = libdeflate_deflate_compress(c.get(), filtered.get(), piece.RawBytes, piece.Data.get(), bound);
    if (n != 0 && !last) n = MakeContinuable(piece.Data.get(), n);
    piece.Size = n;
    return n != 0;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// ---- File structure ------------------------------------------------------------

void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// One chunk whose data is the concatenation of parts.
bool WriteChunk(const TPngSink& sink, const char type[4], std::initializer_list<std::pair<const uint8_t*, size_t>> parts) {
  size_t length = 0;
  for (const auto& p : parts) length += p.second;
  uint8_t head[8];
  Put32(head, uint32_t(length));
  std::memcpy(head + 4, type, 4);
  uint32_t crc = libdeflate_crc32(0, head + 4, 4);
  for (const auto& p : parts) crc = libdeflate_crc32(crc, p.first, p.second);
  uint8_t tail[4];
  Put32(tail, crc);
  if (!sink(head, 8)) return false;
  for (const auto& p : parts)
    if (p.second && !sink(p.first, p.second)) return false;
  return sink(tail, 4);
}

}  // namespace

void FilterPngRow(const TDIB& picture, int y, uint8_t* out) { FilterRows(RgbSamples(picture), y, y + 1, out); }

bool EncodePng(const TDIB& picture, const TPngSink& sink, std::string& error, const TPngEncodeOptions& options) {
  if (picture.Empty() || picture.BitCount() != 24) {
    error = "Only 24-bit pictures are written as PNG";
    return false;
  }
  picture.ConstBits();  // expands compressed data before the threads read rows
  return EncodePngSamples(RgbSamples(picture), sink, error, options);
}

bool EncodePngSamples(const TPngSamples& picture, const TPngSink& sink, std::string& error,
                      const TPngEncodeOptions& options) {
  const bool depthOk = picture.BitDepth == 8 || picture.BitDepth == 16;
  if (picture.Width <= 0 || picture.Height <= 0 || !depthOk || (picture.Channels != 1 && picture.Channels != 3) ||
      !picture.Row) {
    error = "Only grey and RGB samples of 8 or 16 bits are written as PNG";
    return false;
  }
  const int w = picture.Width, h = picture.Height;
  const size_t line = size_t(picture.Channels * picture.BitDepth / 8) * w + 1;
  const int rowsPerPiece = int(std::clamp<size_t>(options.PieceBytes / line, 1, size_t(h)));
  std::vector<TPiece> pieces(size_t((h + rowsPerPiece - 1) / rowsPerPiece));
  for (size_t i = 0; i < pieces.size(); ++i) {
    pieces[i].Y0 = int(i) * rowsPerPiece;
    pieces[i].Y1 = std::min(h, pieces[i].Y0 + rowsPerPiece);
  }
  std::atomic<bool> ok{true};
  ParallelTasks(int(pieces.size()), [&](int i) {
    if (!EncodePiece(picture, pieces[size_t(i)], size_t(i) + 1 == pieces.size(), options.Level)) ok = false;
  });
  if (!ok) {
    error = "Out of memory";
    return false;
  }

  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t ihdr[13];
  Put32(ihdr, uint32_t(w));
  Put32(ihdr + 4, uint32_t(h));
  // Bit depth, colour type (0 grey, 2 RGB), deflate, adaptive filters, no interlace.
  const uint8_t rest[5] = {uint8_t(picture.BitDepth), uint8_t(picture.Channels == 1 ? 0 : 2), 0, 0, 0};
  std::memcpy(ihdr + 8, rest, 5);
  const uint8_t zlibHeader[2] = {0x78, 0x9C};  // deflate, 32 KiB window, default level
  uint32_t adler = pieces[0].Adler;
  for (size_t i = 1; i < pieces.size(); ++i)
    adler = uint32_t(adler32_combine(adler, pieces[i].Adler, z_off_t(pieces[i].RawBytes)));
  uint8_t trailer[4];
  Put32(trailer, adler);

  bool written = sink(kSignature, 8) && WriteChunk(sink, "IHDR", {{ihdr, 13}});
  for (size_t i = 0; written && i < pieces.size(); ++i) {
    const TPiece& p = pieces[i];
    const bool first = i == 0, last = i + 1 == pieces.size();
    written = WriteChunk(sink, "IDAT",
                         {{zlibHeader, first ? 2 : 0}, {p.Data.get(), p.Size}, {trailer, last ? 4 : 0}});
  }
  written = written && WriteChunk(sink, "IEND", {});
  if (!written) {
    error = "The PNG data could not be written";
    return false;
  }
  return true;
}
