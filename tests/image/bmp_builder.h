#pragma once
// Builds BMP files byte by byte for the stream tests, so that every header
// field can be set to the value a test needs (including wrong ones).
#include <cstdint>
#include <vector>

struct BmpSpec {
  uint32_t headerSize = 40;  // 12 (core), 40, 108, 124 or anything else
  int32_t width = 1, height = 1;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t imageSize = 0;
  uint32_t colorsUsed = 0;
  std::vector<uint32_t> masks;   // after a 40-byte header, inside a larger one
  std::vector<uint8_t> palette;  // raw colour entries
  std::vector<uint8_t> pixels;
  bool fileHeader = true;
};

inline void BmpPut(std::vector<uint8_t>& v, uint32_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

inline std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
  std::vector<uint8_t> info;
  BmpPut(info, s.headerSize, 4);
  if (s.headerSize == 12) {
    BmpPut(info, uint32_t(s.width), 2);
    BmpPut(info, uint32_t(s.height), 2);
    BmpPut(info, 1, 2);
    BmpPut(info, s.bitCount, 2);
  } else {
    BmpPut(info, uint32_t(s.width), 4);
    BmpPut(info, uint32_t(s.height), 4);
    BmpPut(info, 1, 2);
    BmpPut(info, s.bitCount, 2);
    BmpPut(info, s.compression, 4);
    BmpPut(info, s.imageSize, 4);
    BmpPut(info, 0, 4);
    BmpPut(info, 0, 4);
    BmpPut(info, s.colorsUsed, 4);
    BmpPut(info, 0, 4);
    if (s.headerSize > 40) {
      for (uint32_t m : s.masks) BmpPut(info, m, 4);
      while (info.size() < s.headerSize) info.push_back(0);
    } else {
      for (uint32_t m : s.masks) BmpPut(info, m, 4);
    }
  }
  info.insert(info.end(), s.palette.begin(), s.palette.end());
  std::vector<uint8_t> out;
  if (s.fileHeader) {
    out.push_back('B');
    out.push_back('M');
    BmpPut(out, uint32_t(14 + info.size() + s.pixels.size()), 4);
    BmpPut(out, 0, 4);
    BmpPut(out, uint32_t(14 + info.size()), 4);
  }
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), s.pixels.begin(), s.pixels.end());
  return out;
}

// n colour entries of 4 (or 3) bytes: entry i = (i, i, i).
inline std::vector<uint8_t> GreyEntries(int n, int entrySize = 4) {
  std::vector<uint8_t> v;
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) v.push_back(uint8_t(i));
    if (entrySize == 4) v.push_back(0);
  }
  return v;
}
