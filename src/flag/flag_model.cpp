#include "flag/flag_model.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "common/parallel.h"
#include "common/sine.h"

// Everything RenderFrame derives once per frame (the frame set-up).
struct TFlagFrameSetup {
  int sw = 0, sh = 0;    // source size
  int W = 0, H = 0;      // display size
  int scale = 1024;      // source pixels per display pixel, times 1024
  int zx = 0, zy = 0;    // zoom centre on the display
  int sx0 = 0, sy0 = 0;  // source position of the zoom centre
  int kr = 0, kx = 0, ky = 0;
  int amp = 0;
  int bumpAmp = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0;
  int rx = 0, ry = 0;  // radial centre, fine units
  int A = 0;           // antialiasing level: 2^A x 2^A samples a pixel
  bool radial = false;
  int phase = 0;
  bool transparent = false;
  uint8_t backR = 0, backG = 0, backB = 0;
  const uint8_t* srcTop = nullptr;  // row 0 of the source
  ptrdiff_t srcStride = 0;          // from one row to the next one down
  const std::array<std::array<uint8_t, 256>, 33>* light = nullptr;
  const int16_t* bumpMap = nullptr;  // bump of every source pixel, when cached
  const double* distance = nullptr;  // radial distance of every fine sample, when cached
  int fineW = 0;                     // fine samples per display row: W * 2^A
};

namespace {

int Clamp(int v, const TFlagSetting& s) { return std::clamp(v, s.Min, s.Max); }

// Checkerboard grey of display pixel (x, y): 8 x 8 squares of 192 and 128.
inline uint8_t CheckerGrey(int x, int y) { return (((x >> 3) ^ (y >> 3)) & 1) ? 192 : 128; }

// The woven bump pattern at source pixel (X, Y). Only the low 12 bits of
// the angles count, so unsigned wrap-around is harmless.
inline int Bump(const TFlagFrameSetup& s, uint32_t X, uint32_t Y) {
  return ScaledSin(int32_t(X * uint32_t(s.b1) + Y * uint32_t(s.b2)), s.bumpAmp) +
         ScaledSin(int32_t(X * uint32_t(s.b4) + Y * uint32_t(s.b3)), s.bumpAmp) +
         ScaledCos(int32_t(Y * uint32_t(s.b2) + X * uint32_t(s.b3)), s.bumpAmp) +
         ScaledCos(int32_t(Y * uint32_t(s.b4) + X * uint32_t(s.b1)), s.bumpAmp);
}

// One sample at fine position (u, v). Returns false when it falls outside
// the picture; otherwise stores the shaded blue, green and red.
template <int A, bool Radial>
inline bool Sample(const TFlagFrameSetup& s, int u, int v, int& b, int& g, int& r) {
  // Angles in unsigned arithmetic: only their low 12 bits are ever used, so
  // wrap-around is harmless and the kind of shift does not matter.
  uint32_t a;
  double d = 0;
  if constexpr (Radial) {
    if (s.distance) {
      d = s.distance[size_t(v) * size_t(s.fineW) + size_t(u)];
    } else {
      const double dx = double(s.rx - u), dy = double(s.ry - v);
      d = std::sqrt(dx * dx + dy * dy);
    }
    a = ((uint32_t(int32_t(d)) * uint32_t(s.kr)) >> A) - uint32_t(s.phase);
  } else {
    a = ((uint32_t(u) * uint32_t(s.kx) - uint32_t(v) * uint32_t(s.ky)) >> A) - uint32_t(s.phase);
  }
  const int64_t z = s.scale - ScaledSin(int32_t(a), s.amp);
  // Wide products: the set-up guarantees they fit 32 bits for pictures of
  // ordinary size, but a huge picture must not overflow.
  const int sX = int((int64_t(u - s.zx * (1 << A)) * z) >> (A + 10)) + s.sx0;
  const int sY = int((int64_t(v - s.zy * (1 << A)) * z) >> (A + 10)) + s.sy0;
  if (sX < 0 || sX >= s.sw || sY < 0 || sY >= s.sh) return false;
  // The bump pattern is fixed to the picture.
  const int bump =
      s.bumpMap ? s.bumpMap[size_t(sY) * size_t(s.sw) + size_t(sX)] : Bump(s, uint32_t(sX), uint32_t(sY));
  int l = ScaledCos(int32_t(a + uint32_t(bump)), 16);
  if constexpr (Radial) l = int(std::trunc(double(l) * double(s.ry - v) / (d + 0.001)));
  const uint8_t* row = (*s.light)[16 - l].data();
  const uint8_t* p = s.srcTop + sY * s.srcStride + 3 * sX;
  b = row[p[0]];
  g = row[p[1]];
  r = row[p[2]];
  return true;
}

// Renders the whole frame; returns whether any pixel showed the outside.
template <int A, bool Radial>
bool RenderRows(const TFlagFrameSetup& s, TDIB& image, TDIB& mask) {
  bool anyOutside = false;
  constexpr int n = 1 << A;
  for (int y = 0; y < s.H; ++y) {
    uint8_t* out = image.ScanLine(y);
    uint8_t* m = mask.ScanLine(y);
    // New pictures are not cleared; the row padding is, so that equal frames
    // are equal files.
    std::fill(out + 3 * s.W, out + image.RowBytes(), uint8_t(0));
    std::fill(m + s.W, m + mask.RowBytes(), uint8_t(0));
    for (int x = 0; x < s.W; ++x, out += 3) {
      int b, g, r;
      if constexpr (A == 0) {
        if (Sample<0, Radial>(s, x, y, b, g, r)) {
          out[0] = uint8_t(b), out[1] = uint8_t(g), out[2] = uint8_t(r);
          m[x] = 0;
          continue;
        }
        anyOutside = true;
        m[x] = 255;
        if (s.transparent) {
          out[0] = out[1] = out[2] = CheckerGrey(x, y);
        } else {
          out[0] = s.backB, out[1] = s.backG, out[2] = s.backR;
        }
      } else {
        int sb = 0, sg = 0, sr = 0;
        bool outside = false;
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i) {
            if (Sample<A, Radial>(s, x * n + i, y * n + j, b, g, r)) {
              sb += b, sg += g, sr += r;
            } else if (s.transparent) {
              outside = true;
            } else {
              sb += s.backB, sg += s.backG, sr += s.backR;
            }
          }
        if (outside) {
          // One outside sample makes the whole pixel transparent.
          anyOutside = true;
          m[x] = 255;
          out[0] = out[1] = out[2] = CheckerGrey(x, y);
        } else {
          m[x] = 0;
          out[0] = uint8_t(sb >> (2 * A)), out[1] = uint8_t(sg >> (2 * A)), out[2] = uint8_t(sr >> (2 * A));
        }
      }
    }
  }
  return anyOutside;
}

}  // namespace

