// Rendering a definition into a table: the walk over the keys, linear and
// smooth interpolation in RGB and HSB, the noise and the table options.
// Integer arithmetic throughout; opacity keys are not range-checked, so
// their arithmetic runs in 64 bits and saturates.
#include <algorithm>
#include <cmath>

#include "gradients/gradient.h"
#include "gradients/gradient_color.h"
#include "gradients/gradient_noise.h"

namespace {

// A key as the walk sees it: its position and its resolved colour or opacity.
struct TKeyPoint {
  // Measured in thousandths of one period, the unit of g in WalkKeys.
  int Position;
  int64_t Value;
};

// Copies the keys into a plain array, so sorting leaves the definition's own list as it is and
// each colour is resolved once per render, not once per entry. The sort is stable: keys that share
// a position keep their list order, which decides the side of a hard edge each one colours.
template <typename List, typename Value>
std::vector<TKeyPoint> KeyPoints(const List& keys, Value value) {
  std::vector<TKeyPoint> points;
  points.reserve(size_t(keys.Count()));
  for (int i = 0; i < keys.Count(); ++i) points.push_back({keys.Items(i)->Position(), value(*keys.Items(i))});
  // Inside a batch the list may be out of order; the walk needs it sorted.
  if (keys.NeedsSort())
    std::stable_sort(points.begin(), points.end(),
                     [](const TKeyPoint& a, const TKeyPoint& b) { return a.Position < b.Position; });
  return points;
}

constexpr int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int32_t Saturate(int64_t v) { return int32_t(Clamp64(v, INT32_MIN, INT32_MAX)); }

// The walk over n >= 2 sorted keys for L entries: calls write(i, left,
// right, t) with t on the scale m. A definition's frequency f and the
// repetitions r repeat the keys f * r times across the table.
template <typename Write>
void WalkKeys(const std::vector<TKeyPoint>& k, int L, int f, int r, bool seamless, int m, Write&& write) {
  const int n = int(k.size());
  // Entry i lies at i * S modulo P, and dividing that by L gives its place in thousandths without
  // accumulating rounding. With L = 4, f = 1 and r = 2, P is 4000 and S is 2000, so pos runs 0,
  // 2000, 0, 2000 and g runs 0, 500, 0, 500.
  const int64_t P = int64_t(L) * 1000, S = int64_t(f) * 1000 * r;
  // Starting at a full period sends the first entry through the reset below, which sets up the
  // first segment and brings pos to 0.
  int64_t pos = P;
  // s is the index of the left key, or -1 before the first key; e and d are the positions where
  // the current segment starts and ends.
  int s = 0, e = 0, d = 0;
  const TKeyPoint *left = &k[0], *right = &k[0];
  for (int i = 0; i < L; ++i) {
    if (pos >= P) {
      // Tables shorter than f * r entries step over whole periods.
      pos %= P;
      const int p0 = k[0].Position;
      if (p0 <= 0) {
        s = 0, left = &k[0], e = p0, right = &k[1], d = k[1].Position;
      } else if (seamless) {
        // The stretch before the first key continues the segment from the last key, moved back one
        // period. With keys at 200 and 900, e is -100 and d is 200, so g = 0 is already a third of
        // the way to the first key.
        s = -1, left = &k[size_t(n - 1)], e = left->Position - 1000, right = &k[0], d = p0;
      } else {  // the first key's value fills the stretch before it
        s = -1, left = &k[0], e = 0, right = &k[0], d = p0;
      }
    }
    // g is 0..999, because pos is below P here.
    const int g = int(pos / L);
    // A loop, since one step may pass several keys. An entry exactly on a key starts that key's
    // segment with t = 0, and of several keys at one position the last becomes the left end, which
    // gives a hard edge.
    while (d <= g && s < n - 1) {
      ++s;
      left = &k[size_t(s)];
      e = left->Position;
      if (s < n - 1) {
        right = &k[size_t(s + 1)], d = right->Position;
      } else if (seamless) {
        right = &k[0], d = k[0].Position + 1001;
      } else {  // the last key's value fills the rest
        right = left, d = 1001;
      }
    }
    // The test keeps the divisor above zero; a segment without width yields the left key's value.
    write(i, *left, *right, d > e ? MulDiv(g - e, m, d - e) : 0);
    pos += S;
  }
}

inline int Byte(uint32_t v, int k) { return int((v >> (8 * k)) & 255); }
inline int Word(uint64_t v, int k) { return int((v >> (16 * k)) & 0xFFFF); }

// HSB ends of a segment: a grey key takes its partner's hue, and dh goes the
// shorter way round (exactly half a turn goes the negative way).
struct THsbSegment {
  TGradientHsb A, B;
  int Dh;
  THsbSegment(uint32_t a, uint32_t b) : A(GradientRgbToHsb(a)), B(GradientRgbToHsb(b)) {
    // Giving both ends one hue makes Dh 0, so a fade to or from grey changes just saturation and
    // brightness and doesn't sweep through unrelated hues.
    if (A.Saturation == 0)
      A.Hue = B.Hue;
    else if (B.Saturation == 0)
      B.Hue = A.Hue;
    // The masks take the difference modulo a full turn of 65536. From 60000 to 2000 the distance
    // is 7536, forward through the wrap; from 2000 to 60000 it is -7536.
    Dh = (B.Hue - A.Hue) & 0xFFFF;
    if (Dh > 32767) Dh = -((A.Hue - B.Hue) & 0xFFFF);
  }
  // The hue is masked because the shorter way may cross zero: 2000 - 7536 = -5536 becomes 60000.
  // The products are plain int: a saturation difference of 65280 times 16384 still fits, while a
  // scale of 65536 would overflow.
  TGradientHsb Linear(int t) const {  // t on the scale 16384
    return {(A.Hue + t * Dh / 16384) & 0xFFFF, A.Saturation + t * (B.Saturation - A.Saturation) / 16384,
            A.Brightness + t * (B.Brightness - A.Brightness) / 16384};
  }
  // Hue wraps while saturation and brightness are clamped, because only hue is circular.
  TGradientHsb Smooth(int t, int sm) const {  // t on the scale 256
    return {int(SmoothValue(A.Hue, A.Hue + Dh, t, sm) & 0xFFFF),
            int(Clamp64(SmoothValue(A.Saturation, B.Saturation, t, sm), 0, 65280)),
            int(Clamp64(SmoothValue(A.Brightness, B.Brightness, t, sm), 0, 65280))};
  }
};

// Picks the scale of t that Interpolate expects, so the two must test smoothness and mode in the
// same order. Smooth curves take 256 in both modes; linear RGB takes 65536 for wide entries, to
// give steps finer than a byte.
int WalkScale(TTarnimColorGradientMode mode, int sm, bool wide) {
  if (sm > 0) return 256;
  if (mode == tgmHSB) return 16384;
  return wide ? 65536 : 256;
}

// Byte/word access to the red, green and blue channels of an entry in
// either byte order.
struct TChannels32 {
  using Entry = uint32_t;
  // kScale turns a byte into this layout's channel unit; for 64-bit entries 255 becomes 65280,
  // which is why that, not 65535, is the top value throughout.
  static constexpr int kScale = 1, kBits = 8;
  static Entry Swap(Entry v) { return SwapRedBlue(v); }
  static int Get(uint32_t v, int k) { return Byte(v, k); }
  // The mask on c keeps a negative or too large value from spilling into the neighbouring
  // channels; such a value wraps and isn't clamped.
  static uint32_t Set(uint32_t v, int k, int c) {
    return (v & ~(0xFFu << (8 * k))) | (uint32_t(c & 255) << (8 * k));
  }
  static uint32_t Hsb(int h, int s, int b) { return GradientHsbToRgb(h, s, b); }
  static int HsbChannel(uint32_t y, int k) { return Byte(y, k); }
};
struct TChannels64 {
  using Entry = uint64_t;
  static constexpr int kScale = 256, kBits = 16;
  static Entry Swap(Entry v) { return SwapRedBlue64(v); }
  static int Get(uint64_t v, int k) { return Word(v, k); }
  static uint64_t Set(uint64_t v, int k, int c) {
    return (v & ~(0xFFFFull << (16 * k))) | (uint64_t(c & 0xFFFF) << (16 * k));
  }
  static uint64_t Hsb(int h, int s, int b) { return GradientHsbToRgb64(h, s, b); }
  static int HsbChannel(uint64_t y, int k) { return Word(y, k); }
};

// One entry between colours a and b (resolved RGB), unswapped. Channels are
// bytes, or 16-bit words scaled by 256 (linear RGB then has t on 65536).
template <typename Ch>
typename Ch::Entry Interpolate(uint32_t a, uint32_t b, int t, TTarnimColorGradientMode mode, int sm) {
  if (mode == tgmHSB) {
    const THsbSegment seg(a, b);
    const TGradientHsb h = sm > 0 ? seg.Smooth(t, sm) : seg.Linear(t);
    return Ch::Hsb(h.Hue, h.Saturation, h.Brightness);
  }
  typename Ch::Entry v = 0;
  for (int k = 0; k < 3; ++k) {
    const int64_t ak = Byte(a, k) * Ch::kScale, bk = Byte(b, k) * Ch::kScale;
    // The linear branch divides by kScale first because t already carries the extra precision.
    // From 0 to 255 at the midpoint, bytes give 255 * 128 / 256 = 127 and words give 255 * 32768 /
    // 256 = 32640.
    const int64_t c = sm > 0 ? Clamp64(SmoothValue(ak, bk, t, sm), 0, 255 * Ch::kScale)
                             : ak + (bk - ak) / Ch::kScale * t / 256;
    v |= typename Ch::Entry(c) << (Ch::kBits * k);
  }
  return v;
}

// Moves the first `count` entries toward the colour noise. noise[c] is
// channel c's array.
template <typename Ch, typename Entry>
void ApplyColorNoise(std::span<Entry> table, int count, const TTarnimColorGradientColor& def, bool swap,
                     bool reverse, const TTarnimNoiseArray (&noise)[3]) {
  const TTarnimColorGradientColorNoise& n = def.Noise();
  const int strength = n.Strength();
  // The entries were already swapped when they were stored, so the channel positions have to
  // follow the swap here.
  const int red = swap ? 2 : 0, blue = swap ? 0 : 2;
  // Noise tops out at 65280, not 65536. Widening the range by 256 / 255 makes up for it: a full
  // range of 255 becomes 256, and 65280 * 256 / 65536 is 255 again.
  const int rr = (n.RedMax() - n.RedMin()) * 256 / 255, rg = (n.GreenMax() - n.GreenMin()) * 256 / 255,
            rb = (n.BlueMax() - n.BlueMin()) * 256 / 255;
  // Half ranges go with a division by 32768, so noise 0..65280 covers almost the whole range while
  // the product for a range up to 65536 still fits an int. Noise of 32768 lands in the middle, for
  // hue exactly on HueAvg.
  const int halfHue = n.HueRange() / 2, halfSat = (n.SaturationMax() - n.SaturationMin()) / 2,
            halfBri = (n.BrightnessMax() - n.BrightnessMin()) / 2;
  for (int i = 0; i < count; ++i) {
    // The noise array runs in gradient order, so a reversed table reads it backwards and the noise
    // stays attached to the same colours.
    const size_t k = size_t(reverse ? count - 1 - i : i);
    int target[3];  // red, green, blue
    if (def.Mode() == tgmHSB) {
      const int h = noise[0][k] * halfHue / 32768 + n.HueAvg() - halfHue;
      const int s = noise[1][k] * halfSat / 32768 + n.SaturationMin();
      const int b = noise[2][k] * halfBri / 32768 + n.BrightnessMin();
      const auto y = Ch::Hsb(h & 0xFFFF, s, b);
      target[0] = Ch::HsbChannel(y, 2), target[1] = Ch::HsbChannel(y, 1), target[2] = Ch::HsbChannel(y, 0);
    } else if (Ch::kScale == 1) {
      target[0] = noise[2][k] * rr / 65536 + n.RedMin();
      target[1] = noise[1][k] * rg / 65536 + n.GreenMin();
      target[2] = noise[0][k] * rb / 65536 + n.BlueMin();
    } else {
      target[0] = noise[2][k] * rr / 256 + n.RedMin() * 256;
      target[1] = noise[1][k] * rg / 256 + n.GreenMin() * 256;
      target[2] = noise[0][k] * rb / 256 + n.BlueMin() * 256;
    }
    Entry& e = table[size_t(i)];
    const int where[3] = {red, 1, blue};
    for (int c = 0; c < 3; ++c) {
      const int x = Ch::Get(e, where[c]);
      // Strength is in 1/256: at 256 the target replaces the channel, and at 64 a channel of 100
      // with target 200 becomes 125.
      e = Ch::Set(e, where[c], x + (target[c] - x) * strength / 256);
    }
  }
}

// Copies the computed first half backwards onto the second. With 5 entries and 3 computed, 0 goes
// to 4, 1 to 3, and the middle entry onto itself.
template <typename Entry>
void Mirror(std::span<Entry> table, int computed) {
  const size_t L = table.size();
  for (size_t i = 0; i < size_t(computed); ++i) table[L - 1 - i] = table[i];
}

// GetColors and GetColors64 share everything but the entry width.
template <typename Ch>
void RenderColors(const TTarnimColorGradientColor& def, std::span<typename Ch::Entry> table,
                  TTarnimColorGradientOptions options, bool swap, int repetitions) {
  using Entry = typename Ch::Entry;
  const int L = int(std::min<size_t>(table.size(), INT32_MAX));
  if (L <= 0) return;
  if (repetitions < 1) repetitions = 1;
  // A symmetrical table squeezes the whole gradient, with all its repetitions, into the first
  // half, rounded up so that an odd length includes the middle entry.
  const int count = (options & tgoSymmetrical) ? (L + 1) / 2 : L;
  const bool reverse = (options & tgoReverse) != 0;
  // Reversal acts within the computed part, not the whole table, so that Mirror afterwards still
  // finds its source in the first `count` entries.
  auto store = [&](int i, Entry v) { table[size_t(reverse ? count - 1 - i : i)] = swap ? Ch::Swap(v) : v; };
  const std::vector<TKeyPoint> keys = KeyPoints(
      def.Keys(), [](const TTarnimColorKey& k) { return int64_t(ResolveGradientColor(k.Color())); });
  // WalkKeys needs two keys. One key gives a flat colour and an empty list gives white.
  if (keys.size() < 2) {
    const uint32_t c = keys.empty() ? 0xFFFFFFu : uint32_t(keys[0].Value);
    Entry v = 0;
    for (int k = 0; k < 3; ++k) v |= Entry(Byte(c, k) * Ch::kScale) << (Ch::kBits * k);
    for (int i = 0; i < count; ++i) store(i, v);
  } else {
    const int sm = def.Smoothness();
    const TTarnimColorGradientMode mode = def.Mode();
    WalkKeys(keys, count, def.Frequency(), repetitions, def.Gradient().Seamless(),
             WalkScale(mode, sm, Ch::kScale != 1), [&](int i, const TKeyPoint& a, const TKeyPoint& b, int t) {
               store(i, Interpolate<Ch>(uint32_t(a.Value), uint32_t(b.Value), t, mode, sm));
             });
  }
  // Noise comes after the colours, which it moves, and before the mirroring, so both halves carry
  // the same noise.
  if (!(options & tgoIgnoreNoise) && def.Noise().Strength() > 0) {
    TTarnimNoiseArray noise[3];
    for (int c = 0; c < 3; ++c) {
      noise[c].resize(size_t(count));
      BuildNoiseArray(def.Noise(), noise[c], c, repetitions, def.Gradient().Seamless());
    }
    ApplyColorNoise<Ch>(table, count, def, swap, reverse, noise);
  }
  if (options & tgoSymmetrical) Mirror(table, count);
}

// One layer of the noise: `cells` lattice cells across the table, hashes
// scaled by amp / 256, added to the values (or replacing them).
void NoiseLayer(std::span<int32_t> v, int key, int channel, int repetitions, int64_t cells, int octave,
                int amp, bool seamless, bool add) {
  // L and cells must be above 0, since both are divisors below; BuildNoiseArray returns early for
  // an empty span.
  const int64_t L = int64_t(v.size());
  const int64_t step = int64_t(repetitions) * cells * 256;
  // u counts in 1/256 of a cell and advances by step / L, with the remainder collected in acc so
  // that no drift builds up. With L = 1000, 4 cells and one repetition, step is 1024: whole is 1,
  // rest is 24, and 24 of the 1000 steps carry one extra unit, ending exactly on wrap.
  const int64_t whole = step / L, rest = step % L, wrap = cells * 256;
  auto hash = [&](int64_t x, int o) {
    // Joins the lattice end to end. With 4 cells, -1 becomes 3 and 4 becomes 0; the added cells
    // are needed because % keeps the sign of a negative x.
    if (seamless) x = ((x % cells) + cells) % cells;
    return int(int64_t(GradientNoiseHash(key, channel, o, int(x))) * amp / 256);
  };
  const int fullOctave = seamless ? 0 : octave;
  // -2 is not adjacent to cell 0, so the first entry loads all four hashes.
  int64_t u = 0, acc = 0, prev = -2;
  int h0 = 0, h1 = 0, h2 = 0, h3 = 0;
  for (int64_t i = 0; i < L; ++i) {
    const int64_t cell = u / 256;
    if (cell != prev) {
      // Moving on by one cell shifts the window and needs one new hash; a larger jump or the
      // return to cell 0 after a wrap reloads all four.
      if (cell == prev + 1) {
        h0 = h1, h1 = h2, h2 = h3, h3 = hash(cell + 2, 0);
      } else {
        h0 = hash(cell - 1, fullOctave), h1 = hash(cell, fullOctave), h2 = hash(cell + 1, fullOctave),
        h3 = hash(cell + 2, fullOctave);
      }
    }
    const int value = GradientNoiseCubic(h0, h1, h2, h3, int(u & 255));
    v[size_t(i)] = add ? v[size_t(i)] + value : value;
    const int carry = acc + rest >= L ? 1 : 0;
    u += whole + carry;
    acc += rest - carry * L;
    if (u >= wrap) u %= wrap;
    prev = cell;
  }
}

}  // namespace

