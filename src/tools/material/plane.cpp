#include "tools/material/plane.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "common/fixed.h"
#include "common/parallel.h"
#include "common/scratch.h"

TPlane16::TPlane16(int w, int h) { Resize(w, h); }

void TPlane16::Resize(int w, int h) {
  if (w == w_ && h == h_ && bits_) return;
  if (w < 1 || h < 1) throw std::invalid_argument("plane side below 1");
  bits_ = NewPixelBlock(size_t(w) * size_t(h) * 2);
  w_ = w, h_ = h;
}

void TPlane16::Fill(uint16_t v) { std::fill(data(), data() + Count(), v); }

TPlane16 TPlane16::Clone() const {
  TPlane16 c;
  if (Empty()) return c;
  c.Resize(w_, h_);
  std::memcpy(c.data(), data(), Count() * 2);
  return c;
}

bool TPlane16::operator==(const TPlane16& o) const {
  if (w_ != o.w_ || h_ != o.h_) return false;
  return Empty() || std::memcmp(data(), o.data(), Count() * 2) == 0;
}

namespace {

// One box mean along a row: ext holds the row extended by r samples on each
// side (ext[j] = row[(j - r) mod w]) plus one spare, so the running sum
// needs no index arithmetic.
void BoxAlongRow(const uint16_t* ext, uint16_t* out, int w, int r, uint32_t reciprocal) {
  uint32_t s = 0;
  for (int j = 0; j <= 2 * r; ++j) s += ext[j];
  for (int x = 0; x < w; ++x) {
    out[x] = BoxMean(s, reciprocal);
    s += uint32_t(ext[x + 2 * r + 1]) - ext[x];
  }
}

void ExtendRow(const uint16_t* row, int w, int r, uint16_t* ext) {
  const int n = w + 2 * r + 1;
  int src = WrapIndex(-r, w);
  for (int j = 0; j < n;) {
    const int run = std::min(n - j, w - src);
    std::memcpy(ext + j, row + src, size_t(run) * 2);
    j += run;
    src = 0;
  }
}

// Two box passes along every row of in into out.
void TentRows(const TPlane16& in, int r, TPlane16& out) {
  const int w = in.Width();
  const uint32_t m = BoxReciprocal(r);
  TThreadScratch<uint16_t> scratch;
  ParallelRows(0, in.Height(), [&](int y) {
    std::vector<uint16_t>& ext = scratch.Get(size_t(w + 2 * r + 1), 0);
    std::vector<uint16_t>& once = scratch.Get(size_t(w), 1);
    ExtendRow(in.Row(y), w, r, ext.data());
    BoxAlongRow(ext.data(), once.data(), w, r, m);
    ExtendRow(once.data(), w, r, ext.data());
    BoxAlongRow(ext.data(), out.Row(y), w, r, m);
  });
}

// One output row of the column pass: the means of the column sums, then the
// sums moved down by a row.
void BoxColumnsStep(const uint16_t* __restrict add, const uint16_t* __restrict sub, uint32_t* __restrict sums,
                    uint16_t* __restrict out, int w, uint32_t reciprocal) {
  for (int x = 0; x < w; ++x) {
    out[x] = BoxMean(sums[x], reciprocal);
    sums[x] += uint32_t(add[x]) - sub[x];
  }
}

void AddRow(const uint16_t* __restrict row, uint32_t* __restrict sums, int w) {
  for (int x = 0; x < w; ++x) sums[x] += row[x];
}

// One box pass down every column of in into out. Each band of rows starts
// its own column sums; sums of integers are exact, so the bands' borders
// leave no trace.
void BoxColumns(const TPlane16& in, int r, TPlane16& out) {
  const int w = in.Width(), h = in.Height();
  const uint32_t m = BoxReciprocal(r);
  const int bands = std::max(1, std::min(WorkerThreads(), h / kMinParallelRows));
  ParallelTasks(bands, [&](int b) {
    const int y0 = int(int64_t(h) * b / bands), y1 = int(int64_t(h) * (b + 1) / bands);
    std::vector<uint32_t> sums(size_t(w), 0);
    uint32_t* s = sums.data();
    for (int k = -r; k <= r; ++k) AddRow(in.Row(WrapIndex(y0 + k, h)), s, w);
    for (int y = y0; y < y1; ++y)
      BoxColumnsStep(in.Row(WrapIndex(y + r + 1, h)), in.Row(WrapIndex(y - r, h)), s, out.Row(y), w, m);
  });
}

}  // namespace

void TentBlur(const TPlane16& in, int r, TPlane16& out) {
  out.Resize(in.Width(), in.Height());
  r = std::clamp(r, 0, kMaxBlurRadius);
  if (r == 0) {
    ParallelRows(0, in.Height(),
                 [&](int y) { std::memcpy(out.Row(y), in.Row(y), size_t(in.Width()) * 2); });
    return;
  }
  TPlane16 columns(in.Width(), in.Height());
  TentRows(in, r, out);
  BoxColumns(out, r, columns);
  BoxColumns(columns, r, out);
}

void TentBlurReference(const TPlane16& in, int r, TPlane16& out) {
  const int w = in.Width(), h = in.Height();
  r = std::clamp(r, 0, kMaxBlurRadius);
  out = in.Clone();
  if (r == 0) return;
  const uint32_t m = BoxReciprocal(r);
  TPlane16 t(w, h);
  for (int pass = 0; pass < 4; ++pass) {
    const bool rows = pass < 2;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t s = 0;
        for (int k = -r; k <= r; ++k)
          s += rows ? out.At(WrapIndex(x + k, w), y) : out.At(x, WrapIndex(y + k, h));
        t.Row(y)[x] = BoxMean(s, m);
      }
    std::swap(out, t);
  }
}

namespace {

void LuminanceRow(const uint8_t* __restrict bgr, uint16_t* __restrict out, int w) {
  for (int x = 0; x < w; ++x)
    out[x] = uint16_t(kLumaBlue * bgr[3 * x] + kLumaGreen * bgr[3 * x + 1] + kLumaRed * bgr[3 * x + 2]);
}

}  // namespace

void Luminance(const TDIB& color, TPlane16& luma) {
  luma.Resize(color.Width(), color.Height());
  color.ConstBits();  // expands shared or compressed data before the threads read
  ParallelRows(0, color.Height(),
               [&](int y) { LuminanceRow(color.ConstScanLine(y), luma.Row(y), color.Width()); });
}

TPlane16 ShiftPlane(const TPlane16& p, int dx, int dy) {
  const int w = p.Width(), h = p.Height();
  TPlane16 out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.Row(y)[x] = p.At(WrapIndex(x + dx, w), WrapIndex(y + dy, h));
  return out;
}
