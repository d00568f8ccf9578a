/*
 * Builds the maps of a material in stages, redoing those whose input changed, and renders a chosen
 * map as a 24-bit picture or a thumbnail. TMaterialBuilder::Update goes from luminance layers to
 * base colour, height, normal, occlusion and roughness. New layers outdate base colour, height and
 * roughness; a new height outdates normal and occlusion, which both draw on the blurs in blurs_.
 * The picture functions just read the finished maps.
 */
#include "tools/material/material.h"

#include <algorithm>

#include "common/parallel.h"

namespace {

// The grey sample of map at (x, y) as 8 bits; the normal and packed maps
// have three.
void MapPixel(const TMaterialMaps& m, TMaterialMap map, int x, int y, uint8_t bgr[3]) {
  auto grey = [&](const TPlane16& p) { bgr[0] = bgr[1] = bgr[2] = To8Bit(p.At(x, y)); };
  switch (map) {
    case TMaterialMap::BaseColor: {
      const uint8_t* s = m.BaseColor.ConstScanLine(y) + 3 * x;
      bgr[0] = s[0], bgr[1] = s[1], bgr[2] = s[2];
      break;
    }
    case TMaterialMap::Height:
      grey(m.Height);
      break;
    case TMaterialMap::Roughness:
      grey(m.Roughness);
      break;
    case TMaterialMap::Occlusion:
      grey(m.Occlusion);
      break;
    case TMaterialMap::Normal:
      // Pixels are stored blue first, so Z, Y, X here reads as X, Y, Z in red, green, blue.
      bgr[0] = To8Bit(m.Normal.Z.At(x, y)), bgr[1] = To8Bit(m.Normal.Y.At(x, y)),
      bgr[2] = To8Bit(m.Normal.X.At(x, y));
      break;
    case TMaterialMap::Packed:
      // Turns percent into a byte, rounded to nearest: 50 becomes (12750 + 50) / 100 = 128.
      bgr[0] = uint8_t((std::clamp(m.Metallic, 0, 100) * 255 + 50) / 100);
      bgr[1] = To8Bit(m.Roughness.At(x, y)), bgr[2] = To8Bit(m.Occlusion.At(x, y));
      break;
  }
}

// One row of three planes into 24-bit blue, green, red.
void PlanesToRow(const uint16_t* blue, const uint16_t* green, const uint16_t* red, uint8_t* o, int w) {
  for (int x = 0; x < w; ++x) {
    o[3 * x] = To8Bit(blue[x]);
    o[3 * x + 1] = To8Bit(green[x]);
    o[3 * x + 2] = To8Bit(red[x]);
  }
}

}  // namespace

TDIB MaterialMapPicture(const TMaterialMaps& m, TMaterialMap map) {
  if (m.Empty()) return {};
  // Has to return before the loop, whose default case would draw occlusion for it.
  if (map == TMaterialMap::BaseColor) return m.BaseColor;
  const int w = m.Height.Width(), h = m.Height.Height();
  TDIB out(w, h, 24);
  ParallelRows(0, h, [&](int y) {
    uint8_t* o = out.ScanLine(y);
    switch (map) {
      case TMaterialMap::Normal:
        PlanesToRow(m.Normal.Z.Row(y), m.Normal.Y.Row(y), m.Normal.X.Row(y), o, w);
        break;
      case TMaterialMap::Packed:
        for (int x = 0; x < w; ++x) {
          uint8_t bgr[3] = {};
          MapPixel(m, map, x, y, bgr);
          o[3 * x] = bgr[0], o[3 * x + 1] = bgr[1], o[3 * x + 2] = bgr[2];
        }
        break;
      default: {
        const TPlane16& p = map == TMaterialMap::Height      ? m.Height
                            : map == TMaterialMap::Roughness ? m.Roughness
                                                             : m.Occlusion;
        const uint16_t* row = p.Row(y);
        PlanesToRow(row, row, row, o, w);
      }
    }
  });
  return out;
}

TDIB MaterialMapThumbnail(const TMaterialMaps& m, TMaterialMap map, int side) {
  if (m.Empty() || side < 1) return {};
  const int w = m.Height.Width(), h = m.Height.Height();
  // The longer side shrinks to side but never grows, and the other follows in proportion, at least
  // 1 pixel: for side 100, 1000 x 500 gives 100 x 50 and 2000 x 10 gives 100 x 1.
  const int tw = w >= h ? std::min(side, w) : std::max(1, int(int64_t(w) * std::min(side, h) / h));
  const int th = w >= h ? std::max(1, int(int64_t(h) * tw / w)) : std::min(side, h);
  TDIB out(tw, th, 24);
  // Each pixel averages up to 4 x 4 samples spread evenly over its block of
  // the map: fine detail then greys out instead of folding into false
  // patterns, and blocks of at most 4 x 4 are averaged whole.
  auto samples = [](int n, int t) { return std::clamp(n / t, 1, 4); };
  const int nx = samples(w, tw), ny = samples(h, th);
  ParallelRows(0, th, [&](int y) {
    uint8_t* o = out.ScanLine(y);
    // The thumbnail is never larger than the map, so each block from y0 up to but not including y1
    // holds at least one row, and the samples stay inside the map. Across, w = 10 and tw = 4 give
    // pixel 1 the columns 2 to 4, sampled at 2 and 3.
    const int64_t y0 = int64_t(y) * h / th, y1 = int64_t(y + 1) * h / th;
    for (int x = 0; x < tw; ++x) {
      const int64_t x0 = int64_t(x) * w / tw, x1 = int64_t(x + 1) * w / tw;
      int sum[3] = {};
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
          uint8_t bgr[3];
          MapPixel(m, map, int(x0 + (x1 - x0) * i / nx), int(y0 + (y1 - y0) * j / ny), bgr);
          sum[0] += bgr[0], sum[1] += bgr[1], sum[2] += bgr[2];
        }
      const int n = nx * ny;
      for (int c = 0; c < 3; ++c) o[3 * x + c] = uint8_t((sum[c] + n / 2) / n);
    }
  });
  return out;
}