int GradientNoiseHash(int key, int channel, int octave, int x) {
  // Unsigned arithmetic makes the wrapping well defined. Channels lie 17 apart in the sum, so for
  // one key octaves 0..16 of a channel don't meet those of the next.
  const uint32_t n = (uint32_t(key) + 17u * uint32_t(channel) + uint32_t(octave)) * 11u + uint32_t(x);
  const uint32_t h = n * (n * n * 15731u + 789221u) + 1376312589u;
  return int(h & 0xFFFF) - 32768;
}

// The slope is h2 - h0 at the start and h3 - h1 at the end, which is where the next cell starts,
// so cells join without a kink. The curve can overshoot its ends: 0, 100, 100, 0 gives 125 at x =
// 128, so BuildNoiseArray has to clamp.
int GradientNoiseCubic(int h0, int h1, int h2, int h3, int x) {
  const int p = (h3 - h2) - (h0 - h1);
  const int q = (h0 - h1) - p;
  return h1 + ((p * x / 256 + q) * x / 256 + (h2 - h0)) * x / 256;
}

// From 0 to 200 the curve gives 31 at t = 64, where the straight line gives 50; smoothness 128
// moves it halfway and, after truncation, yields 40. At t = 256 the cubic terms add up to exactly
// p1 - p0.
int64_t SmoothValue(int64_t p0, int64_t p1, int t, int smoothness) {
  const int64_t k3 = 2 * (p0 - p1), k2 = 3 * (p1 - p0);
  int64_t v = p0 + (k2 + k3 * t / 256) * t / 256 * t / 256;
  if (smoothness < 256) {
    const int64_t lin = p0 + (p1 - p0) * t / 256;
    v += (lin - v) * (256 - smoothness) / 256;
  }
  return v;
}

