#pragma once
// Planes of 16-bit samples, the material maps' working format, and the
// wrap-around blurs every map is built from.
//
// A plane's samples run 0..65535, row-major, top row first, without
// padding. Blurs treat a plane as one tile of an endless repetition: sample
// (x, y) has the neighbours (x + dx mod w, y + dy mod h), so a blur commutes
// with shifting the picture's edges. All arithmetic is on integers; results
// do not depend on the number of threads or the code path.
#include <cstdint>

#include "image/dib.h"

class TPlane16 {
 public:
  TPlane16() = default;
  // w x h samples, contents unspecified; throws std::bad_alloc when the
  // memory is not there and std::invalid_argument for a side below 1.
  TPlane16(int w, int h);
  TPlane16(TPlane16&&) noexcept = default;
  TPlane16& operator=(TPlane16&&) noexcept = default;

  int Width() const { return w_; }
  int Height() const { return h_; }
  bool Empty() const { return w_ == 0; }
  size_t Count() const { return size_t(w_) * size_t(h_); }
  uint16_t* Row(int y) { return data() + size_t(y) * size_t(w_); }
  const uint16_t* Row(int y) const { return data() + size_t(y) * size_t(w_); }
  uint16_t At(int x, int y) const { return Row(y)[x]; }

  // Allocates w x h unless the plane already has that size.
  void Resize(int w, int h);
  void Fill(uint16_t v);
  TPlane16 Clone() const;
  bool operator==(const TPlane16& o) const;

 private:
  uint16_t* data() const { return reinterpret_cast<uint16_t*>(bits_.get()); }
  int w_ = 0, h_ = 0;
  TPixelBlock bits_;
};

// A box mean over 2r + 1 samples is the sum S times the reciprocal
// M = floor(2^32 / (2r + 1)), rounded: (S * M + 2^31) >> 32. M never
// exceeds the true reciprocal, so a constant stays exactly that constant
// and no mean exceeds the largest sample.
constexpr uint32_t BoxReciprocal(int r) { return uint32_t((uint64_t(1) << 32) / uint64_t(2 * r + 1)); }
constexpr uint16_t BoxMean(uint32_t sum, uint32_t reciprocal) {
  return uint16_t((uint64_t(sum) * reciprocal + (uint64_t(1) << 31)) >> 32);
}

// Largest blur radius: sums of 2r + 1 samples stay within 32 bits.
constexpr int kMaxBlurRadius = 16384;

// The tent blur of radius r: two box means of 2r + 1 samples along each row
// (each pass rounded as BoxMean), then two along each column, all wrapping
// around. Its support is 4r + 1 samples each way; r = 0 copies. out is
// resized to in's size and must not be in.
void TentBlur(const TPlane16& in, int r, TPlane16& out);

// The same blur sample by sample with modular indices, for tests.
void TentBlurReference(const TPlane16& in, int r, TPlane16& out);

// The luminance of a 24-bit picture in 1/256 grey levels (0..65280):
// 54 red + 183 green + 19 blue (BT.709 in 256ths).
void Luminance(const TDIB& color, TPlane16& luma);
constexpr int kLumaRed = 54, kLumaGreen = 183, kLumaBlue = 19;

// The plane shifted like the shift-edges tool shifts a picture: sample
// (x, y) of the result is sample (x + dx mod w, y + dy mod h) of the plane.
TPlane16 ShiftPlane(const TPlane16& p, int dx, int dy);

// 8-bit sample of a 16-bit one, rounded: (v + 128) / 257 = round(v / 257).
constexpr uint8_t To8Bit(uint16_t v) { return uint8_t((uint32_t(v) + 128) / 257); }
