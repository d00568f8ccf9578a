/*
 * Computes the geometry of a tiled, zoomed picture and writes it with its rulers into 32-bit
 * pixels. RenderWallPaper draws the rulers first, then builds one source index per target column
 * and row with BuildMap and fills the remaining area from these two tables. Rulers and tiles take
 * their spacing from the same zoom and wrap rules, which keeps ticks aligned with the picture; a
 * change to ZoomedSize or CellSize therefore affects both. The remaining functions convert DIBs to
 * display pixels and generate and colour a background tile.
 */
#include "shell/core/WallPaperRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int ClampZoom(int zoom) { return std::clamp(zoom, kMinZoom, kMaxZoom); }

int ZoomedSize(int size, int zoom) {
  if (size <= 0) return 0;
  // The product is taken in 64 bits so that large sizes do not overflow. 7 pixels at 150 % give
  // 10; 3 pixels at 10 % would give 0 and are raised to 1.
  return std::max(1, int(int64_t(size) * zoom / 100));
}

int CellSize(int size, int zoom, bool borderLines) {
  if (size <= 0) return 0;
  return ZoomedSize(size, zoom) + (borderLines ? 1 : 0);
}

int WrapOffset(int value, int cell) {
  if (cell <= 0) return 0;
  // In C++ the remainder takes the sign of the dividend: -3 % 10 is -3, which becomes 7 below.
  int r = value % cell;
  return r < 0 ? r + cell : r;
}

int RescaleOffset(int offset, int newZoom, int oldZoom) {
  if (oldZoom <= 0) return 0;
  // Truncates: 33 at 200 % becomes 16 at 100 %. The result is not wrapped into the new cell here.
  return int(int64_t(offset) * newZoom / oldZoom);
}

TPoint PicturePointAt(int x, int y, const TViewState& s, int pictureWidth, int pictureHeight) {
  return {WrapOffset(x + s.StartX, pictureWidth), WrapOffset(y + s.StartY, pictureHeight)};
}

// ---------------------------------------------------------------- rulers

int RulerTickStep(int zoom) {
  // The clamp also guarantees that the loop ends, as a zoom of 0 would never reach 32. At 100 %, h
  // = 1 spans 10 pixels, so h becomes 10; at 400 % it spans 40 and h stays 1.
  zoom = ClampZoom(zoom);
  int h = 1;
  while (int64_t(10) * h * zoom / 100 < 32) h *= 10;
  return h;
}

int RulerLabelStep(int zoom) {
  int h = RulerTickStep(zoom);
  // At 100 %, h is 10 and 5 h spans 50 pixels, so labels come every 50. At 400 %, h is 1 and 5 h
  // spans only 20, so they come every 10.
  return int64_t(5) * h * ClampZoom(zoom) / 100 >= 33 ? 5 * h : 10 * h;
}

std::vector<TRulerMark> RulerMarks(int pictureSize, int zoom, int start, int length, bool borderLines) {
  std::vector<TRulerMark> marks;
  if (pictureSize <= 0 || length <= 0) return marks;
  zoom = ClampZoom(zoom);
  const int h = RulerTickStep(zoom), labelStep = RulerLabelStep(zoom);
  const int bw = borderLines ? 1 : 0;
  const int cell = CellSize(pictureSize, zoom, borderLines);
  start = WrapOffset(start, cell);
  auto posOf = [&](int v) { return int(int64_t(v) * zoom / 100); };

  // First multiple of h whose tick lies at or after the area's first pixel.
  int tile = -start;
  // The scroll offset in picture pixels, rounded down; tile holds the view position of the current
  // tile's start, which is zero or negative at first.
  int v = int(int64_t(start) * 100 / zoom);
  // Rounds up to a multiple of h. The loop below then skips a tick that truncation left just
  // before the area: at 300 % with start 31, v = 10 lies at 30 - 31 = -1, so v moves on to 20.
  v = (v + h - 1) / h * h;
  while (v < pictureSize && tile + posOf(v) < 0) v += h;
  // No tick is left in the partly visible tile, so the count restarts at 0 in the next one.
  if (v >= pictureSize) {
    v = 0;
    tile += cell;
  }
  auto digits = [](int value) {
    int n = 1;
    while (value >= 10) value /= 10, ++n;
    return n;
  };
  while (tile + posOf(v) < length) {
    TRulerMark m;
    m.Pos = tile + posOf(v);
    m.Value = v;
    // With h = 10, multiples of 100 are full, other multiples of 50 are half and the rest are
    // small.
    m.Type = v % (10 * h) == 0 ? TRulerMark::Full : v % (5 * h) == 0 ? TRulerMark::Half : TRulerMark::Small;
    m.TileEdge = v == 0;
    // The text needs about 7 pixels per digit plus 4, converted to picture pixels, and must end
    // before the tile does. At 100 %, 150 needs 25: it is labelled in a picture 200 wide but not
    // in one 170 wide.
    m.Label = v % labelStep == 0 && v + (7 * digits(v) + 4) * 100 / zoom < pictureSize;
    marks.push_back(m);
    v += h;
    if (v >= pictureSize) {
      v = 0;
      tile += bw + ZoomedSize(pictureSize, zoom);
    }
  }
  return marks;
}