int GradientNoiseOctaves(int length, int frequency) {
  if (length <= 0 || frequency <= 0) return 0;
  // Taking off 2 leaves about four entries to a cell in the finest layer. Length 1024 at frequency
  // 4 gives 8 - 2 = 6 octaves, the last with 256 cells in one repetition.
  const int count = int(std::nearbyint(std::log2(double(length) / frequency))) - 2;
  return count < 0 ? 0 : count;
}

void BuildNoiseArray(const TTarnimColorGradientNoise& noise, std::span<int32_t> values, int channel,
                     int repetitions, bool seamless) {
  if (values.empty()) return;
  if (repetitions < 1) repetitions = 1;
  const int f = noise.Frequency(), ro = noise.Roughness(), key = noise.RandomKey();
  // The base layer overwrites the values, so the caller's contents don't matter; the octaves below
  // add to it.
  NoiseLayer(values, key, channel, repetitions, f, 0, 256, seamless, false);
  if (ro > 0) {
    const int count = GradientNoiseOctaves(int(values.size()), f);
    for (int k = 1; k <= count; ++k) {
      // The amplitude is 256 * (roughness / 256)^k: roughness 128 gives 128, 64, 32 and so on. The
      // logarithm relies on the roughness being above 0.
      const int amp = int(std::nearbyint(256.0 * std::exp(k * std::log(ro / 256.0))));
      NoiseLayer(values, key, channel, repetitions, int64_t(f) << k, k, amp, seamless, true);
    }
  }
  // Moves the signed sum to an unsigned range and cuts off what the overshoot and the added
  // octaves push beyond it.
  for (int32_t& v : values) v = int32_t(Clamp64(int64_t(v) + 32768, 0, 65280));
}

