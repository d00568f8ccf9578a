#include "image/png_encode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "image/codec.h"

namespace {

// Random noise (deflate stores much of it), smooth ramps (long matches) and
// a flat area, so every kind of deflate block and filter shows up.
TDIB Mixed(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = d.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const int band = y * 3 / h;
      for (int k = 0; k < 3; ++k)
        p[k] = band == 0 ? uint8_t(rng()) : band == 1 ? uint8_t(x * (k + 1) + y) : uint8_t(40 * k);
    }
  }
  return d;
}

std::vector<uint8_t> Encode(const TDIB& picture, size_t pieceBytes) {
  std::vector<uint8_t> out;
  std::string error;
  TPngEncodeOptions options;
  options.PieceBytes = pieceBytes;
  const bool ok = EncodePng(
      picture,
      [&](const uint8_t* d, size_t n) {
        out.insert(out.end(), d, d + n);
        return true;
      },
      error, options);
  EXPECT_TRUE(ok) << error;
  return out;
}

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The IDAT data of a PNG file, concatenated (chunk CRCs checked).
std::vector<uint8_t> IdatStream(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> z;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t n = Be32(&file[at]);
    const uint8_t* type = &file[at + 4];
    EXPECT_EQ(crc32(0, type, n + 4), Be32(&file[at + 8 + n]));
    if (std::memcmp(type, "IDAT", 4) == 0) z.insert(z.end(), type + 4, type + 4 + n);
    at += 12 + n;
  }
  return z;
}

// The filter step as the PNG format defines it, with the choice rule of the
// header: the smallest sum of the bytes read as signed magnitudes, ties to
// the lower type.
std::vector<uint8_t> ReferenceFiltered(const TDIB& picture) {
  const int w = picture.Width(), n = 3 * w;
  std::vector<uint8_t> out, prev(static_cast<size_t>(n), 0), cur(static_cast<size_t>(n));
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* s = picture.ConstScanLine(y);
    for (int x = 0; x < w; ++x) cur[3 * x] = s[3 * x + 2], cur[3 * x + 1] = s[3 * x + 1], cur[3 * x + 2] = s[3 * x];
    std::vector<uint8_t> best;
    long bestSum = -1;
    for (int type = 0; type < 5; ++type) {
      std::vector<uint8_t> f(size_t(n) + 1, uint8_t(type));
      long sum = 0;
      for (int i = 0; i < n; ++i) {
        const int a = i >= 3 ? cur[i - 3] : 0, b = prev[i], c = i >= 3 ? prev[i - 3] : 0;
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        const int predictor[5] = {0, a, b, (a + b) / 2, paeth};
        f[size_t(i) + 1] = uint8_t(cur[i] - predictor[type]);
        sum += std::abs(int(int8_t(f[size_t(i) + 1])));
      }
      if (bestSum < 0 || sum < bestSum) bestSum = sum, best = f;
    }
    out.insert(out.end(), best.begin(), best.end());
    std::swap(prev, cur);
  }
  return out;
}

}  // namespace

// Pieces of one row each put seams at every kind of block end (stored blocks
// of noise, Huffman blocks ending at every bit position); the joined stream
// must be one valid zlib stream holding exactly the reference filter output,
// and the file must decode to the picture.
TEST(PngEncode, JoinedPiecesHoldTheFilteredRows) {
  for (auto [w, h] : {std::pair{1, 1}, {2, 3}, {5, 1}, {97, 40}, {300, 61}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const TDIB picture = Mixed(w, h, unsigned(w * 7 + h));
    const std::vector<uint8_t> expected = ReferenceFiltered(picture);
    for (size_t piece : {size_t(1), size_t(5000), size_t(4) << 20}) {
      const std::vector<uint8_t> file = Encode(picture, piece);
      const std::vector<uint8_t> z = IdatStream(file);
      std::vector<uint8_t> raw(expected.size() + 16);
      uLongf rawSize = uLongf(raw.size());
      ASSERT_EQ(uncompress(raw.data(), &rawSize, z.data(), uLong(z.size())), Z_OK) << "pieces of " << piece;
      raw.resize(rawSize);
      EXPECT_EQ(raw, expected) << "pieces of " << piece;
      TDIB back;
      std::string error;
      codec::TByteSource in(file.data(), file.size());
      codec::THeader header;
      ASSERT_TRUE(codec::ReadPng(in, header, &back, error)) << error;
      for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(back.ConstScanLine(y), picture.ConstScanLine(y), size_t(3) * w), 0) << y;
    }
  }
}

TEST(PngEncode, SameFileOnOneAndTwoThreads) {
  const TDIB picture = Mixed(211, 300, 3);
  SetWorkerThreads(1);
  const std::vector<uint8_t> one = Encode(picture, 20000);
  SetWorkerThreads(2);
  const std::vector<uint8_t> two = Encode(picture, 20000);
  SetWorkerThreads(0);
  EXPECT_EQ(one, two);
  // The row filter on its own picks as the reference does.
  std::vector<uint8_t> row(3 * 211 + 1);
  const std::vector<uint8_t> expected = ReferenceFiltered(picture);
  for (int y : {0, 1, 150, 299}) {
    FilterPngRow(picture, y, row.data());
    EXPECT_TRUE(std::equal(row.begin(), row.end(), expected.begin() + ptrdiff_t(y) * ptrdiff_t(row.size()))) << y;
  }
}

TEST(PngEncode, RefusedSinkAndWrongDepthFail) {
  std::string error;
  EXPECT_FALSE(EncodePng(Mixed(10, 10, 1), [](const uint8_t*, size_t) { return false; }, error));
  EXPECT_EQ(error, "The PNG data could not be written");
  EXPECT_FALSE(EncodePng(TDIB(4, 4, 8), [](const uint8_t*, size_t) { return true; }, error));
  EXPECT_FALSE(EncodePng(TDIB(), [](const uint8_t*, size_t) { return true; }, error));
}
