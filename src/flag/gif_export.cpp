/*
 * Turns the frames cached in a TFlagModel into one animated GIF: a palette is computed over all
 * frames together, each frame is dithered to it, and the result is encoded in memory before the
 * file is written. ExportGif runs BuildGif and then SaveGif. Within BuildGif, CreateGifPalette
 * must come before BuildGifFrames, because it renders the missing slots that the latter only
 * reads. When a frame is transparent the palette gives up one entry, and its ColourCount then
 * doubles as the transparent index. kBusyGif stays set meanwhile, which keeps the timer from
 * changing the slots.
 */
#include "flag/gif_export.h"

#include "common/file_access.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// ---------------------------------------------------------------------------
// Palette: variance-based median cut on a 5-bit-per-channel histogram whose
// bins remember the mean of the colours that fell in them, then a few
// k-means passes over the bins.

constexpr int kHistBits = 5;
// Three 5-bit fields form a 15-bit bin number, hence 32768 bins.
constexpr int kHistSize = 1 << (3 * kHistBits);

// Made only for bins that hold pixels, so W is at least 1 and sums of W over a non-empty box can
// be divided by.
struct TColorPoint {
  double R, G, B;  // mean colour of the bin
  double W;        // number of pixels
};

// Points holds indices into the shared point vector, not colours. Sse caches BoxSse for them and
// decides which box is split next, so it must be refreshed whenever Points changes.
struct TBox {
  std::vector<int> Points;
  double Sse = 0;
};

// Gets the weighted squared error from running sums, without a second pass for the mean: sum of
// w*c*c minus (sum of w*c) squared over w. Two points of weight 1 with R 10 and 20 give 500 - 900
// / 2 = 50, the same as 25 + 25 around the mean 15.
double BoxSse(const std::vector<TColorPoint>& pts, const std::vector<int>& ids) {
  double w = 0, r = 0, g = 0, b = 0, sq = 0;
  for (int i : ids) {
    const TColorPoint& p = pts[i];
    w += p.W, r += p.W * p.R, g += p.W * p.G, b += p.W * p.B;
    sq += p.W * (p.R * p.R + p.G * p.G + p.B * p.B);
  }
  return w > 0 ? sq - (r * r + g * g + b * b) / w : 0;
}

// Splits a box along its widest-variance axis at the position that leaves
// the least summed squared error on both sides.
bool SplitBox(const std::vector<TColorPoint>& pts, TBox& box, TBox& other) {
  // A reference, so the sort and the resize below act on the box itself. A box with fewer than two
  // points is refused and both boxes stay unchanged.
  auto& ids = box.Points;
  if (ids.size() < 2) return false;
  double w = 0, m[3] = {0, 0, 0}, q[3] = {0, 0, 0};
  for (int i : ids) {
    const TColorPoint& p = pts[i];
    const double c[3] = {p.R, p.G, p.B};
    w += p.W;
    for (int k = 0; k < 3; ++k) m[k] += p.W * c[k], q[k] += p.W * c[k] * c[k];
  }
  int axis = 0;
  double best = -1;
  for (int k = 0; k < 3; ++k) {
    // This is the variance times w; as w is the same for the three axes, the ranking is not
    // affected.
    const double var = q[k] - m[k] * m[k] / w;
    if (var > best) best = var, axis = k;
  }
  auto key = [&](int i) { return axis == 0 ? pts[i].R : axis == 1 ? pts[i].G : pts[i].B; };
  std::sort(ids.begin(), ids.end(), [&](int a, int b) { return key(a) < key(b); });
  // Prefix sums give each side's error in one pass.
  double lw = 0, lr = 0, lg = 0, lb = 0, lq = 0;
  double tr = 0, tg = 0, tb = 0, tq = 0;
  for (int i : ids) {
    const TColorPoint& p = pts[i];
    tr += p.W * p.R, tg += p.W * p.G, tb += p.W * p.B;
    tq += p.W * (p.R * p.R + p.G * p.G + p.B * p.B);
  }
  size_t cut = 0;
  double bestSse = 0;
  bool found = false;
  // Stops before the last point so that the right side keeps at least one.
  for (size_t j = 0; j + 1 < ids.size(); ++j) {
    const TColorPoint& p = pts[ids[j]];
    lw += p.W, lr += p.W * p.R, lg += p.W * p.G, lb += p.W * p.B;
    lq += p.W * (p.R * p.R + p.G * p.G + p.B * p.B);
    // Points with equal keys are not separated. The left sums are already updated at this point,
    // so skipping the position loses nothing for the next one.
    if (key(ids[j]) == key(ids[j + 1])) continue;
    const double rw = w - lw, rr = tr - lr, rg = tg - lg, rb = tb - lb, rq = tq - lq;
    const double sse = (lq - (lr * lr + lg * lg + lb * lb) / lw) + (rq - (rr * rr + rg * rg + rb * rb) / rw);
    if (!found || sse < bestSse) found = true, bestSse = sse, cut = j + 1;
  }
  if (!found) {
    // Equal keys along the widest axis: any split of the remaining points.
    cut = ids.size() / 2;
  }
  // The tail has to be copied out before resize drops it.
  other.Points.assign(ids.begin() + cut, ids.end());
  ids.resize(cut);
  box.Sse = BoxSse(pts, ids);
  other.Sse = BoxSse(pts, other.Points);
  return true;
}

