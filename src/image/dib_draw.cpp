// Fill, DrawOpacity and DrawBlended: the pixel arithmetic every tool that
// composites pictures relies on.
#include <algorithm>
#include <cstring>
#include <vector>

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
               std::min(d.Right, clamp(int64_t(s.Right) + x)),
               std::min(d.Bottom, clamp(int64_t(s.Bottom) + y))};
  return r;
}

// The draw pairs (destination <- source bit counts) that have a row kernel.
// The opacity draw has no 24 <- 8 pair; the blend modes have.
bool Drawable(int db, int sb, bool blend) {
  return (db == 24 && (sb == 24 || sb == 32 || (blend && sb == 8))) || (db == 8 && sb == 8);
}

// Clips, then runs the mode's row kernel on every row of the region; mode 0
// is the opacity draw.
void DrawRows(TDIB& dst, const TDIB& source, int x, int y, int mode, int opacity, const TRect* sourceRect,
              const TRect* destRect) {
  const int o = std::min(opacity, 256);
  if (o <= 0 || source.Empty() || dst.Empty()) return;
  const int db = dst.BitCount(), sb = source.BitCount();
  if (!Drawable(db, sb, mode != 0)) return;
  const DrawRegion r = ClipDraw(dst, source, x, y, sourceRect, destRect);
  if (r.Empty()) return;
  // A second reference keeps the source's pixels as they were when it is
  // the destination itself: the first ScanLine below copies the destination.
  const TDIB src(source);
  const int n = r.x1 - r.x0, sbytes = sb / 8, dbytes = db / 8;
  const auto row = db == 8 ? BlendRow8 : sb == 24 ? BlendRow24 : sb == 32 ? BlendRow32 : BlendRowGrey;
  // Bottom row first: rows are stored bottom-up, so the loop walks memory
  // forward, as the hardware prefetchers expect.
  for (int yy = r.y1 - 1; yy >= r.y0; --yy) {
    const uint8_t* s = src.ConstScanLine(yy - y) + sbytes * (r.x0 - x);
    row(mode, s, dst.ScanLine(yy) + dbytes * r.x0, n, o);
  }
}

}  // namespace

void TDIB::Fill(TColor color, int opacity, int keepMask) {
  if (Empty()) return;
  const int bits = BitCount();
  if (bits == 8) {
    for (int y = 0; y < Height(); ++y) std::memset(ScanLine(y), GetRValue(color), size_t(Width()));
    return;
  }
  if (bits != 24 && bits != 32) return;  // other depths are not filled
  // 24 bits ignore the opacity and have no alpha byte to keep.
  const int o = bits == 24 ? 256 : std::clamp(opacity, 0, 256);
  if (o == 0) return;
  // One row of the colour's bytes and of the kept-byte mask, then every row
  // is combined with them by whole bytes.
  const int bpp = bits / 8, n = Width() * bpp;
  const uint8_t value[4] = {uint8_t(GetBValue(color)), uint8_t(GetGValue(color)), uint8_t(GetRValue(color)),
                            255};
  std::vector<uint8_t> colour(static_cast<size_t>(n)), keep(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    keep[i] = (keepMask >> (i % bpp)) & 1 ? 0xFF : 0;
    colour[i] = value[i % bpp] & ~keep[i];
  }
  for (int y = Height() - 1; y >= 0; --y) {  // bottom-up, in memory order
    uint8_t* p = ScanLine(y);
    if (o < 256) {
      for (int i = 0; i < n; ++i)
        if (!keep[i]) p[i] = uint8_t(MoveToward(p[i], colour[i], o));
    } else if (keepMask & ((1 << bpp) - 1)) {
      for (int i = 0; i < n; ++i) p[i] = uint8_t((p[i] & keep[i]) | colour[i]);
    } else {
      std::memcpy(p, colour.data(), size_t(n));
    }
  }
}

void TDIB::DrawOpacity(const TDIB& source, int x, int y, int opacity, const TRect* sourceRect,
                       const TRect* destRect) {
  DrawRows(*this, source, x, y, 0, opacity, sourceRect, destRect);
}

void TDIB::DrawBlended(const TDIB& source, int x, int y, int mode, int opacity, const TRect* sourceRect,
                       const TRect* destRect) {
  if (mode >= 0 && mode < kBlendModeCount) DrawRows(*this, source, x, y, mode, opacity, sourceRect, destRect);
}
