#include "tools/color/addimage.h"

#include <algorithm>
#include <cstdlib>

#include "common/parallel.h"
#include "tools/color/result.h"

namespace {

// Corners further out than this are refused when parsed, so sums of a
// position and an offset stay far inside int.
constexpr int kMaxCorner = 1 << 20;

int Wrap(int64_t v, int n) {
  const int64_t r = v % n;
  return int(r < 0 ? r + n : r);
}

// Division by the fuzziness f (1..768) as a multiplication: q = n * m >> 32
// with m = ceil(2^32 / f) equals n / f truncated for every n up to
// 768 x 255, since n (m f - 2^32) < 2^32 there.
struct TDivider {
  uint64_t M = 0;
  explicit TDivider(int f) : M(f > 0 ? ((uint64_t(1) << 32) + uint64_t(f) - 1) / uint64_t(f) : 0) {}
  int operator()(int n) const { return int((uint64_t(n) * M) >> 32); }
};

// One row of DrawColorKeyed: n pixels of add onto target.
void KeyedRow(const uint8_t* a, uint8_t* d, int n, int kb, int kg, int kr, int t, int f) {
  const int tf = t + f;
  const TDivider div(f);
  for (int i = 0; i < n; ++i, a += 3, d += 3) {
    const int dist = std::abs(a[0] - kb) + std::abs(a[1] - kg) + std::abs(a[2] - kr);
    if (dist >= tf) {
      d[0] = a[0], d[1] = a[1], d[2] = a[2];
    } else if (dist >= t) {
      // Only reachable with f > 0: the add pixel's weight grows from 0 at
      // t to f at t + f.
      const int keep = tf - dist, take = dist - t;
      for (int k = 0; k < 3; ++k) d[k] = uint8_t(div(keep * d[k]) + div(a[k] * take));
    }
  }
}

// Copies smaller than this (in pixels) are drawn on one thread: waking the
// other costs more than it saves, and add image draws up to 80 of them.
constexpr int64_t kParallelKeyedPixels = int64_t(1) << 18;

}  // namespace

void DrawColorKeyed(TDIB& target, const TDIB& add, int x, int y, TColor key, int t, int f) {
  if (target.Empty() || add.Empty() || target.BitCount() != 24 || add.BitCount() != 24) return;
  // No distance reaches 766: with t beyond it nothing is drawn.
  if (t > 765) return;
  const int w = target.Width(), h = target.Height();
  const int aw = std::min(add.Width(), w), ah = std::min(add.Height(), h);
  if (x <= -aw || x >= w || y <= -ah || y >= h) return;
  const int u0 = std::max(0, -x), u1 = std::min(aw, w - x);
  const int v0 = std::max(0, -y), v1 = std::min(ah, h - y);
  // Row addresses by arithmetic: ScanLine would copy a shared picture and
  // must not run on several threads at once.
  uint8_t* top = target.ScanLine(0);
  const uint8_t* addTop = add.ConstScanLine(0);
  const int stride = target.RowBytes(), addStride = add.RowBytes();
  const int kb = GetBValue(key), kg = GetGValue(key), kr = GetRValue(key);
  auto row = [&](int v) {
    const uint8_t* a = addTop - ptrdiff_t(v) * addStride + 3 * u0;
    uint8_t* d = top - ptrdiff_t(y + v) * stride + 3 * (x + u0);
    KeyedRow(a, d, u1 - u0, kb, kg, kr, t, f);
  };
  if (int64_t(v1 - v0) * (u1 - u0) < kParallelKeyedPixels)
    for (int v = v0; v < v1; ++v) row(v);
  else
    ParallelRows(v0, v1, row);
}