TFlagParams ClampFlagParams(const TFlagParams& p) {
  namespace R = FlagRanges;
  TFlagParams c = p;
  c.Frames = Clamp(p.Frames, R::Frames);
  c.Distance = Clamp(p.Distance, R::Distance);
  c.Antialiasing = Clamp(p.Antialiasing, R::Antialiasing);
  c.Amplitude = Clamp(p.Amplitude, R::Amplitude);
  c.Frequency = Clamp(p.Frequency, R::Frequency);
  c.Angle = Clamp(p.Angle, R::Angle);
  c.BumpIntensity = Clamp(p.BumpIntensity, R::BumpIntensity);
  c.BumpFrequency = Clamp(p.BumpFrequency, R::BumpFrequency);
  c.Brightness = Clamp(p.Brightness, R::Brightness);
  c.Contrast = Clamp(p.Contrast, R::Contrast);
  c.BackgroundColor = p.BackgroundColor & 0xFFFFFF;
  c.SpotX = Clamp(p.SpotX, R::SpotX);
  c.SpotY = Clamp(p.SpotY, R::SpotY);
  c.GifDelay = Clamp(p.GifDelay, R::GifDelay);
  c.GifLoops = Clamp(p.GifLoops, R::GifLoops);
  c.GifBits = Clamp(p.GifBits, R::GifBits);
  return c;
}

int GifLoopCount(int l) {
  if (l <= 0 || l >= 101) return 0;
  if (l <= 50) return l;
  if (l <= 95) return 10 * l - 450;
  return 100 * l - 9000;
}

