#pragma once
// Writing a material's maps as a set of PNG files named for an engine or
// tool, and reading a height map back with all its 16 bits.
#include <array>
#include <string>
#include <vector>

#include "tools/material/material.h"

// How the files of a set are named: PREFIX plus a suffix per map plus ".png".
enum class TMaterialNames {
  Standard,  // _BaseColor _Height _Normal _Roughness _AO _ORM
  Unreal,    // _BC _H _N _R _AO _ORM
  PolyHaven  // _diff _disp _nor_gl / _nor_dx _rough _ao _arm
};
constexpr int kMaterialNamesCount = 3;
// The command line's names: "standard", "unreal", "polyhaven".
const char* MaterialNamesOption(TMaterialNames names);
// The window's captions: "Standard (_BaseColor, _Normal, ...)" and so on.
const char* MaterialNamesCaption(TMaterialNames names);

struct TMaterialExport {
  TMaterialNames Names = TMaterialNames::Standard;
  int BitDepth = 8;         // normal, roughness, occlusion, packed: 8 or 16
  int HeightBitDepth = 16;  // 8 or 16
  bool Packed = false;      // also the packed map (red occlusion, green roughness, blue metallic)
  bool operator==(const TMaterialExport&) const = default;
};

// The suffix of a map ("_Normal"); the normal's may depend on its
// convention (Poly Haven's _nor_gl and _nor_dx).
std::string MaterialSuffix(TMaterialNames names, TMaterialMap map, TNormalConvention convention);
// The files of the set for prefix, in TMaterialMap order; "" for a map not
// written (the packed map unless asked for).
std::array<std::string, kMaterialMapCount> MaterialFileNames(const std::string& prefix, const TMaterialExport& e,
                                                            TNormalConvention convention);

// Writes one map as PNG: the base colour as 8-bit RGB, the normal and
// packed maps as RGB and the others as grey with bitDepth (8 or 16) bits.
// The file is replaced only once the new one is complete. False with the
// reason.
bool SaveMaterialMap(const TMaterialMaps& maps, TMaterialMap map, int bitDepth, const std::string& fileName,
                     std::string& error);

// Writes the set (MaterialFileNames) one file after another; the names
// written go to written. On a failure it stops with false and error
// "<file> could not be written: <reason>"; files written before it stay.
bool ExportMaterial(const TMaterialMaps& maps, const std::string& prefix, const TMaterialExport& e,
                    TNormalConvention convention, std::vector<std::string>* written, std::string& error);

// Reads a PNG as a height plane: 16-bit grey samples as they are, 8-bit ones
// times 257, colour by libpng's luminance. False with the reason for any
// other file, leaving height as it was.
bool LoadHeightPng(const std::string& fileName, TPlane16& height, std::string& error);
