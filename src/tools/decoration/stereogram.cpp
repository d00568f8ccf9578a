#include "tools/decoration/stereogram.h"

#include <algorithm>
#include <cstring>

#include "common/parallel.h"
#include "image/files.h"

extern const unsigned char kStereoDepthMapPng[];
extern const size_t kStereoDepthMapPngSize;

namespace {

// One output pixel between the pixels a and b (3 bytes each) at fraction f
// of 256 toward b, without a rounding term. f = 0 is a plain copy and never
// reads b, which may not be written yet (or lie just past the row).
inline void Interpolate(uint8_t* out, const uint8_t* a, const uint8_t* b, int f) {
  if (f == 0) {
    out[0] = a[0], out[1] = a[1], out[2] = a[2];
    return;
  }
  for (int i = 0; i < 3; ++i) out[i] = uint8_t((a[i] * (256 - f) + b[i] * f) >> 8);
}

struct TStereoRow {
  const uint8_t* depth;    // Wd grey levels
  const uint8_t* pattern;  // Wp pixels
  uint8_t* out;            // Wd pixels
};

class TStereoBuilder {
 public:
  TStereoBuilder(int depthWidth, int patternWidth, int depth, int step, int reference)
      : wd_(depthWidth), wp_(patternWidth), a_(depth), b_(step), h_(reference), jc_(depthWidth / 2) {
    s0_ = int64_t(patternWidth) * 65536 / step;
    maxSeparation_ = int64_t(depthWidth / 2) * 256;
  }

  void Row(const TStereoRow& r) const {
    std::memcpy(r.out + 3 * jc_, r.pattern, 3);
    RightHalf(r);
    LeftHalf(r);
  }

 private:
  // The separation used for look-ups: between one pixel and half the width,
  // so that the depth look-ups and the linked pixels stay inside the row and
  // the right half links only to pixels already made.
  int64_t Limited(int64_t s) const { return std::clamp<int64_t>(s, 256, maxSeparation_); }

  void RightHalf(const TStereoRow& r) const {
    const int centre = r.depth[jc_];
    int64_t s = s0_ + int64_t(a_) * (h_ - centre);
    int prev = centre;
    // The running pattern position: column 1, fraction 0, modulo the width.
    int64_t u = (int64_t(16384 / wp_) * wp_ + 1) * 256;
    for (int x = jc_ + 1; x < wd_; ++x, u += b_) {
      // The depth half a separation to the left, with the previous pixel's
      // separation; then s = s0 + a * (h - d).
      const int d = r.depth[x - Limited(s) / 512];
      s -= int64_t(a_) * (d - prev);
      prev = d;
      const int64_t t = int64_t(256) * x - Limited(s);
      uint8_t* out = r.out + 3 * size_t(x);
      if (t < int64_t(256) * jc_) {
        const int p = int((u / 256) % wp_);
        Interpolate(out, r.pattern + 3 * p, r.pattern + 3 * ((p + 1) % wp_), int(u % 256));
      } else {
        const uint8_t* c0 = r.out + 3 * size_t(t / 256);
        Interpolate(out, c0, c0 + 3, int(t % 256));
      }
    }
  }

  void LeftHalf(const TStereoRow& r) const {
    const int centre = r.depth[jc_];
    int64_t s = s0_ + int64_t(a_) * (h_ - centre);
    int prev = centre;
    for (int x = jc_ - 1; x >= 0; --x) {
      const int d = r.depth[x + Limited(s) / 512];
      s -= int64_t(a_) * (d - prev);
      prev = d;
      const int64_t t = int64_t(256) * x + Limited(s);
      const uint8_t* c0 = r.out + 3 * size_t(t / 256);
      Interpolate(r.out + 3 * size_t(x), c0, c0 + 3, int(t % 256));
    }
  }

  int wd_, wp_, a_, b_, h_, jc_;
  int64_t s0_, maxSeparation_;
};

}  // namespace

int StereoPatternStep(int patternWidth, bool staticWidth, int sliceWidth) {
  if (!staticWidth) return 256;
  const int64_t b = int64_t(patternWidth) * 256 / std::max(1, sliceWidth);
  return int(std::clamp<int64_t>(b, 1, int64_t(1) << 30));
}

bool ComputeStereogram(const TDIB& depthMap, const TDIB& pattern, int depth, int step, TDIB& result,
                       const ProgressFn& progress) {
  if (depthMap.Empty() || pattern.Empty() || depthMap.Width() < kStereoMinDepthWidth) return false;
  const TDIB grey = depthMap.BitCount() == 8 ? depthMap : GreyPicture(depthMap);
  TDIB colours(pattern);
  if (colours.BitCount() != 24) colours.SetBitCount(24);
  const int wd = grey.Width(), hd = grey.Height(), hp = colours.Height();
  const int reference = grey.ConstScanLine(hd / 2)[wd / 2];
  const TStereoBuilder builder(wd, colours.Width(), std::clamp(depth, kStereoDepthMin, kStereoDepthMax),
                               std::max(1, step), reference);
  TDIB out(wd, hd, 24);
  // Row addresses are taken here: the row loop runs on several threads.
  const uint8_t* depthTop = grey.ConstScanLine(0);
  const uint8_t* patternTop = colours.ConstScanLine(0);
  uint8_t* outTop = out.ScanLine(0);
  const ptrdiff_t depthStride = grey.RowBytes(), patternStride = colours.RowBytes(),
                  outStride = out.RowBytes();
  ParallelRowsWithProgress(0, hd, progress, [&](int y) {
    builder.Row({depthTop - y * depthStride, patternTop - (y % hp) * patternStride, outTop - y * outStride});
  });
  result = out;
  return true;
}

TDIB BuiltinDepthMap() {
  TDIB picture;
  if (!LoadPictureFromMemory(kStereoDepthMapPng, kStereoDepthMapPngSize, picture)) return {};
  return GreyPicture(picture);
}