// Our own digits: 5 x 7, bit 4 is the leftmost column.
const uint8_t kRulerDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
};

namespace {

void FillRect(const TPixelPlane& t, int x0, int y0, int x1, int y1, uint32_t c) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, t.Width), y1 = std::min(y1, t.Height);
  for (int y = y0; y < y1; ++y) std::fill(t.Row(y) + x0, t.Row(y) + x1, c);
}

void Plot(const TPixelPlane& t, int x, int y, uint32_t c, int minX, int minY) {
  // The minimum keeps ticks and digits of one ruler out of the corner square and the other ruler.
  if (x >= minX && y >= minY && x < t.Width && y < t.Height) t.Row(y)[x] = c;
}

// Top ruler digit at (x, y) upright; left ruler digit turned a quarter
// counterclockwise, so the number reads from bottom to top.
void DrawDigit(const TPixelPlane& t, int d, int x, int y, bool turned) {
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 5; ++c) {
      if (!(kRulerDigits[d][r] & (0x10 >> c))) continue;
      // Turned, bitmap rows run along x and columns run upwards: the top left dot lands at (x, y +
      // 4).
      if (turned)
        Plot(t, x + r, y + 4 - c, kDisplayBlack, 0, kRulerSize);
      else
        Plot(t, x + c, y + r, kDisplayBlack, kRulerSize, 0);
    }
}

// One ruler, drawn along x (top) or along y (left, "turned").
void DrawRuler(const TPixelPlane& t, int pictureSize, const TViewState& s, int start, bool turned) {
  const int length = (turned ? t.Height : t.Width) - kRulerSize;
  if (length <= 0) return;
  if (turned) {
    FillRect(t, 0, kRulerSize, kRulerSize, t.Height, kDisplayWhite);
    // The innermost pixel column is the black edge between ruler and picture.
    FillRect(t, kRulerSize - 1, kRulerSize, kRulerSize, t.Height, kDisplayBlack);
  } else {
    FillRect(t, kRulerSize, 0, t.Width, kRulerSize, kDisplayWhite);
    FillRect(t, kRulerSize, kRulerSize - 1, t.Width, kRulerSize, kDisplayBlack);
  }
  const int bw = s.BorderLines ? 1 : 0;
  auto line = [&](int pos, int from) {
    // Positions outside the ruler are expected: the extra line at a tile edge falls before 0 when
    // the tile starts at the area's first pixel.
    if (pos < 0 || pos >= length) return;
    for (int k = from; k < kRulerSize; ++k)
      if (turned)
        Plot(t, k, kRulerSize + pos, kDisplayBlack, 0, kRulerSize);
      else
        Plot(t, kRulerSize + pos, k, kDisplayBlack, kRulerSize, 0);
  };
  for (const TRulerMark& m : RulerMarks(pictureSize, s.Zoom, start, length, s.BorderLines)) {
    // The number is where the tick begins across the ruler's 15 pixels, so full, half and small
    // ticks are 15, 6 and 3 pixels long.
    line(m.Pos, m.Type == TRulerMark::Full ? 0 : m.Type == TRulerMark::Half ? 9 : 12);
    // Marks the last picture pixel of the previous tile. With border lines the border pixel lies
    // between: an edge tick at 101 gets its partner at 99, without them at 100.
    if (m.TileEdge) line(m.Pos - 1 - bw, 0);
    if (!m.Label) continue;
    char text[12];
    int n = 0;
    // The test for n == 0 gives the value 0 its one digit. The entries are numbers from 0 to 9,
    // not characters.
    for (int v = m.Value; n == 0 || v > 0; v /= 10) text[n++] = char(v % 10);  // last digit first
    int p = kRulerSize + m.Pos + 2;
    if (turned) {
      // Going down the ruler, the last digit comes first, since the turned text reads upwards; the
      // top ruler walks the array backwards instead. A step of 6 is five dots and a gap.
      for (int i = 0; i < n; ++i, p += 6) DrawDigit(t, text[i], 1, p, true);
    } else {
      for (int i = n - 1; i >= 0; --i, p += 6) DrawDigit(t, text[i], p, 1, false);
    }
  }
}