// Nearest palette entry by squared RGB distance (lowest index on ties). The
// colour cube is cut into 16 x 16 x 16 cells; each cell lists, on first use,
// the entries that can be nearest to some colour inside it (those whose
// distance to the cell is not above the smallest farthest distance), so a
// lookup compares a handful of entries. A direct-mapped cache of exact
// answers sits in front.
class TNearestColor {
 public:
  explicit TNearestColor(const std::vector<TGifColor>& palette) : palette_(palette) {
    // A real key has 24 bits, so this filler cannot match one and an unused slot counts as a miss.
    keys_.assign(kCacheSize, 0xFFFFFFFFu);
    values_.assign(kCacheSize, 0);
    cellStart_.assign(kCells, -1);
  }

  int Find(int r, int g, int b) {
    const uint32_t key = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    // Multiplicative hashing: the top 16 bits of the 32-bit product choose the slot. Colours that
    // share a slot overwrite each other, which costs time but not correctness, as the full key is
    // compared.
    const uint32_t slot = (key * 2654435761u) >> (32 - kCacheBits);
    if (keys_[slot] == key) return values_[slot];
    // The top four bits of each channel form the cell number: (255, 128, 0) gives 15 * 256 + 8 *
    // 16 + 0 = 3968. Channels must be within 0..255 or the number leaves the table.
    const int cell =
        (r >> kCellShift) << (2 * kCellBits) | (g >> kCellShift) << kCellBits | (b >> kCellShift);
    if (cellStart_[cell] < 0) FillCell(cell);
    int best = INT32_MAX, bestIndex = 0;
    const int end = cellStart_[cell] + cellCount_[cell];
    for (int k = cellStart_[cell]; k < end; ++k) {
      const Entry& e = candidates_[k];
      const int d = (e.r - r) * (e.r - r) + (e.g - g) * (e.g - g) + (e.b - b) * (e.b - b);
      // Candidates are stored in palette order, so the strict comparison is what gives ties to the
      // lowest index.
      if (d < best) best = d, bestIndex = e.index;
    }
    keys_[slot] = key;
    values_[slot] = uint16_t(bestIndex);
    return bestIndex;
  }

 private:
  struct Entry {
    int r, g, b, index;
  };
  static constexpr int kCacheBits = 16;
  static constexpr int kCacheSize = 1 << kCacheBits;
  static constexpr int kCellBits = 4;
  static constexpr int kCellShift = 8 - kCellBits;
  static constexpr int kCells = 1 << (3 * kCellBits);

