#include "tools/generators/generate.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "common/parallel.h"
#include "common/scratch.h"
#include "image/blend.h"
#include "tools/filters/combine.h"
#include "tools/filters/relief.h"

TGeneratorParams DefaultGeneratorParams(int type) {
  TGeneratorParams p;
  p.Type = type;
  if (type == genWood) p.FreqMin = 1, p.FreqMax = 2;
  return p;
}

namespace {

struct TDefaultGradient {
  const char* Name;
  bool Seamless;
  int ColorSmoothness;
  int NoiseStrength, NoiseFrequency, NoiseRoughness, NoiseKey;
  std::vector<std::pair<int, TColor>> Keys;
};

const TDefaultGradient& DefaultGradientOf(int type) {
  static const TDefaultGradient clouds{
      "Default cloud colors", false, 256, 0, 2, 128, 0, {{0, RGB(65, 65, 218)}, {999, RGB(193, 193, 239)}}};
  static const TDefaultGradient marble{
      "Default marble color", true, 0, 13, 2, 179, 0, {{250, RGB(71, 71, 78)}, {750, RGB(162, 147, 147)}}};
  static const TDefaultGradient skin{
      "Default skin colors", false, 256, 0, 2, 128, 0, {{0, RGB(125, 98, 85)}, {999, RGB(201, 158, 137)}}};
  static const TDefaultGradient wood{
      "Default wood colors",
      true,
      256,
      0,
      4,
      128,
      730795,
      {{125, RGB(61, 36, 8)}, {375, RGB(61, 36, 8)}, {625, RGB(122, 72, 17)}, {875, RGB(122, 72, 17)}}};
  switch (type) {
    case genMarble:
      return marble;
    case genSkin:
      return skin;
    case genWood:
      return wood;
    default:
      return clouds;
  }
}

}  // namespace

void DefaultGeneratorGradient(int type, TTarnimCustomColorGradient& gradient) {
  const TDefaultGradient& d = DefaultGradientOf(type);
  TTarnimColorGradient g;
  g.BeginUpdate();
  g.SetName(d.Name);
  g.SetSeamless(d.Seamless);
  g.Color().SetSmoothness(d.ColorSmoothness);
  g.Color().Keys().Clear();
  for (const auto& [position, color] : d.Keys) g.Color().Keys().AddKey(position, color);
  g.Color().Noise().SetStrength(d.NoiseStrength);
  g.Color().Noise().SetFrequency(d.NoiseFrequency);
  g.Color().Noise().SetRoughness(d.NoiseRoughness);
  g.Color().Noise().SetRandomKey(d.NoiseKey);
  g.Opacity().Keys().Clear();
  g.Opacity().Keys().AddKey(0, kOpaqueKey);
  g.Opacity().Keys().AddKey(999, kOpaqueKey);
  g.EndUpdate();
  gradient.Assign(g);
}

void GeneratorNoise(const TGeneratorParams& p, int width, int height, TNoiseBuffer& noise,
                    const ProgressFn& progress) {
  // Computed as the window's arithmetic did, then stored in single precision.
  const float persistence = float(1.0L - static_cast<long double>(p.Smoothness) / 101.0L);
  noise.Width = width;
  noise.Height = height;
  if (p.Type == genWood)
    GenerateNoise(noise, p.FreqMin, p.FreqMax, false, p.Rings, p.SeedY, p.SeedX, persistence, progress);
  else
    GenerateNoise(noise, p.FreqMin, p.FreqMax, true, 1, p.SeedY, p.SeedX, persistence, progress);
}

void TexturePalette(const TTarnimCustomColorGradient& gradient, int transparence, TTexturePalette& palette) {
  std::vector<uint32_t> colors(palette.size());
  std::vector<int32_t> opacities(palette.size());
  gradient.Color().GetColors(colors);
  gradient.Opacity().GetOpacities(opacities, 0, 255);
  const int a = (100 - std::clamp(transparence, 0, 100)) * 256 / 100;
  for (size_t i = 0; i < palette.size(); ++i) {
    const TColor c = colors[i];
    const uint32_t alpha = uint32_t((opacities[i] * a) >> 8);
    palette[i] =
        uint32_t(GetBValue(c)) | uint32_t(GetGValue(c)) << 8 | uint32_t(GetRValue(c)) << 16 | alpha << 24;
  }
}

namespace {

// The stripe terms of marble and skin: (i * period * s) div size for every
// column, computed once (in 64 bits: wide pictures overflow 32).
std::vector<int> StripeTerms(int n, int period, int stripes) {
  std::vector<int> t(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) t[size_t(i)] = int(int64_t(i) * period * stripes / n);
  return t;
}

class TTextureMapper {
 public:
  TTextureMapper(const TNoiseBuffer& noise, const TGeneratorParams& p, const TTexturePalette& palette)
      : noise_(noise), p_(p), palette_(palette) {
    const int period = p.Type == genSkin ? 8192 : 4096;
    if (p.Type == genMarble || p.Type == genSkin) {
      columns_ = StripeTerms(noise.Width, period, p.Stripes);
      twist_ = uint32_t(p.Intertwist) * uint32_t(p.Stripes);
    }
  }

  void Row(int y, uint32_t* out) const {
    switch (p_.Type) {
      case genMarble:
        return MarbleRow(y, out);
      case genSkin:
        return SkinRow(y, out);
      default:
        return PlainRow(y, out);
    }
  }

 private:
  // Clouds and wood map the noise straight onto the gradient.
  void PlainRow(int y, uint32_t* out) const {
    const uint16_t* n = noise_.Row(y);
    for (int x = 0; x < noise_.Width; ++x) out[x] = palette_[n[x] >> 4];
  }