// Source column (or -1 for the border line) of every column of the area.
void BuildMap(std::vector<int>& map, int areaLength, int start, int pictureSize, int zoom, bool borderLines) {
  const int zoomed = ZoomedSize(pictureSize, zoom);
  const int cell = zoomed + (borderLines ? 1 : 0);
  map.resize(size_t(std::max(areaLength, 0)));
  int u = WrapOffset(start, cell);
  for (int i = 0; i < areaLength; ++i) {
    // Three pixels at 200 % give 0, 0, 1, 1, 2, 2, then -1 if there is a border line. The width
    // test keeps the unscaled case free of division.
    map[i] = u >= zoomed ? -1 : zoomed == pictureSize ? u : int(int64_t(u) * pictureSize / zoomed);
    if (++u == cell) u = 0;
  }
}

}  // namespace

void RenderWallPaper(const TConstPixelPlane& picture, const TViewState& s, const TPixelPlane& target,
                     uint32_t background) {
  if (target.Width <= 0 || target.Height <= 0) return;
  if (picture.Empty()) {
    FillRect(target, 0, 0, target.Width, target.Height, background);
    return;
  }
  // s still carries the zoom as given; RulerMarks clamps it by itself, so rulers and tiles agree.
  const int zoom = ClampZoom(s.Zoom);
  const int ax = s.Rulers ? kRulerSize : 0, ay = ax;
  if (s.Rulers) {
    FillRect(target, 0, 0, kRulerSize, kRulerSize, kDisplayWhite);
    FillRect(target, kRulerSize - 1, 0, kRulerSize, kRulerSize, kDisplayBlack);
    FillRect(target, 0, kRulerSize - 1, kRulerSize, kRulerSize, kDisplayBlack);
    DrawRuler(target, picture.Width, s, s.StartX, false);
    DrawRuler(target, picture.Height, s, s.StartY, true);
  }
  const int aw = target.Width - ax, ah = target.Height - ay;
  // The rulers may already take up the whole target.
  if (aw <= 0 || ah <= 0) return;

  // Kept between calls to reuse their memory, one pair per thread. BuildMap resizes and refills
  // them, so nothing carries over from an earlier picture.
  thread_local std::vector<int> cols, rows;
  BuildMap(cols, aw, s.StartX, picture.Width, zoom, s.BorderLines);
  BuildMap(rows, ah, s.StartY, picture.Height, zoom, s.BorderLines);
  const int zoomedW = ZoomedSize(picture.Width, zoom);
  // Looking at the width is enough, as rows are looked up one by one in either case. It also holds
  // for a picture one pixel wide at a reduced zoom.
  const bool unscaled = zoomedW == picture.Width;

  for (int j = 0; j < ah; ++j) {
    const int y = ay + j;
    uint32_t* out = target.Row(y) + ax;
    if (rows[j] < 0) {
      // The pattern uses target coordinates including the ruler offset, so its diagonals continue
      // across rows, columns and tiles.
      for (int i = 0; i < aw; ++i) out[i] = BorderPatternPixel(ax + i, y);
      continue;
    }
    const uint32_t* in = picture.Row(rows[j]);
    if (unscaled) {
      // Whole runs of picture pixels are plain copies between border columns.
      int i = 0;
      while (i < aw) {
        if (cols[i] < 0) {
          out[i] = BorderPatternPixel(ax + i, y);
          ++i;
          continue;
        }
        // Within a tile the source columns are consecutive, so the run lasts to the tile's end or
        // the area's: from column 25 of 100, at most 75 pixels.
        int run = std::min(aw - i, zoomedW - cols[i]);
        std::memcpy(out + i, in + cols[i], size_t(run) * 4);
        i += run;
      }
    } else {
      for (int i = 0; i < aw; ++i) {
        int c = cols[i];
        out[i] = c >= 0 ? in[c] : BorderPatternPixel(ax + i, y);
      }
    }
  }
}

// ---------------------------------------------------------------- conversion