  void FillCell(int cell) {
    const int size = 1 << kCellShift;
    const int lo[3] = {(cell >> (2 * kCellBits)) * size,
                       ((cell >> kCellBits) & ((1 << kCellBits) - 1)) * size,
                       (cell & ((1 << kCellBits) - 1)) * size};
    // Adds one channel's squared nearest and farthest distance from palette value c to the cell.
    // For a cell spanning 16..31 and c = 10 these are 6 and 21, so 36 and 441 are added; a value
    // inside the span adds 0 to dmin.
    auto span = [&](int c, int k, int& dmin, int& dmax) {
      const int a = lo[k], b = lo[k] + size - 1;
      const int near = c < a ? a - c : c > b ? c - b : 0;
      const int far = std::max(std::abs(c - a), std::abs(c - b));
      dmin += near * near;
      dmax += far * far;
    };
    const size_t n = palette_.size();
    std::vector<int> dmin(n), dmax(n);
    int limit = INT32_MAX;
    for (size_t i = 0; i < n; ++i) {
      int mn = 0, mx = 0;
      span(palette_[i].Red, 0, mn, mx);
      span(palette_[i].Green, 1, mn, mx);
      span(palette_[i].Blue, 2, mn, mx);
      dmin[i] = mn, dmax[i] = mx;
      // Wherever a colour lies in the cell, some entry is within this distance, so an entry whose
      // nearest distance is larger cannot win. Equality is kept below so that ties come out as in
      // a full search.
      limit = std::min(limit, mx);
    }
    // All cells append to one vector and remember a start index and a count; indices stay valid
    // when the vector grows.
    cellStart_[cell] = int(candidates_.size());
    for (size_t i = 0; i < n; ++i)
      if (dmin[i] <= limit)
        candidates_.push_back({palette_[i].Red, palette_[i].Green, palette_[i].Blue, int(i)});
    cellCount_[cell] = int(candidates_.size()) - cellStart_[cell];
  }

  // The candidates and cached answers belong to this copy, so a different palette needs a new
  // object.
  std::vector<TGifColor> palette_;
  std::vector<Entry> candidates_;
  std::vector<int> cellStart_;
  int cellCount_[kCells] = {};
  std::vector<uint32_t> keys_;
  std::vector<uint16_t> values_;
};

// Assigns each bin to its nearest centre, then moves each centre to the weighted mean of its bins,
// up to passes times. Centres are kept as doubles between passes, so moves smaller than one colour
// step still add up.
void KMeansRefine(const std::vector<TColorPoint>& pts, std::vector<TGifColor>& palette, int passes) {
  const size_t k = palette.size();
  std::vector<double> cr(k), cg(k), cb(k);
  for (size_t i = 0; i < k; ++i) cr[i] = palette[i].Red, cg[i] = palette[i].Green, cb[i] = palette[i].Blue;
  std::vector<double> sw(k), sr(k), sg(k), sb(k);
  for (int pass = 0; pass < passes; ++pass) {
    std::fill(sw.begin(), sw.end(), 0.0);
    std::fill(sr.begin(), sr.end(), 0.0);
    std::fill(sg.begin(), sg.end(), 0.0);
    std::fill(sb.begin(), sb.end(), 0.0);
    for (const TColorPoint& p : pts) {
      size_t best = 0;
      double bd = 1e30;
      for (size_t i = 0; i < k; ++i) {
        const double d =
            (cr[i] - p.R) * (cr[i] - p.R) + (cg[i] - p.G) * (cg[i] - p.G) + (cb[i] - p.B) * (cb[i] - p.B);
        if (d < bd) bd = d, best = i;
      }
      sw[best] += p.W, sr[best] += p.W * p.R, sg[best] += p.W * p.G, sb[best] += p.W * p.B;
    }
    bool moved = false;
    for (size_t i = 0; i < k; ++i) {
      // A centre that attracted no bin stays where it is; its mean would divide by zero.
      if (sw[i] <= 0) continue;
      const double nr = sr[i] / sw[i], ng = sg[i] / sw[i], nb = sb[i] / sw[i];
      if (std::abs(nr - cr[i]) + std::abs(ng - cg[i]) + std::abs(nb - cb[i]) > 0.01) moved = true;
      cr[i] = nr, cg[i] = ng, cb[i] = nb;
    }
    if (!moved) break;
  }
  auto byte = [](double v) { return uint8_t(std::clamp(int(std::lround(v)), 0, 255)); };
  for (size_t i = 0; i < k; ++i) palette[i] = {byte(cr[i]), byte(cg[i]), byte(cb[i])};
}