  void MarbleRow(int y, uint32_t* out) const {
    const uint16_t* n = noise_.Row(y);
    const int rowTerm = int(int64_t(y) * 4096 * p_.Stripes / noise_.Height);
    // L = cx * column term + row term.
    int cx = 0, row = 0;
    switch (p_.Direction) {
      case sdHorizontal:
        row = rowTerm;
        break;
      case sdSlash:
        cx = 1, row = rowTerm;
        break;
      case sdVertical:
        cx = 1;
        break;
      default:
        cx = 1, row = -rowTerm;
        break;
    }
    const int* col = columns_.data();
    for (int x = 0; x < noise_.Width; ++x) {
      const int index = (int((n[x] * twist_) >> 10) + cx * col[x] + row) & 4095;
      out[x] = palette_[size_t(index)];
    }
  }

  // The smaller of two triangle waves, along x and along y, each bent by
  // the noise; the second reads the noise half a picture lower so the two
  // bends are not correlated.
  void SkinRow(int y, uint32_t* out) const {
    const uint16_t* n = noise_.Row(y);
    const uint16_t* lower = noise_.Row((y + noise_.Height / 2) % noise_.Height);
    const int rowTerm = int(int64_t(y) * 8192 * p_.Stripes / noise_.Height);
    const int* col = columns_.data();
    for (int x = 0; x < noise_.Width; ++x) {
      const int pp = (col[x] + int((n[x] * twist_) >> 9)) & 8191;
      const int q = (rowTerm + int((lower[x] * twist_) >> 9)) & 8191;
      const int index = std::min(std::min(std::abs(4096 - pp), std::abs(4096 - q)), 4095);
      out[x] = palette_[size_t(index)];
    }
  }

  const TNoiseBuffer& noise_;
  const TGeneratorParams& p_;
  const TTexturePalette& palette_;
  std::vector<int> columns_;
  uint32_t twist_ = 0;
};

// d as a w x h picture of that depth: its own pixels when it has them alone
// at that size (a preview recomputed into the same result), else new ones,
// so repeated previews do not fault in fresh pages every time.
void PrepareOutput(TDIB& d, int w, int h, int bits) {
  if (d.Width() == w && d.Height() == h && d.BitCount() == bits && !d.IsShared() && !d.Empty()) return;
  d = TDIB(w, h, bits);
}

}  // namespace

void MapTexture(const TNoiseBuffer& noise, const TGeneratorParams& p, const TTexturePalette& palette,
                TDIB& texture) {
  PrepareOutput(texture, noise.Width, noise.Height, 32);
  const TTextureMapper mapper(noise, p, palette);
  ParallelRows(0, noise.Height,
               [&](int y) { mapper.Row(y, reinterpret_cast<uint32_t*>(texture.ScanLine(y))); });
}

bool TextureHasRelief(const TGeneratorParams& p) { return p.Relief != 0 || p.ReliefColors != 100; }

void AddTextureRelief(TDIB& texture, const TGeneratorParams& p) {
  TDIB relief;
  ReliefImage(texture, relief, false, true, 2 - p.ReliefChannel, 8 * p.Relief, p.ReliefAngle);
  CombineRelief(texture, relief, 0, p.ReliefColors * 256 / 100, 0, 0);
}

void ComposeTexture(const TDIB& source, const TNoiseBuffer& noise, const TTarnimCustomColorGradient& gradient,
                    const TGeneratorParams& p, TDIB& result, const ProgressFn& progress) {
  if (noise.Width != source.Width() || noise.Height != source.Height() || noise.Empty() != source.Empty())
    throw std::invalid_argument("the noise does not match the picture's size");
  if (progress) progress(0.0);
  const int w = source.Width(), h = source.Height();
  if (source.Empty()) {
    result = TDIB(w, h, 24);
    return;
  }
  // The result may be the source itself (a new picture painted over): then
  // the rows are blended where they are. Otherwise a second reference keeps
  // the source's pixels when the result shares them.
  const bool inPlace = &result == &source && source.BitCount() == 24;
  TDIB base = inPlace ? TDIB() : source;
  if (!inPlace) {
    if (base.BitCount() != 24) base.SetBitCount(24);
    PrepareOutput(result, w, h, 24);
  } else {
    result.MakeUnique();  // before the threads write their rows
  }
  TDIB& out = result;
  TTexturePalette palette;
  TexturePalette(gradient, p.Transparence, palette);
  const int mode = std::clamp(p.Mode, 0, kBlendModeCount - 1);
  const size_t rowBytes = size_t(w) * 3;
  if (TextureHasRelief(p)) {
    TDIB texture;
    MapTexture(noise, p, palette, texture);
    AddTextureRelief(texture, p);
    ParallelRowsWithProgress(0, h, progress, [&](int y) {
      uint8_t* d = out.ScanLine(y);
      if (!inPlace) std::copy_n(base.ConstScanLine(y), rowBytes, d);
      BlendRow32(mode, texture.ConstScanLine(y), d, w, 256);
    });
  } else {
    // Without relief no pixel needs its neighbours: each row of the texture
    // is made and blended at once, and the whole texture never exists.
    const TTextureMapper mapper(noise, p, palette);
    TThreadScratch<uint32_t> scratch;
    ParallelRowsWithProgress(0, h, progress, [&](int y) {
      std::vector<uint32_t>& row = scratch.Get(size_t(w));
      mapper.Row(y, row.data());
      uint8_t* d = out.ScanLine(y);
      if (!inPlace) std::copy_n(base.ConstScanLine(y), rowBytes, d);
      BlendRow32(mode, reinterpret_cast<const uint8_t*>(row.data()), d, w, 256);
    });
  }
  if (progress) progress(1.0);
}