TPoint SpotFromClick(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return {0, 0};
  return {(x - w / 2) * 1024 / w, (y - h / 2) * 1024 / h};
}

TPoint SpotMarkerPosition(int spotX, int spotY, int w, int h) {
  return {w * spotX / 1024 + w / 2 - 6, h * spotY / 1024 + h / 2 - 24};
}

TFlagModel::TFlagModel() {
  for (int i = 0; i < kMaxFrames; ++i) {
    images_[i].SetSize(requestedWidth_, requestedHeight_, 24);
    masks_[i].SetSize(requestedWidth_, requestedHeight_, 8);
  }
  BuildLightTable();
  ResetFrames();
}

bool TFlagModel::SetPicture(const TDIB& texted) {
  if (texted.Empty() || texted.Width() < 1 || texted.Height() < 1) return false;
  TDIB copy = texted;
  if (copy.BitCount() != 24) copy.SetBitCount(24);
  source_ = copy;
  bumpValid_ = false;
  ResetFrames();
  return true;
}

void TFlagModel::SetParams(const TFlagParams& p) {
  const TFlagParams n = ClampFlagParams(p);
  const TFlagParams o = params_;
  params_ = n;
  const bool light =
      n.Brightness != o.Brightness || n.Contrast != o.Contrast || n.InvertLight != o.InvertLight;
  const bool shape = n.Frames != o.Frames || n.Distance != o.Distance || n.Antialiasing != o.Antialiasing ||
                     n.Amplitude != o.Amplitude || n.Frequency != o.Frequency || n.Angle != o.Angle ||
                     n.Radial != o.Radial || n.BumpIntensity != o.BumpIntensity ||
                     n.BumpFrequency != o.BumpFrequency || n.Transparent != o.Transparent ||
                     n.SpotX != o.SpotX || n.SpotY != o.SpotY;
  // The background colour only shows while Transparent is off.
  const bool back = n.BackgroundColor != o.BackgroundColor && !n.Transparent;
  if (light) BuildLightTable();
  if (light || shape || back) ResetFrames();
}

void TFlagModel::SetDisplaySize(int w, int h) {
  w = std::clamp(w, kMinDisplayWidth, kMaxDisplayWidth);
  h = std::clamp(h, kMinDisplayHeight, kMaxDisplayHeight);
  if (w == requestedWidth_ && h == requestedHeight_ && w == width_ && h == height_) return;
  requestedWidth_ = w;
  requestedHeight_ = h;
  ResetFrames();
}

void TFlagModel::BuildLightTable() {
  for (int i = -16; i <= 16; ++i) {
    const int row = params_.InvertLight ? 16 - i : i + 16;
    const int f = i * params_.Contrast + 20 * params_.Brightness + 550;
    for (int j = 0; j < 256; ++j) light_[row][j] = uint8_t(std::clamp(f * j / 2550, 0, 255));
  }
}

void TFlagModel::ResetFrames() {
  SetBusy(kBusyResetting, true);
  frequency_ = params_.Frequency;
  const int angle = params_.Angle * 4096 / 360;
  waveFreqX_ = ScaledCos(angle, frequency_);
  waveFreqY_ = ScaledSin(angle, frequency_);
  width_ = requestedWidth_;
  height_ = requestedHeight_;
  rendered_.fill(false);
  if (OnDisplayStatus) OnDisplayStatus(std::to_string(width_) + " x " + std::to_string(height_));
  SetBusy(kBusyResetting, false);
}

void TFlagModel::RenderFrame(int index, int phase) {
  if (index < 0 || index >= kMaxFrames) return;
  Status("Rendering frame #" + std::to_string(index + 1));
  const TFlagFrameSetup s = FrameSetup(phase);
  TDIB image, mask;
  const bool anyOutside = RenderInto(s, image, mask);
  StoreFrame(index, std::move(image), std::move(mask), anyOutside);
}