std::vector<TAddPlacement> AddPlacements(const TAddImageParams& p, int width, int height) {
  std::vector<TAddPlacement> list;
  if (width <= 0 || height <= 0) return list;
  const int n = std::clamp(p.Number, 0, kAddCopies);
  list.reserve(size_t(4 * n));
  for (int i = 0; i < n; ++i) {
    const int bx = Wrap(int64_t(p.Positions[size_t(i)].X) + p.Offset.X, width);
    const int by = Wrap(int64_t(p.Positions[size_t(i)].Y) + p.Offset.Y, height);
    list.push_back({bx, by, i});
    list.push_back({bx - width, by, i});
    list.push_back({bx, by - height, i});
    list.push_back({bx - width, by - height, i});
  }
  auto byY = [](int dir) {
    return [dir](const TAddPlacement& a, const TAddPlacement& b) {
      return a.Y != b.Y ? (dir > 0 ? a.Y < b.Y : a.Y > b.Y) : a.X < b.X;
    };
  };
  auto byX = [](int dir) {
    return [dir](const TAddPlacement& a, const TAddPlacement& b) {
      return a.X != b.X ? (dir > 0 ? a.X < b.X : a.X > b.X) : a.Y < b.Y;
    };
  };
  switch (p.Sort) {
    case TAddSort::Up:
      std::stable_sort(list.begin(), list.end(), byY(1));
      break;
    case TAddSort::Down:
      std::stable_sort(list.begin(), list.end(), byY(-1));
      break;
    case TAddSort::Left:
      std::stable_sort(list.begin(), list.end(), byX(1));
      break;
    case TAddSort::Right:
      std::stable_sort(list.begin(), list.end(), byX(-1));
      break;
    case TAddSort::None:
      break;
  }
  return list;
}

void ComputeAddImage(const TDIB& source, const TDIB& add, const TAddImageParams& p, TDIB& result,
                     std::vector<TAddPlacement>* placements, const ProgressFn& progress) {
  if (progress) progress(0.0);
  std::vector<TAddPlacement> list;
  if (!add.Empty() && !source.Empty()) list = AddPlacements(p, source.Width(), source.Height());
  if (list.empty()) {
    result = source;
  } else {
    TDIB layer = add;
    if (layer.BitCount() != 24) layer.SetBitCount(24);
    CopyToResult(source, result);
    const int t = KeyThreshold(p.Tolerance), f = KeyThreshold(p.Fuzziness);
    for (size_t k = 0; k < list.size(); ++k) {
      DrawColorKeyed(result, layer, list[k].X, list[k].Y, p.KeyColor, t, f);
      if (progress) progress(double(k + 1) / double(list.size()));
    }
  }
  if (progress) progress(1.0);
  if (placements) *placements = std::move(list);
}

void RandomizeAddPositions(TAddImageParams& p, int width, int height, std::mt19937& random) {
  if (width <= 0 || height <= 0) return;
  std::uniform_int_distribution<int> rx(0, width - 1), ry(0, height - 1);
  for (int i = 1; i < kAddCopies; ++i) {
    const int x = rx(random);
    p.Positions[size_t(i)] = {x, ry(random)};
  }
}

int AddCopyAt(const std::vector<TAddPlacement>& placements, int addWidth, int addHeight, int px, int py) {
  for (auto it = placements.rbegin(); it != placements.rend(); ++it)
    if (it->X <= px && px - it->X < addWidth && it->Y <= py && py - it->Y < addHeight) return it->Copy;
  return -1;
}

std::string FormatAddPositions(const TAddImageParams& p, int count) {
  std::string text;
  for (int i = 0; i < std::clamp(count, 0, kAddCopies); ++i) {
    if (i) text += ' ';
    text += std::to_string(p.Positions[size_t(i)].X) + "," + std::to_string(p.Positions[size_t(i)].Y);
  }
  return text;
}

bool ParseAddPositions(const std::string& text, TAddImageParams& p, int* count) {
  std::array<TPoint, kAddCopies> parsed{};
  int n = 0;
  const char* s = text.c_str();
  auto number = [&s](int& v) {
    char* end = nullptr;
    const long value = std::strtol(s, &end, 10);
    if (end == s || value < -kMaxCorner || value > kMaxCorner) return false;
    v = int(value);
    s = end;
    return true;
  };
  for (;;) {
    while (*s == ' ' || *s == ';' || *s == '\t') ++s;
    if (!*s) break;
    if (n == kAddCopies) return false;
    TPoint pt;
    if (!number(pt.X) || *s++ != ',' || !number(pt.Y)) return false;
    if (*s && *s != ' ' && *s != ';' && *s != '\t') return false;
    parsed[size_t(n++)] = pt;
  }
  std::copy(parsed.begin(), parsed.begin() + n, p.Positions.begin());
  if (count) *count = n;
  return true;
}
