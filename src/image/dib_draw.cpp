// Fill, DrawOpacity and DrawBlended: the pixel arithmetic every tool that
// composites pictures relies on.
#include <algorithm>

#include "common/fixed.h"
#include "image/blend.h"
#include "image/dib.h"

namespace {

// The region of the destination that receives source pixels, or empty.
struct DrawRegion {
  int x0, y0, x1, y1;  // destination, right/bottom exclusive
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

DrawRegion ClipDraw(const TDIB& dst, const TDIB& src, int x, int y, const TRect* sr, const TRect* dr) {
  TRect d = dr ? *dr : Rect(0, 0, dst.Width(), dst.Height());
  TRect s = sr ? *sr : Rect(0, 0, src.Width(), src.Height());
  d.Left = std::max(d.Left, 0);
  d.Top = std::max(d.Top, 0);
  d.Right = std::min(d.Right, dst.Width());
  d.Bottom = std::min(d.Bottom, dst.Height());
  s.Left = std::max(s.Left, 0);
  s.Top = std::max(s.Top, 0);
  s.Right = std::min(s.Right, src.Width());
  s.Bottom = std::min(s.Bottom, src.Height());
  // Source rectangle translated by (x, y), in 64 bits so far-away positions
  // cannot overflow.
  auto clamp = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  DrawRegion r{std::max(d.Left, clamp(int64_t(s.Left) + x)), std::max(d.Top, clamp(int64_t(s.Top) + y)),
               std::min(d.Right, clamp(int64_t(s.Right) + x)), std::min(d.Bottom, clamp(int64_t(s.Bottom) + y))};
  return r;
}

// Weight of a 32-bit source pixel: alpha + 1 at full opacity, else
// (o * (alpha + 1)) >> 8.
inline int AlphaWeight(int o, int alpha) { return o == 256 ? alpha + 1 : (o * (alpha + 1)) >> 8; }

}  // namespace

void TDIB::Fill(TColor color, int opacity, int keepMask) {
  if (Empty()) return;
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  const int w = Width();
  switch (BitCount()) {
    case 8:
      for (int y = 0; y < Height(); ++y) std::fill_n(ScanLine(y), w, uint8_t(r));
      break;
    case 24: {
      const bool kb = keepMask & 1, kg = keepMask & 2, kr = keepMask & 4;
      for (int y = 0; y < Height(); ++y) {
        uint8_t* p = ScanLine(y);
        if (!(keepMask & 7)) {
          for (int x = 0; x < w; ++x, p += 3) p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r);
          continue;
        }
        for (int x = 0; x < w; ++x, p += 3) {
          if (!kb) p[0] = uint8_t(b);
          if (!kg) p[1] = uint8_t(g);
          if (!kr) p[2] = uint8_t(r);
        }
      }
      break;
    }
    case 32: {
      const int o = std::clamp(opacity, 0, 256);
      if (o == 0) return;
      const int value[4] = {b, g, r, 255};
      for (int y = 0; y < Height(); ++y) {
        uint8_t* p = ScanLine(y);
        for (int x = 0; x < w; ++x, p += 4)
          for (int c = 0; c < 4; ++c) {
            if (keepMask & (1 << c)) continue;
            p[c] = o == 256 ? uint8_t(value[c]) : uint8_t(MoveToward(p[c], value[c], o));
          }
      }
      break;
    }
    default: break;  // other depths are not filled
  }
}

void TDIB::DrawOpacity(const TDIB& source, int x, int y, int opacity, const TRect* sourceRect,
                       const TRect* destRect) {
  const int o = std::min(opacity, 256);
  if (o <= 0 || source.Empty() || Empty()) return;
  const int db = BitCount(), sb = source.BitCount();
  if (!((db == 24 && (sb == 24 || sb == 32)) || (db == 8 && sb == 8))) return;
  const DrawRegion r = ClipDraw(*this, source, x, y, sourceRect, destRect);
  if (r.Empty()) return;
  // Keep the source alive and unchanged even when it is this image.
  const TDIB src(source);
  const int n = r.x1 - r.x0;
  for (int yy = r.y0; yy < r.y1; ++yy) {
    const uint8_t* s = src.ConstScanLine(yy - y);
    uint8_t* d = ScanLine(yy);
    if (db == 8) {
      s += r.x0 - x;
      d += r.x0;
      if (o == 256) std::copy_n(s, n, d);
      else
        for (int i = 0; i < n; ++i) d[i] = uint8_t(MoveToward(d[i], s[i], o));
    } else if (sb == 24) {
      s += 3 * (r.x0 - x);
      d += 3 * r.x0;
      if (o == 256) std::copy_n(s, 3 * n, d);
      else
        for (int i = 0; i < 3 * n; ++i) d[i] = uint8_t(MoveToward(d[i], s[i], o));
    } else {
      s += 4 * (r.x0 - x);
      d += 3 * r.x0;
      for (int i = 0; i < n; ++i, s += 4, d += 3) {
        const int e = AlphaWeight(o, s[3]);
        d[0] = uint8_t(MoveToward(d[0], s[0], e));
        d[1] = uint8_t(MoveToward(d[1], s[1], e));
        d[2] = uint8_t(MoveToward(d[2], s[2], e));
      }
    }
  }
}

void TDIB::DrawBlended(const TDIB& source, int x, int y, int mode, int opacity, const TRect* sourceRect,
                       const TRect* destRect) {
  if (mode <= 0 || mode >= kBlendModeCount) {
    if (mode == 0) DrawOpacity(source, x, y, opacity, sourceRect, destRect);
    return;
  }
  const int o = std::min(opacity, 256);
  if (o <= 0 || source.Empty() || Empty()) return;
  const int db = BitCount(), sb = source.BitCount();
  if (!((db == 24 && (sb == 24 || sb == 32 || sb == 8)) || (db == 8 && sb == 8))) return;
  const DrawRegion r = ClipDraw(*this, source, x, y, sourceRect, destRect);
  if (r.Empty()) return;
  const TDIB src(source);
  const int n = r.x1 - r.x0;
  const int sbytes = sb / 8;
  for (int yy = r.y0; yy < r.y1; ++yy) {
    const uint8_t* s = src.ConstScanLine(yy - y) + sbytes * (r.x0 - x);
    uint8_t* d = ScanLine(yy) + (db / 8) * r.x0;
    if (db == 8) BlendRow8(mode, s, d, n, o);
    else if (sb == 24) BlendRow24(mode, s, d, n, o);
    else if (sb == 32) BlendRow32(mode, s, d, n, o);
    else BlendRowGrey(mode, s, d, n, o);
  }
}