TMaterialBuilder::TMaterialBuilder() = default;
TMaterialBuilder::~TMaterialBuilder() = default;

void TMaterialBuilder::Clear() {
  blurs_.reset();
  source_ = TDIB();
  layers_ = TLuminanceLayers();
  maps_ = TMaterialMaps();
  haveLayers_ = haveBase_ = haveHeight_ = haveNormal_ = haveOcclusion_ = haveRoughness_ = false;
}

TMaterialMaps TMaterialBuilder::TakeMaps() {
  TMaterialMaps m = std::move(maps_);
  // Besides freeing the rest, this resets the have flags, so the next Update doesn't take the
  // moved-out maps for current ones.
  Clear();
  return m;
}

bool TMaterialBuilder::Update(const TDIB& source, const TMaterialParams& p, const ProgressFn& progress) {
  if (source.Empty() || source.BitCount() != 24) {
    Clear();
    return false;
  }
  try {
    return UpdateStages(source, p, progress);
  } catch (...) {
    // A throw can come after some stages have already used the new settings while params_ still
    // holds the old ones. Going back to the old settings would then wrongly count those maps as
    // current, so everything is dropped.
    Clear();
    throw;
  }
}

bool TMaterialBuilder::UpdateStages(const TDIB& source, const TMaterialParams& p, const ProgressFn& progress) {
  auto report = [&](double f) {
    if (progress) progress(f);
  };
  report(0);
  // On the first run haveLayers_ is false, so params_ is not relied on before it has been set. The
  // copy kept in source_ is what the next call's picture is compared with.
  if (!haveLayers_ || !source_.SharesWith(source) || p.ShadingSize != params_.ShadingSize) {
    source_ = source;
    ComputeLuminanceLayers(source, p.ShadingSize, layers_);
    haveLayers_ = true;
    // Normal and occlusion need no reset here, since the height stage that must now run clears
    // their flags.
    haveBase_ = haveHeight_ = haveRoughness_ = false;
  }
  report(0.35);
  if (!haveBase_ || p.Delight != params_.Delight) {
    DelightColor(source, layers_, p.Delight, maps_.BaseColor);
    haveBase_ = true;
  }
  if (!haveHeight_ || p.Height != params_.Height) {
    // The old blurs belong to the height about to be overwritten, so they go first and new ones
    // are made from the new plane. Once haveHeight_ is set, blurs_ is non-null for the two stages
    // below.
    blurs_.reset();
    HeightFromColor(layers_, p.Height, maps_.Height);
    blurs_ = std::make_unique<THeightBlurs>(maps_.Height);
    haveHeight_ = true;
    haveNormal_ = haveOcclusion_ = false;
  }
  report(0.5);
  if (!haveNormal_ || p.Normal != params_.Normal) {
    NormalFromHeight(*blurs_, p.Normal, maps_.Normal);
    haveNormal_ = true;
  }
  report(0.7);
  if (!haveOcclusion_ || p.Occlusion != params_.Occlusion) {
    // Blurs of radii no map reads any more go, or a spread slider moved
    // through its range would keep one plane for every position.
    int radii[3];
    OcclusionRadii(p.Occlusion.Spread, radii);
    // The fine and medium radii stay too, as the normal works at those scales and may be redone
    // later without a new height.
    blurs_->Retain({kFineRadius, kMediumRadius, radii[0], radii[1], radii[2]});
    AmbientOcclusionFromHeight(*blurs_, p.Occlusion, maps_.Occlusion);
    haveOcclusion_ = true;
  }
  report(0.85);
  if (!haveRoughness_ || p.Roughness != params_.Roughness) {
    // Reads the luminance layers, not the height, so height settings don't cause a new roughness
    // map.
    RoughnessFromColor(layers_, p.Roughness, maps_.Roughness);
    haveRoughness_ = true;
  }
  // Just a number that the packed map reads when it is drawn, so no stage depends on it.
  maps_.Metallic = p.Metallic;
  // Stored last because the stages above compare p with the settings of the previous completed
  // run.
  params_ = p;
  report(1);
  return true;
}

bool ComputeMaterial(const TDIB& source, const TMaterialParams& p, TMaterialMaps& maps, const ProgressFn& progress) {
  TMaterialBuilder builder;
  // On failure maps keeps what it held, since the work happens in the local builder.
  if (!builder.Update(source, p, progress)) return false;
  maps = builder.TakeMaps();
  return true;
}