void DIBToDisplay(const TDIB& picture, const TPixelPlane& target) {
  // Only the common area is written; target pixels beyond the picture keep their contents.
  const int w = std::min(picture.Width(), target.Width), h = std::min(picture.Height(), target.Height);
  for (int y = 0; y < h; ++y) {
    uint32_t* out = target.Row(y);
    if (picture.BitCount() == 24) {
      const uint8_t* in = picture.ConstScanLine(y);
      for (int x = 0; x < w; ++x, in += 3)
        out[x] = 0xFF000000u | uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16);
    } else if (picture.BitCount() == 32) {
      // The fourth byte is ignored, and the pixel is made opaque like the others.
      const uint8_t* in = picture.ConstScanLine(y);
      for (int x = 0; x < w; ++x, in += 4)
        out[x] = 0xFF000000u | uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16);
    } else if (picture.BitCount() <= 8) {
      for (int x = 0; x < w; ++x) {
        const TRGBQuad& q = picture.ColorTable[picture.GetPixel(x, y) & 255];
        out[x] = 0xFF000000u | q.Blue | (uint32_t(q.Green) << 8) | (uint32_t(q.Red) << 16);
      }
    } else {
      for (int x = 0; x < w; ++x) {
        int r, g, b;
        // Other depths are split into channels by the picture's own pixel format.
        picture.PixelFormat.Unpack(picture.GetPixel(x, y), r, g, b);
        out[x] = 0xFF000000u | uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16);
      }
    }
  }
}

// ---------------------------------------------------------------- background

void BackgroundRamp(TColor base, int k, TColor ramp[256]) {
  const int c[3] = {GetRValue(base), GetGValue(base), GetBValue(base)};
  for (int i = 0; i < 256; ++i) {
    int e[3];
    if (i < 128) {
      // A factor in 128ths: with k = 128, entry 0 gets 128 - 64 = 64, half the base colour. Entry
      // 128 is the base itself.
      int f = 128 + (k * (i - 128)) / 256;
      for (int j = 0; j < 3; ++j) e[j] = c[j] * f / 128;
    } else {
      int t = k * (i - 128) / 256;
      // Moves each channel towards 255 by t / 127. With k = 128, entry 255 has t = 63, which takes
      // 100 to 176.
      for (int j = 0; j < 3; ++j) e[j] = c[j] + (255 - c[j]) * t / 127;
    }
    // The clamp matters for strong contrasts: with k = 512, f falls to -128 at entry 0.
    ramp[i] = RGB(std::clamp(e[0], 0, 255), std::clamp(e[1], 0, 255), std::clamp(e[2], 0, 255));
  }
}

TDIB MakeBackgroundTile(int size) {
  // A soft woven relief: integer frequencies over the tile size keep it
  // tileable; a small hashed grain breaks the regularity.
  TDIB tile(size, size, 8);
  // One full turn across the tile. The factors of x and y below must stay whole numbers, or the
  // waves would not meet at the tile's edges.
  const double k = 2 * 3.14159265358979323846 / size;
  for (int y = 0; y < size; ++y) {
    uint8_t* row = tile.ScanLine(y);
    for (int x = 0; x < size; ++x) {
      double a = std::sin(k * 6 * (x + y)) * std::sin(k * 6 * (x - y));
      double b = std::sin(k * 2 * x + 1.0) * std::cos(k * 3 * y);
      // Hashes the position alone, in unsigned arithmetic that wraps by definition, so a given
      // size always yields the same grain, from -8 to 7.
      uint32_t hsh = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
      hsh = (hsh ^ (hsh >> 13)) * 0x5bd1e995u;
      int grain = int((hsh >> 24) & 15) - 8;
      // The waves add at most 62 either way, so with the grain the values stay between 58 and 197.
      int v = 128 + int(std::lround(40 * a + 22 * b)) + grain;
      row[x] = uint8_t(std::clamp(v, 0, 255));
    }
  }
  return tile;
}

TDIB ColorizeTile(const TDIB& grey, TColor base, int contrast) {
  TColor ramp[256];
  // The ramp is worked out once for the 256 greys, leaving one lookup per pixel.
  BackgroundRamp(base, contrast, ramp);
  TDIB out(grey.Width(), grey.Height(), 24);
  for (int y = 0; y < grey.Height(); ++y) {
    uint8_t* o = out.ScanLine(y);
    for (int x = 0; x < grey.Width(); ++x, o += 3) {
      TColor c = ramp[grey.GetPixel(x, y) & 255];
      // Stored as blue, green, red, the byte order DIBToDisplay reads from 24-bit rows.
      o[0] = uint8_t(GetBValue(c)), o[1] = uint8_t(GetGValue(c)), o[2] = uint8_t(GetRValue(c));
    }
  }
  return out;
}
