/*
 * Places rotated text blocks and makes their shadow. TextBlockOrigin finds where the block's own
 * top-left corner goes so that the rotated bounding box meets the chosen edges or centre, and
 * TextLineOrigin steps from that point to a line along the same rotated axes. The y axis points
 * down, so a counter-clockwise turn takes an offset (x, y) to (x cos + y sin, y cos - x sin).
 * BoxBlur and SubtractShadow change their first image in place.
 */
#include "flag/text_layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

int NearestInt(double v) { return int(std::nearbyint(v)); }

namespace {
double Theta(int angle) { return (angle * 10) * M_PI / 1800.0; }
}  // namespace

TPoint TextBlockOrigin(int alignH, int alignV, int tw, int th, int maxW, int totalH, int angle) {
  const double t = Theta(angle);
  // (cw, -sw) is the rotated width vector and (sh, ch) the rotated height vector. At 90 degrees a
  // 100 x 20 block has sw = 100 and sh = 20, so top left gives the origin (0, 100) and the text
  // runs up from there to y = 0.
  const int cw = NearestInt(std::cos(t) * maxW), sw = NearestInt(std::sin(t) * maxW);
  const int ch = NearestInt(std::cos(t) * totalH), sh = NearestInt(std::sin(t) * totalH);
  int y0, x0;
  switch (alignV) {
    case kAlignTop:
      y0 = (sw > 0 ? sw : 0) - (ch < 0 ? ch : 0);
      break;
    case kAlignMiddle:
      y0 = (th - ch + sw) / 2;
      break;
    default:
      y0 = (sw < 0 ? th + sw : th) - (ch > 0 ? ch : 0);
      break;
  }
  switch (alignH) {
    case kAlignLeft:
      x0 = (sh < 0 ? -sh : 0) - (cw < 0 ? cw : 0);
      break;
    case kAlignCenter:
      x0 = (tw - cw - sh) / 2;
      break;
    default:
      x0 = (sh > 0 ? tw - sh : tw) - (cw > 0 ? cw : 0);
      break;
  }
  return {x0, y0};
}

TPoint TextLineOrigin(TPoint o, int alignH, int maxW, int w, int yy, int angle) {
  const double t = Theta(angle);
  const int dx = alignH == kAlignLeft ? 0 : (alignH == kAlignCenter ? (maxW - w) / 2 : maxW - w);
  const int lcw = NearestInt(std::cos(t) * dx), lsw = NearestInt(std::sin(t) * dx);
  const int lch = NearestInt(std::cos(t) * yy), lsh = NearestInt(std::sin(t) * yy);
  return {o.X + lcw + lsh, o.Y + lch - lsw};
}

void BoxBlur(TDIB& image, int radius) {
  if (radius <= 0 || image.Empty() || image.BitCount() != 24) return;
  const int w = image.Width(), h = image.Height();
  // Horizontal window sums first, then vertical sums of those; the count of
  // pixels inside is the product of the clipped extents, so the mean is
  // exact before the one final truncation.
  std::vector<int32_t> rows(size_t(w) * h * 3);
  // Entry 0 stays zero as the empty sum, so a window clipped at x = 0 needs no special case; the
  // other entries are rewritten for each row.
  std::vector<int32_t> prefix(size_t(w + 1) * 3);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = image.ConstScanLine(y);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) prefix[(x + 1) * 3 + c] = prefix[x * 3 + c] + s[x * 3 + c];
    int32_t* r = &rows[size_t(y) * w * 3];
    for (int x = 0; x < w; ++x) {
      const int a = std::max(0, x - radius), b = std::min(w, x + radius + 1);
      for (int c = 0; c < 3; ++c) r[x * 3 + c] = prefix[b * 3 + c] - prefix[a * 3 + c];
    }
  }
  std::vector<int32_t> col(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    const int a = std::max(0, y - radius), b = std::min(h, y + radius + 1);
    std::fill(col.begin(), col.end(), 0);
    for (int yy = a; yy < b; ++yy) {
      const int32_t* r = &rows[size_t(yy) * w * 3];
      for (int i = 0; i < w * 3; ++i) col[i] += r[i];
    }
    uint8_t* d = image.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const int cw = std::min(w, x + radius + 1) - std::max(0, x - radius);
      // The window holds at least the pixel itself, so n is not 0. Radius 1 gives 4 in the corner
      // of a larger image and 9 inside it.
      const int n = cw * (b - a);
      for (int c = 0; c < 3; ++c) d[x * 3 + c] = uint8_t(col[x * 3 + c] / n);
    }
  }
}

void SubtractShadow(TDIB& target, const TDIB& shadow) {
  // A mismatch in size or depth leaves the target as it is.
  if (target.Width() != shadow.Width() || target.Height() != shadow.Height()) return;
  if (target.BitCount() != 24 || shadow.BitCount() != 24) return;
  for (int y = 0; y < target.Height(); ++y) {
    const uint8_t* s = shadow.ConstScanLine(y);
    uint8_t* d = target.ScanLine(y);
    for (int i = 0; i < target.Width() * 3; ++i) d[i] = uint8_t(std::max(0, d[i] - s[i]));
  }
}
