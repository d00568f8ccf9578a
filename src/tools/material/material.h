#pragma once
// A material from a colour texture: the evenly lit base colour, height,
// normal, roughness and ambient-occlusion maps, and the packed map of
// engines (red occlusion, green roughness, blue metallic). Every map wraps
// around the edges: the maps of a seamless texture tile as it does, and the
// maps of a shifted picture are the shifted maps.
//
// The maps are computed at 16 bits per sample; their 8-bit form is each
// sample rounded (To8Bit, plane.h). Results are defined by the arithmetic of
// each map's header and are the same on any number of threads.
#include <memory>

#include "tools/material/delight.h"
#include "tools/material/height.h"
#include "tools/material/normal.h"
#include "tools/material/roughness.h"

struct TMaterialParams {
  int ShadingSize = kDefaultShadingSize;  // "Shading size", percent (height.h)
  THeightParams Height;
  TNormalParams Normal;
  TOcclusionParams Occlusion;
  TRoughnessParams Roughness;
  TDelightParams Delight;
  int Metallic = 0;  // percent 0..100, the packed map's blue
  bool operator==(const TMaterialParams&) const = default;
};

enum class TMaterialMap { BaseColor, Height, Normal, Roughness, Occlusion, Packed };
constexpr int kMaterialMapCount = 6;

struct TMaterialMaps {
  TDIB BaseColor;  // 24 bits
  TPlane16 Height;
  TNormalMap Normal;
  TPlane16 Roughness;
  TPlane16 Occlusion;  // white = open
  int Metallic = 0;
  int Width() const { return Height.Width(); }
  bool Empty() const { return Height.Empty(); }
};

// The 8-bit picture of a map (24 bits): grey maps as grey, the normal as
// red X, green Y, blue Z, the packed map as red occlusion, green
// roughness, blue Metallic * 255 / 100 rounded. Empty when the maps are.
TDIB MaterialMapPicture(const TMaterialMaps& maps, TMaterialMap map);
// The same at most side pixels wide and high, each pixel the rounded mean
// of up to 4 x 4 samples spread evenly over its block of the map (for
// thumbnails and the 3D preview's textures).
TDIB MaterialMapThumbnail(const TMaterialMaps& maps, TMaterialMap map, int side);

// Keeps the maps of one picture up to date while parameters change: each
// map is recomputed only when its inputs changed (the luminance layers when
// the picture or the shading size changes, the height's blurs when the
// height changes, and so on), so a slider of one map costs that map alone.
class TMaterialBuilder {
 public:
  TMaterialBuilder();
  ~TMaterialBuilder();
  TMaterialBuilder(const TMaterialBuilder&) = delete;
  TMaterialBuilder& operator=(const TMaterialBuilder&) = delete;
  // False for an empty or not 24-bit source (the maps are then emptied).
  // A source that shares another picture's pixels (TDIB assignment) counts
  // as unchanged while it shares them. Throws std::bad_alloc when memory
  // runs out (the maps are then emptied).
  bool Update(const TDIB& source, const TMaterialParams& p, const ProgressFn& progress = {});
  const TMaterialMaps& Maps() const { return maps_; }
  // Hands the maps over and forgets everything.
  TMaterialMaps TakeMaps();
  // Forgets everything (the next Update computes every map).
  void Clear();

 private:
  bool UpdateStages(const TDIB& source, const TMaterialParams& p, const ProgressFn& progress);
  TDIB source_;
  TMaterialParams params_;
  TLuminanceLayers layers_;
  std::unique_ptr<THeightBlurs> blurs_;
  TMaterialMaps maps_;
  bool haveLayers_ = false, haveBase_ = false, haveHeight_ = false, haveNormal_ = false, haveOcclusion_ = false,
       haveRoughness_ = false;
};

// Every map of a 24-bit picture at once; false for an empty or not 24-bit
// one (maps as they were).
bool ComputeMaterial(const TDIB& source, const TMaterialParams& p, TMaterialMaps& maps,
                     const ProgressFn& progress = {});