TFlagFrameSetup TFlagModel::FrameSetup(int phase) {
  const TFlagParams& p = params_;
  TFlagFrameSetup s;
  s.W = width_;
  s.H = height_;
  // An empty source (no picture yet) renders as all outside.
  const bool haveSource = !source_.Empty();
  const int sw = haveSource ? source_.Width() : 1, sh = haveSource ? source_.Height() : 1;
  s.sw = haveSource ? sw : 0;
  s.sh = haveSource ? sh : 0;
  const int A = p.Antialiasing;
  s.A = A;
  s.radial = p.Radial;
  // 1. The limiting dimension of the picture against the display.
  int64_t Ds, Dd;
  if (int64_t(sw) * s.H / s.W >= sh)
    Ds = sw, Dd = s.W;
  else
    Ds = sh, Dd = s.H;
  const int64_t base = 10 * p.Distance + p.Amplitude + 1024;
  const int64_t scale = std::max<int64_t>(1, base * Ds / Dd);
  s.scale = int(scale);
  s.zx = s.W * p.SpotX / 1024 + s.W / 2;
  s.zy = s.H * p.SpotY / 1024 + s.H / 2;
  s.sx0 = int((s.zx - (s.W - int64_t(sw) * 1024 / scale) / 2) * scale / 1024);
  s.sy0 = int((s.zy - (s.H - int64_t(sh) * 1024 / scale) / 2) * scale / 1024);
  s.kr = int(frequency_ * base * 150 / (Dd * 1024));
  s.kx = int(waveFreqX_ * base * 150 / (Dd * 1024));
  s.ky = int(waveFreqY_ * base * 150 / (Dd * 1024));
  s.amp = int(p.Amplitude * Ds / (2 * Dd));
  s.bumpAmp = 2 * p.BumpIntensity;
  s.b1 = int(p.BumpFrequency * 4400 / scale);
  s.b2 = int(p.BumpFrequency * 6400 / scale);
  s.b3 = int(p.BumpFrequency * 8400 / scale);
  s.b4 = int(p.BumpFrequency * 10400 / scale);
  s.rx = ((p.SpotX + 1024) * s.W / 2048) * (1 << A);
  s.ry = ((p.SpotY + 1024) * s.H / 2048) * (1 << A);
  s.phase = phase;
  s.transparent = p.Transparent;
  s.backR = uint8_t(GetRValue(p.BackgroundColor));
  s.backG = uint8_t(GetGValue(p.BackgroundColor));
  s.backB = uint8_t(GetBValue(p.BackgroundColor));
  if (haveSource) {
    s.srcTop = source_.ConstScanLine(0);
    s.srcStride = -ptrdiff_t(source_.RowBytes());  // rows are stored bottom-up
  }
  s.light = &light_;
  s.bumpMap = haveSource ? BumpMap(s) : nullptr;
  s.fineW = s.W << A;
  s.distance = p.Radial && distanceCache_ ? DistanceMap(s) : nullptr;
  return s;
}

bool TFlagModel::RenderInto(const TFlagFrameSetup& s, TDIB& image, TDIB& mask) {
  image.SetSize(s.W, s.H, 24);
  mask.SetSize(s.W, s.H, 8);
  switch (s.A * 2 + (s.radial ? 1 : 0)) {
    case 0:
      return RenderRows<0, false>(s, image, mask);
    case 1:
      return RenderRows<0, true>(s, image, mask);
    case 2:
      return RenderRows<1, false>(s, image, mask);
    case 3:
      return RenderRows<1, true>(s, image, mask);
    case 4:
      return RenderRows<2, false>(s, image, mask);
    default:
      return RenderRows<2, true>(s, image, mask);
  }
}

void TFlagModel::StoreFrame(int index, TDIB&& image, TDIB&& mask, bool anyOutside) {
  work_ = image;
  images_[index] = std::move(image);
  masks_[index] = std::move(mask);
  transparent_[index] = anyOutside && params_.Transparent;
  rendered_[index] = true;
}

const double* TFlagModel::DistanceMap(const TFlagFrameSetup& s) {
  // The distance of a fine sample from the radial centre depends on the
  // display, the antialiasing level and the spot, not on the phase: all
  // frames of one setting share it, and the square root leaves the frames.
  const std::array<int, 4> key = {s.fineW, s.H << s.A, s.rx, s.ry};
  if (distanceValid_ && key == distanceKey_) return distance_.data();
  const int fineW = key[0], fineH = key[1];
  distance_.resize(size_t(fineW) * size_t(fineH) + 1);
  double* out = distance_.data();
  for (int v = 0; v < fineH; ++v) {
    const double dy = double(s.ry - v), dy2 = dy * dy;
    int u = 0;
    // Two at a time: the vector square root is the same correctly rounded
    // operation as the scalar one, and the squares of these integers are
    // exact.
    for (; u + 2 <= fineW; u += 2, out += 2) {
      const __m128d dx = _mm_setr_pd(double(s.rx - u), double(s.rx - u - 1));
      _mm_storeu_pd(out, _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_set1_pd(dy2))));
    }
    for (; u < fineW; ++u, ++out) {
      const double dx = double(s.rx - u);
      *out = std::sqrt(dx * dx + dy2);
    }
  }
  distanceKey_ = key;
  distanceValid_ = true;
  return distance_.data();
}

