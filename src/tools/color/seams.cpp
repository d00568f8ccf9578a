#include "tools/color/seams.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

int Channel(TColor c, int k) { return int((c >> (8 * k)) & 255); }

// The largest scaled departure, over the three channels, of the pixel b next
// to the seam from the line through its neighbours a (same side) and c
// (across), relative to the slope from a to b.
int Departure(TColor a, TColor b, TColor c) {
  int best = 0;
  for (int k = 0; k < 3; ++k) {
    const int ak = Channel(a, k), bk = Channel(b, k), ck = Channel(c, k);
    const int v = 8 * std::abs(2 * bk - ak - ck) / (std::abs(ak - bk) + 2);
    if (v > best) best = v;
  }
  return best;
}

// The colour value of a 24-bit pixel at p (blue, green, red in memory).
TColor Pixel24(const uint8_t* p) { return RGB(p[2], p[1], p[0]); }

int ScoreFromAverage(int64_t average) { return int(100.0 * std::exp(-double(average) / 100.0)); }

// Sum of the jumps across the seam; lines run along the seam.
int64_t SeamSum(const TDIB& image, TSeamDirection direction) {
  const int w = image.Width(), h = image.Height();
  int64_t sum = 0;
  if (direction == TSeamDirection::Horizontal) {
    for (int y = 0; y < h; ++y) {
      if (image.BitCount() == 24) {
        const uint8_t* row = image.ConstScanLine(y);
        sum +=
            SeamJump(Pixel24(row + 3 * (w - 2)), Pixel24(row + 3 * (w - 1)), Pixel24(row), Pixel24(row + 3));
      } else {
        sum += SeamJump(image.GetPixel(w - 2, y), image.GetPixel(w - 1, y), image.GetPixel(0, y),
                        image.GetPixel(1, y));
      }
    }
    return sum;
  }
  if (image.BitCount() == 24) {
    const uint8_t *p = image.ConstScanLine(h - 2), *q = image.ConstScanLine(h - 1),
                  *r = image.ConstScanLine(0), *s = image.ConstScanLine(1);
    for (int x = 0; x < 3 * w; x += 3)
      sum += SeamJump(Pixel24(p + x), Pixel24(q + x), Pixel24(r + x), Pixel24(s + x));
  } else {
    for (int x = 0; x < w; ++x)
      sum += SeamJump(image.GetPixel(x, h - 2), image.GetPixel(x, h - 1), image.GetPixel(x, 0),
                      image.GetPixel(x, 1));
  }
  return sum;
}

}  // namespace

int SeamJump(TColor p, TColor q, TColor r, TColor s) { return Departure(p, q, r) + Departure(s, r, q); }

int SeamScore(const TDIB& image, TSeamDirection direction) {
  if (image.Empty()) return 0;
  const bool horizontal = direction == TSeamDirection::Horizontal;
  const int across = horizontal ? image.Width() : image.Height();
  const int along = horizontal ? image.Height() : image.Width();
  // Too narrow to have two pixels on each side: the largest 32-bit sum, as
  // if every line jumped as far as it can.
  const int64_t sum = across <= 2 ? INT_MAX : SeamSum(image, direction);
  return ScoreFromAverage(sum / along);
}

bool IsSeamless(const TDIB& image, TSeamScores& scores) {
  scores.Horizontal = SeamScore(image, TSeamDirection::Horizontal);
  scores.Vertical = SeamScore(image, TSeamDirection::Vertical);
  return scores.Horizontal >= kSeamlessThreshold && scores.Vertical >= kSeamlessThreshold;
}

std::string HtmlColorAttribute(TColor color) {
  char text[32];
  std::snprintf(text, sizeof text, "bgcolor=\"#%02X%02X%02X\"", GetRValue(color), GetGValue(color),
                GetBValue(color));
  return text;
}