void TTarnimColorGradientColor::GetColors(std::span<uint32_t> table, TTarnimColorGradientOptions options,
                                          bool swapRedBlue, int repetitions) const {
  RenderColors<TChannels32>(*this, table, options, swapRedBlue, repetitions);
}

void TTarnimColorGradientColor::GetColors64(std::span<uint64_t> table, TTarnimColorGradientOptions options,
                                            bool swapRedBlue, int repetitions) const {
  RenderColors<TChannels64>(*this, table, options, swapRedBlue, repetitions);
}

void TTarnimColorGradientOpacity::GetOpacities(std::span<int32_t> table, TTarnimColorGradientOptions options,
                                               int n, int repetitions) const {
  const int L = int(std::min<size_t>(table.size(), INT32_MAX));
  if (L <= 0) return;
  // Fills the whole table with n and returns, so opacity noise is skipped as well.
  if (options & tgoIgnoreOpacity) {
    std::fill(table.begin(), table.end(), n);
    return;
  }
  if (repetitions < 1) repetitions = 1;
  const int count = (options & tgoSymmetrical) ? (L + 1) / 2 : L;
  const bool reverse = (options & tgoReverse) != 0;
  const std::vector<TKeyPoint> keys =
      KeyPoints(Keys(), [](const TTarnimOpacityKey& k) { return k.Opacity(); });
  if (keys.size() < 2) {
    // Opacity counts in 1/256 of n, so a key of 256 gives n itself; an empty list also means n.
    const int32_t v = keys.empty() ? n : Saturate(int64_t(n) * keys[0].Value / 256);
    std::fill(table.begin(), table.begin() + count, v);
  } else {
    const int sm = Smoothness();
    // In the linear case t runs 0..n, so the blend below needs a single division by 256 and
    // truncates once.
    WalkKeys(keys, count, Frequency(), repetitions, Gradient().Seamless(), sm > 0 ? 256 : n,
             [&](int i, const TKeyPoint& a, const TKeyPoint& b, int t) {
               int64_t v;
               // The smooth result is clamped to 0..n - 1, with max keeping the upper bound from
               // falling below 0.
               if (sm > 0)
                 v = Clamp64(SmoothValue(int64_t(n) * a.Value / 256, int64_t(n) * b.Value / 256, t, sm), 0,
                             std::max(0, n - 1));
               else
                 v = (int64_t(t) * (b.Value - a.Value) + int64_t(n) * a.Value) / 256;
               table[size_t(reverse ? count - 1 - i : i)] = Saturate(v);
             });
  }
  const TTarnimColorGradientOpacityNoise& noise = Noise();
  if (!(options & tgoIgnoreNoise) && noise.Strength() > 0) {
    TTarnimNoiseArray values(static_cast<size_t>(count));
    BuildNoiseArray(noise, values, 4, repetitions, Gradient().Seamless());
    for (int i = 0; i < count; ++i) {
      const int32_t k = values[size_t(reverse ? count - 1 - i : i)];
      // Puts the noise on a scale where opacity 256 is 65280, then rescales to n. With minimum 64,
      // maximum 256, k = 32768 and n = 256, that is 16320 + 24576 = 40896, or 160, midway between
      // the two.
      const int target =
          MulDiv(noise.OpacityMin() * 255 + (noise.OpacityMax() - noise.OpacityMin()) * k / 256, n, 65280);
      int32_t& e = table[size_t(i)];
      // The entry may be any 32-bit value, as opacity keys aren't range-checked, so the difference
      // is taken in 64 bits and the result saturated.
      e = Saturate(e + int64_t(noise.Strength()) * (int64_t(target) - e) / 256);
    }
  }
  if (options & tgoSymmetrical) Mirror(table, count);
}