const int16_t* TFlagModel::BumpMap(const TFlagFrameSetup& s) {
  // The pattern depends on the picture and on the frame set-up's bump
  // numbers, which all frames of one setting share: computed once, it saves
  // four table look-ups per sample. Huge pictures are not cached.
  if (int64_t(s.sw) * s.sh > bumpCacheLimit_) return nullptr;
  const std::array<int, 5> key = {s.b1, s.b2, s.b3, s.b4, s.bumpAmp};
  if (!bumpValid_ || key != bumpKey_) {
    bump_.resize(size_t(s.sw) * size_t(s.sh));
    int16_t* out = bump_.data();
    for (int y = 0; y < s.sh; ++y)
      for (int x = 0; x < s.sw; ++x) *out++ = int16_t(Bump(s, uint32_t(x), uint32_t(y)));
    bumpKey_ = key;
    bumpValid_ = true;
  }
  return bump_.data();
}

void TFlagModel::RenderMissingFrames() {
  // Frames are independent: their set-ups (which fill the shared caches) are
  // made here, each announced in order, then all are rendered on the worker
  // threads at once and stored.
  std::vector<int> missing;
  std::vector<TFlagFrameSetup> setups;
  for (int i = 0; i < params_.Frames; ++i)
    if (!rendered_[i]) {
      Status("Rendering frame #" + std::to_string(i + 1));
      missing.push_back(i);
      setups.push_back(FrameSetup(FramePhase(i)));
    }
  const size_t n = missing.size();
  std::vector<TDIB> images(n), masks(n);
  std::vector<char> outside(n);
  std::vector<std::exception_ptr> failed(n);
  ParallelTasks(int(n), [&](int k) {
    try {
      outside[size_t(k)] = RenderInto(setups[size_t(k)], images[size_t(k)], masks[size_t(k)]);
    } catch (...) {
      failed[size_t(k)] = std::current_exception();
    }
  });
  for (size_t k = 0; k < n; ++k) {
    if (failed[k]) std::rethrow_exception(failed[k]);
    StoreFrame(missing[k], std::move(images[k]), std::move(masks[k]), outside[k] != 0);
  }
}

void TFlagModel::ShowFrameStatus() {
  const int i = ShownIndex;
  if (i >= 0 && i < kMaxFrames && rendered_[i])
    Status("Showing frame #" + std::to_string(i + 1));
  else
    Status("Frame #" + std::to_string(i + 1) + " not available");
}

bool TFlagModel::Tick() {
  if (BusyFlags != 0) {
    ShowFrameStatus();
    return false;
  }
  const int n = params_.Frames;
  // After N was lowered an index may still be >= N for one tick; its slot is
  // valid and its phase simply wraps.
  const int r = RenderIndex;
  bool renderedNow = false;
  if (!rendered_[r]) {
    RenderFrame(r, r * 4096 / n);
    renderedNow = true;
  } else {
    ShowFrameStatus();
  }
  const int next = (ShownIndex + 1) % n;
  if (rendered_[next])
    ShownIndex = next;
  else if (rendered_[r])
    ShownIndex = r;
  RenderIndex = (RenderIndex + 1) % n;
  return renderedNow;
}

bool TFlagModel::StepShown(int delta) {
  if (!(BusyFlags & kBusyPaused)) {
    SetBusy(kBusyPaused, true);
    return true;
  }
  const int n = params_.Frames;
  ShownIndex = ((ShownIndex + delta) % n + n) % n;
  return false;
}

bool TFlagModel::TakePinDraw() {
  if (PinCountdown <= 0) return false;
  --PinCountdown;
  return true;
}