// ---------------------------------------------------------------------------
// Writing: giflib into memory, then an atomic file replace.

int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
  // UserData is the vector given to EGifOpen. Returning the full length matters, because giflib
  // takes a different count as a write error.
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// GifErrorString returns null for codes it does not know, and a std::string must not be built from
// null.
std::string GifError(int code) {
  const char* s = GifErrorString(code);
  return s ? std::string(s) : "GIF write error " + std::to_string(code);
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

// The result can hold fewer than colourCount entries when fewer bins are occupied, and is empty
// when no frame has 24-bit pixels.
std::vector<TGifColor> BuildOptimisedPalette(const std::vector<const TDIB*>& frames, int colourCount) {
  colourCount = std::clamp(colourCount, 1, 256);
  std::vector<uint32_t> count(kHistSize, 0);
  // 64 bits, because a bin gains up to 255 per pixel and would overflow 32 bits well before its
  // pixel count does.
  std::vector<uint64_t> sum(size_t(kHistSize) * 3, 0);
  constexpr int drop = 8 - kHistBits;
  for (const TDIB* f : frames) {
    if (!f || f->Empty() || f->BitCount() != 24) continue;
    for (int y = 0; y < f->Height(); ++y) {
      const uint8_t* p = f->ConstScanLine(y);
      for (int x = 0; x < f->Width(); ++x, p += 3) {
        // Pixel bytes lie in the order blue, green, red. R 200, G 100, B 50 become 25, 12 and 6,
        // so the bin is 25 * 1024 + 12 * 32 + 6 = 25990.
        const int bin = (p[2] >> drop) << (2 * kHistBits) | (p[1] >> drop) << kHistBits | (p[0] >> drop);
        ++count[bin];
        sum[3 * bin] += p[2], sum[3 * bin + 1] += p[1], sum[3 * bin + 2] += p[0];
      }
    }
  }
  std::vector<TColorPoint> pts;
  for (int i = 0; i < kHistSize; ++i)
    if (count[i]) {
      const double w = count[i];
      pts.push_back({double(sum[3 * i]) / w, double(sum[3 * i + 1]) / w, double(sum[3 * i + 2]) / w, w});
    }
  if (pts.empty()) return {};

  std::vector<TBox> boxes(1);
  boxes[0].Points.resize(pts.size());
  std::iota(boxes[0].Points.begin(), boxes[0].Points.end(), 0);
  boxes[0].Sse = BoxSse(pts, boxes[0].Points);
  // Greedy: the box with the largest error is split next. Boxes with a single point are passed
  // over, and the loop ends early once no others remain.
  while (int(boxes.size()) < colourCount) {
    int pick = -1;
    for (size_t i = 0; i < boxes.size(); ++i)
      if (boxes[i].Points.size() > 1 && (pick < 0 || boxes[i].Sse > boxes[pick].Sse)) pick = int(i);
    if (pick < 0) break;
    // The second half is built outside the vector, since growing boxes during the split would
    // invalidate the reference to boxes[pick].
    TBox other;
    if (!SplitBox(pts, boxes[pick], other)) break;
    boxes.push_back(std::move(other));
  }
  std::vector<TGifColor> palette;
  for (const TBox& b : boxes) {
    double w = 0, r = 0, g = 0, bl = 0;
    for (int i : b.Points)
      w += pts[i].W, r += pts[i].W * pts[i].R, g += pts[i].W * pts[i].G, bl += pts[i].W * pts[i].B;
    palette.push_back(
        {uint8_t(std::lround(r / w)), uint8_t(std::lround(g / w)), uint8_t(std::lround(bl / w))});
  }
  KMeansRefine(pts, palette, 8);
  return palette;
}

namespace {

// Error diffusion in serpentine order. nearest must have been built from the same palette, because
// the index it returns is used on palette directly. With an empty palette or a frame that is not
// 24-bit, indices comes back as zeros of the frame's size.
void ReduceWith(const TDIB& frame, const std::vector<TGifColor>& palette, TNearestColor& nearest,
                std::vector<uint8_t>& indices) {
  const int w = frame.Width(), h = frame.Height();
  indices.assign(size_t(w) * h, 0);
  if (w == 0 || h == 0 || palette.empty() || frame.BitCount() != 24) return;
  // Errors of the three rows ahead, times 42, with two columns of margin on
  // each side so the kernel needs no edge tests.
  const int stride = w + 4;
  std::vector<int> err(size_t(3) * 3 * stride, 0);
  auto row = [&](int k) { return err.data() + size_t((k % 3) * 3) * stride; };
  // The weights add up to 42: 12 for the two pixels ahead, 20 for the next row and 10 for the row
  // after it. This is why errors are stored times 42 and divided only when read.
  static constexpr int kNext[2] = {8, 4};
  static constexpr int kBelow[5] = {2, 4, 8, 4, 2};
  static constexpr int kBelow2[5] = {1, 2, 4, 2, 1};
  for (int y = 0; y < h; ++y) {
    int* e0 = row(y);
    int* e1 = row(y + 1);
    int* e2 = row(y + 2);
    // Three row buffers are used in rotation, so row y + 2 takes over the one that row y - 1 had
    // and must start at zero.
    std::fill(e2, e2 + 3 * stride, 0);
    const uint8_t* src = frame.ConstScanLine(y);
    uint8_t* out = indices.data() + size_t(y) * w;
    // Odd rows run from right to left, and dir mirrors the kernel so that "ahead" still means
    // pixels not yet visited.
    const bool forward = (y & 1) == 0;
    const int dir = forward ? 1 : -1;
    for (int n = 0; n < w; ++n) {
      const int x = forward ? n : w - 1 - n;
      const int c = x + 2;
      int want[3];
      for (int ch = 0; ch < 3; ++ch) {
        const int acc = e0[3 * c + ch];
        // Rounds to nearest, symmetrically for both signs: 50 gives 71 / 42 = 1 and -50 gives -1,
        // while 20 gives 0. Plain division would pull small errors towards zero.
        const int add = acc >= 0 ? (acc + 21) / 42 : -((-acc + 21) / 42);
        want[ch] = std::clamp(src[3 * x + 2 - ch] + add, 0, 255);  // red, green, blue
      }
      const int idx = nearest.Find(want[0], want[1], want[2]);
      out[x] = uint8_t(idx);
      const TGifColor& got = palette[idx];
      // Measured from the clamped value, so an excess beyond 0..255 is dropped here rather than
      // carried on to the neighbours.
      const int diff[3] = {want[0] - got.Red, want[1] - got.Green, want[2] - got.Blue};
      for (int ch = 0; ch < 3; ++ch) {
        const int d = diff[ch];
        if (d == 0) continue;
        // An error of 10 adds 80 to the next pixel, which reads it as (80 + 21) / 42 = 2. Shares
        // that land in the margin columns are not read again.
        for (int k = 0; k < 2; ++k) e0[3 * (c + dir * (k + 1)) + ch] += d * kNext[k];
        for (int k = 0; k < 5; ++k) {
          const int cc = c + dir * (k - 2);
          e1[3 * cc + ch] += d * kBelow[k];
          e2[3 * cc + ch] += d * kBelow2[k];
        }
      }
    }
    std::fill(e0, e0 + 3 * stride, 0);
  }
}

}  // namespace

// Builds a fresh lookup for one frame. BuildGifFrames calls ReduceWith instead, to keep the filled
// cells and cached answers across frames.
void ReduceStucki(const TDIB& frame, const std::vector<TGifColor>& palette, std::vector<uint8_t>& indices) {
  TNearestColor nearest(palette);
  ReduceWith(frame, palette, nearest, indices);
}

// Indices missing from the frame count as 0, and an index beyond the colour map gets the default
// colour. Transparent pixels are painted with their colour map entry, as the bitmap has no way to
// mark them.
TDIB TGifImage::FrameBitmap(int i) const {
  TDIB out(Width, Height, 24);
  if (i < 0 || i >= int(Frames.size())) return out;
  const auto& idx = Frames[i].Indices;
  for (int y = 0; y < Height; ++y) {
    uint8_t* d = out.ScanLine(y);
    for (int x = 0; x < Width; ++x, d += 3) {
      const size_t k = size_t(y) * Width + x;
      const uint8_t v = k < idx.size() ? idx[k] : 0;
      const TGifColor c = v < ColorMap.size() ? ColorMap[v] : TGifColor{};
      d[0] = c.Blue, d[1] = c.Green, d[2] = c.Red;
    }
  }
  return out;
}

TGifPalette CreateGifPalette(TFlagModel& model) {
  auto status = [&](const std::string& s) {
    if (model.OnStatus) model.OnStatus(s);
  };
  const TFlagParams& p = model.Params();
  TGifPalette pal;
  pal.Bits = p.GifBits;
  const int n = p.Frames;
  // Must come first: the transparency flags and images read below are taken from the slots as they
  // are.
  model.RenderMissingFrames();
  for (int i = 0; i < n; ++i)
    if (model.FrameTransparent(i)) pal.AnyTransparent = true;
  status("Creating palette");
  // With 8 bits and a transparent frame this is 255: colours use 0..254 and index 255 remains
  // free. Without transparency all 256 are colours.
  pal.ColourCount = (1 << pal.Bits) - (pal.AnyTransparent ? 1 : 0);
  std::vector<const TDIB*> frames;
  for (int i = 0; i < n; ++i) frames.push_back(&model.FrameImage(i));
  pal.Colors = BuildOptimisedPalette(frames, pal.ColourCount);
  status("");
  return pal;
}

// The model is const here, so nothing is rendered: slots below Frames must already be filled, and
// palette must come from the same frames.
void BuildGifFrames(const TFlagModel& model, const TGifPalette& palette, TGifImage& gif) {
  auto status = [&](const std::string& s) {
    if (model.OnStatus) model.OnStatus(s);
  };
  status("Recoloring images");
  const TFlagParams& p = model.Params();
  gif = TGifImage{};
  gif.Width = model.DisplayWidth();
  gif.Height = model.DisplayHeight();
  gif.Bits = palette.Bits;
  gif.ColorMap = palette.Colors;
  gif.ColorMap.resize(size_t(1) << palette.Bits, TGifColor{});  // padded with black
  gif.LoopCount = GifLoopCount(p.GifLoops);
  const int W = gif.Width, H = gif.Height;
  std::vector<uint8_t> reduced;
  // Uses the colours before padding, so the dithering cannot choose a padding entry or the
  // transparent index.
  TNearestColor nearest(palette.Colors);
  for (int i = 0; i < p.Frames; ++i) {
    const TDIB& image = model.FrameImage(i);
    const TDIB& mask = model.FrameMask(i);
    ReduceWith(image, palette.Colors, nearest, reduced);
    TGifFrame f;
    f.Indices.assign(size_t(W) * H, 0);
    // A slot's image is clipped to the canvas; if it is smaller, the rest keeps index 0.
    const int cw = std::min(W, image.Width()), chh = std::min(H, image.Height());
    for (int y = 0; y < chh; ++y)
      std::copy_n(reduced.begin() + size_t(y) * image.Width(), cw, f.Indices.begin() + size_t(y) * W);
    f.Transparent = model.FrameTransparent(i);
    if (f.Transparent) {
      // Every index is below 2^b and ColourCount is 2^b - 1, so OR gives
      // exactly the transparent index where the mask is 255.
      const uint8_t cc = uint8_t(palette.ColourCount);
      const int mw = std::min(W, mask.Width()), mh = std::min(H, mask.Height());
      for (int y = 0; y < mh; ++y) {
        const uint8_t* m = mask.ConstScanLine(y);
        uint8_t* d = f.Indices.data() + size_t(y) * W;
        // With 3 bits cc is 7, so index 5 becomes 5 | 7 = 7 where the mask is 255 and stays 5
        // where it is 0. This works only for mask values 0 and 255.
        for (int x = 0; x < mw; ++x) d[x] |= uint8_t(cc & m[x]);
      }
      f.TransparentIndex = palette.ColourCount;
    }
    f.Delay = p.GifDelay;
    // Disposal 2 clears the frame's area before the next one is drawn; otherwise earlier frames
    // would show through transparent pixels.
    f.Disposal = 2;
    gif.Frames.push_back(std::move(f));
  }
  status("");
}

TGifImage BuildGif(TFlagModel& model) {
  // The previous state is put back on both exits, so a call from ExportGif does not clear the flag
  // while the caller still needs it.
  const bool wasBusy = model.BusyFlags & kBusyGif;
  model.SetBusy(kBusyGif, true);
  TGifImage gif;
  try {
    const TGifPalette pal = CreateGifPalette(model);
    BuildGifFrames(model, pal, gif);
  } catch (...) {
    model.SetBusy(kBusyGif, wasBusy);
    throw;
  }
  model.SetBusy(kBusyGif, wasBusy);
  return gif;
}

bool EncodeGif(const TGifImage& gif, std::vector<uint8_t>& bytes, std::string* error) {
  bytes.clear();
  // GIF stores width and height in 16 bits, hence the upper limit of 65535.
  if (gif.Width < 1 || gif.Height < 1 || gif.Width > 65535 || gif.Height > 65535 || gif.Frames.empty() ||
      gif.Bits < 1 || gif.Bits > 8) {
    SetError(error, "The GIF has no frames to write");
    return false;
  }
  int code = 0;
  GifFileType* f = EGifOpen(&bytes, WriteToVector, &code);
  if (!f) {
    SetError(error, GifError(code));
    return false;
  }
  auto fail = [&](int c) {
    // The error must be read before EGifCloseFile, which frees f. Passing 0 means the code is
    // taken from f itself.
    const int err = c ? c : f->Error;
    int ignored = 0;
    EGifCloseFile(f, &ignored);
    SetError(error, GifError(err));
    bytes.clear();
    return false;
  };
  const int mapSize = 1 << gif.Bits;
  std::vector<GifColorType> colors(mapSize, GifColorType{0, 0, 0});
  for (int i = 0; i < mapSize && i < int(gif.ColorMap.size()); ++i)
    colors[i] = {gif.ColorMap[i].Red, gif.ColorMap[i].Green, gif.ColorMap[i].Blue};
  ColorMapObject* map = GifMakeMapObject(mapSize, colors.data());
  if (!map) return fail(E_GIF_ERR_NOT_ENOUGH_MEM);
  // Selects GIF89a, which the loop and transparency extensions belong to. It has to precede
  // EGifPutScreenDesc, which writes the version into the header.
  EGifSetGifVersion(f, true);
  const int rc = EGifPutScreenDesc(f, gif.Width, gif.Height, gif.Bits, 0, map);
  GifFreeMapObject(map);  // the writer keeps its own copy
  if (rc != GIF_OK) return fail(0);
  std::vector<GifPixelType> line(gif.Width);
  for (size_t i = 0; i < gif.Frames.size(); ++i) {
    const TGifFrame& fr = gif.Frames[i];
    if (i == 0) {
      // Sub-block number 1 followed by the loop count, low byte first: 300 is stored as 44, 1. A
      // count of 0 means endless.
      const uint8_t loop[3] = {1, uint8_t(gif.LoopCount & 255), uint8_t((gif.LoopCount >> 8) & 255)};
      if (EGifPutExtensionLeader(f, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
          EGifPutExtensionBlock(f, 11, "NETSCAPE2.0") != GIF_OK ||
          EGifPutExtensionBlock(f, 3, loop) != GIF_OK || EGifPutExtensionTrailer(f) != GIF_OK)
        return fail(0);
    }
    // Disposal sits in bits 2 to 4 and the transparency flag in bit 0, so disposal 2 with
    // transparency gives 9. The delay is in hundredths of a second, low byte first.
    const uint8_t gce[4] = {uint8_t((fr.Disposal & 7) << 2 | (fr.Transparent ? 1 : 0)),
                            uint8_t(fr.Delay & 255), uint8_t((fr.Delay >> 8) & 255),
                            uint8_t(fr.Transparent ? fr.TransparentIndex : 0)};
    if (EGifPutExtension(f, GRAPHICS_EXT_FUNC_CODE, 4, gce) != GIF_OK) return fail(0);
    if (EGifPutImageDesc(f, 0, 0, gif.Width, gif.Height, false, nullptr) != GIF_OK) return fail(0);
    for (int y = 0; y < gif.Height; ++y) {
      const size_t off = size_t(y) * gif.Width;
      // Masking keeps each index within the bits the colour map was declared with, and a frame
      // with too few indices is filled up with 0.
      for (int x = 0; x < gif.Width; ++x)
        line[x] = off + x < fr.Indices.size() ? GifPixelType(fr.Indices[off + x] & (mapSize - 1)) : 0;
      if (EGifPutLine(f, line.data(), gif.Width) != GIF_OK) return fail(0);
    }
  }
  int closeCode = 0;
  // Closing still writes the end of the stream through WriteToVector, so bytes is complete only
  // once this succeeds.
  if (EGifCloseFile(f, &closeCode) != GIF_OK) {
    SetError(error, GifError(closeCode));
    bytes.clear();
    return false;
  }
  return true;
}

bool SaveGif(const TGifImage& gif, const std::string& fileName, std::string* error) {
  std::vector<uint8_t> bytes;
  // The whole GIF is encoded before the file is touched, so an encoding error leaves an existing
  // file as it was.
  if (!EncodeGif(gif, bytes, error)) return false;
  std::string why;
  if (WriteFileAtomically(fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), why))
    return true;
  SetError(error, "Cannot write " + fileName + ": " + why);
  return false;
}

bool ExportGif(TFlagModel& model, const std::string& fileName, std::string* error) {
  const bool wasBusy = model.BusyFlags & kBusyGif;
  model.SetBusy(kBusyGif, true);
  bool ok = false;
  try {
    TGifImage gif = BuildGif(model);
    if (model.OnStatus) model.OnStatus("Saving file");
    ok = SaveGif(gif, fileName, error);
    if (model.OnStatus) model.OnStatus("");
  } catch (const std::exception& e) {
    // Exceptions from rendering or building end here as an error text and a false result, and the
    // busy flag is still restored below.
    SetError(error, e.what());
    ok = false;
  }
  model.SetBusy(kBusyGif, wasBusy);
  return ok;
}
