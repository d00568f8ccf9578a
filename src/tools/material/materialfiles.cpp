/*
 * Encodes a material's maps as PNG files and decodes a PNG back into a 16-bit height plane. An
 * export first builds the list of names from the prefix and the suffix table, then writes each
 * named map and stops at the first failure. The base colour goes to the encoder as a picture,
 * while the other maps hand over their samples through a row callback. Loading keeps libpng's
 * state in one heap object and gives the plane to the caller only once the whole file has decoded.
 */
#include "tools/material/materialfiles.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include "common/file_access.h"
#include "image/codec.h"
#include "image/png_encode.h"

namespace {

// Rows follow TMaterialNames and columns TMaterialMap, so a change in the order of either enum
// must be repeated here. MaterialSuffix answers for Poly Haven's normal before it gets to this
// table.
constexpr const char* kSuffixes[kMaterialNamesCount][kMaterialMapCount] = {
    {"_BaseColor", "_Height", "_Normal", "_Roughness", "_AO", "_ORM"},
    {"_BC", "_H", "_N", "_R", "_AO", "_ORM"},
    {"_diff", "_disp", "_nor_gl", "_rough", "_ao", "_arm"},
};

// Values outside the enum are clamped, so the tables are never indexed out of range: 7 becomes 2,
// Poly Haven.
int NamesIndex(TMaterialNames n) { return std::clamp(int(n), 0, kMaterialNamesCount - 1); }

// Row y of a map in PNG order: samples big-endian at 16 bits.
void PutSample(uint16_t v, int bitDepth, uint8_t*& out) {
  // Moves out past what it wrote, so successive calls interleave the channels. At 16 bits 0x1234
  // goes out as 0x12, 0x34.
  if (bitDepth == 16) {
    *out++ = uint8_t(v >> 8);
    *out++ = uint8_t(v);
  } else {
    *out++ = To8Bit(v);
  }
}

// The row callbacks refer to the maps without copying them, so m must outlive the result. The base
// colour must not be passed here: it would reach the default case and come out as occlusion.
TPngSamples MapSamples(const TMaterialMaps& m, TMaterialMap map, int bitDepth) {
  TPngSamples s;
  s.Width = m.Height.Width(), s.Height = m.Height.Height(), s.BitDepth = bitDepth;
  switch (map) {
    case TMaterialMap::Normal:
      s.Channels = 3;
      s.Row = [&m, bitDepth](int y, uint8_t* out) {
        const uint16_t *x = m.Normal.X.Row(y), *yy = m.Normal.Y.Row(y), *z = m.Normal.Z.Row(y);
        for (int i = 0; i < m.Normal.X.Width(); ++i) {
          PutSample(x[i], bitDepth, out);
          PutSample(yy[i], bitDepth, out);
          PutSample(z[i], bitDepth, out);
        }
      };
      break;
    case TMaterialMap::Packed: {
      s.Channels = 3;
      // Adding 50, half the divisor, rounds to nearest: 50 percent gives 3276800 / 100 = 32768,
      // and 100 percent gives 65535.
      const uint16_t metallic = uint16_t((std::clamp(m.Metallic, 0, 100) * 65535 + 50) / 100);
      s.Row = [&m, bitDepth, metallic](int y, uint8_t* out) {
        const uint16_t *ao = m.Occlusion.Row(y), *rough = m.Roughness.Row(y);
        for (int i = 0; i < m.Occlusion.Width(); ++i) {
          PutSample(ao[i], bitDepth, out);
          PutSample(rough[i], bitDepth, out);
          PutSample(metallic, bitDepth, out);
        }
      };
      break;
    }
    default: {
      const TPlane16* p = map == TMaterialMap::Height      ? &m.Height
                          : map == TMaterialMap::Roughness ? &m.Roughness
                                                           : &m.Occlusion;
      s.Channels = 1;
      // p is a local pointer and is captured by value, because the callback runs after this
      // function has returned.
      s.Row = [p, bitDepth](int y, uint8_t* out) {
        const uint16_t* row = p->Row(y);
        for (int i = 0; i < p->Width(); ++i) PutSample(row[i], bitDepth, out);
      };
    }
  }
  return s;
}

}  // namespace

const char* MaterialNamesOption(TMaterialNames names) {
  static const char* const kOptions[] = {"standard", "unreal", "polyhaven"};
  return kOptions[NamesIndex(names)];
}

const char* MaterialNamesCaption(TMaterialNames names) {
  static const char* const kCaptions[] = {"Standard (_BaseColor, _Normal, _ORM ...)",
                                          "Unreal (_BC, _N, _R, _ORM ...)",
                                          "Poly Haven (_diff, _nor_gl, _arm ...)"};
  return kCaptions[NamesIndex(names)];
}

std::string MaterialSuffix(TMaterialNames names, TMaterialMap map, TNormalConvention convention) {
  // The one suffix that depends on the convention; for the other schemes the files of both
  // conventions have the same name.
  if (names == TMaterialNames::PolyHaven && map == TMaterialMap::Normal)
    return convention == TNormalConvention::DirectX ? "_nor_dx" : "_nor_gl";
  return kSuffixes[NamesIndex(names)][std::clamp(int(map), 0, kMaterialMapCount - 1)];
}

std::array<std::string, kMaterialMapCount> MaterialFileNames(const std::string& prefix, const TMaterialExport& e,
                                                            TNormalConvention convention) {
  std::array<std::string, kMaterialMapCount> names;
  for (int i = 0; i < kMaterialMapCount; ++i) {
    const auto map = TMaterialMap(i);
    // The entry stays empty instead of being left out, so an index into the array is still the
    // map's enum value.
    if (map == TMaterialMap::Packed && !e.Packed) continue;
    names[size_t(i)] = prefix + MaterialSuffix(e.Names, map, convention) + ".png";
  }
  return names;
}

bool SaveMaterialMap(const TMaterialMaps& maps, TMaterialMap map, int bitDepth, const std::string& fileName,
                     std::string& error) {
  // Both checks come before the file is opened for writing, so a refused call leaves an existing
  // file alone.
  if (maps.Empty()) {
    error = "There is no material";
    return false;
  }
  // This applies to the base colour too, although its pixels are encoded without regard to
  // bitDepth.
  if (bitDepth != 8 && bitDepth != 16) {
    error = "Maps are written with 8 or 16 bits";
    return false;
  }
  return WriteFileAtomically(
      fileName,
      [&](FILE* f, std::string& why) {
        // A short count from fwrite, as on a full disk, makes the sink report failure to the
        // encoder.
        auto sink = [f](const uint8_t* data, size_t size) { return std::fwrite(data, 1, size, f) == size; };
        if (map == TMaterialMap::BaseColor) return EncodePng(maps.BaseColor, sink, why);
        return EncodePngSamples(MapSamples(maps, map, bitDepth), sink, why);
      },
      error);
}

bool ExportMaterial(const TMaterialMaps& maps, const std::string& prefix, const TMaterialExport& e,
                    TNormalConvention convention, std::vector<std::string>* written, std::string& error) {
  const auto names = MaterialFileNames(prefix, e, convention);
  for (int i = 0; i < kMaterialMapCount; ++i) {
    const std::string& name = names[size_t(i)];
    if (name.empty()) continue;
    const auto map = TMaterialMap(i);
    const int depth = map == TMaterialMap::Height ? e.HeightBitDepth : e.BitDepth;
    std::string why;
    if (!SaveMaterialMap(maps, map, depth, name, why)) {
      error = name + " could not be written: " + why;
      return false;
    }
    // Names are appended only after a successful save and the list is not cleared first, so after
    // a failure it ends with the files this call finished.
    if (written) written->push_back(name);
  }
  return true;
}

namespace {

// The reader's state outside the function that calls setjmp, so nothing
// the jump skips needs destroying.
struct THeightReader {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  codec::TByteSource* In = nullptr;
  // libpng's error pointer leads here, so the reader must stay at one address while Png exists.
  std::string Message;
  std::vector<uint8_t> Row;
  TPlane16 Plane;
};

// libpng requires that an error handler does not return. The text is copied before the jump, as it
// may lie in a stack frame the jump abandons.
void OnError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// A short read ends in png_error, which goes through OnError back to the setjmp in DecodeHeight.
void ReadBytes(png_structp png, png_bytep data, size_t length) {
  auto* r = static_cast<THeightReader*>(png_get_io_ptr(png));
  if (r->In->Read(data, length) != length) png_error(png, "Unexpected end of file");
}

// Keeps only plain values as locals, since a jump out of libpng runs no destructors; whatever owns
// memory belongs in r.
bool DecodeHeight(THeightReader& r, std::string& error) {
  // Returns 0 when first called and 1 when OnError jumps back, so any libpng error further down
  // ends here with its message.
  if (setjmp(png_jmpbuf(r.Png))) {
    error = r.Message;
    return false;
  }
  // Raises libpng's own limits on width and height so that CheckSize decides which sizes are
  // accepted, before the plane is allocated.
  png_set_user_limits(r.Png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_read_fn(r.Png, &r, ReadBytes);
  png_read_info(r.Png, r.Info);
  const png_uint_32 w = png_get_image_width(r.Png, r.Info), h = png_get_image_height(r.Png, r.Info);
  if (!codec::CheckSize(w, h, error)) return false;
  const int colorType = png_get_color_type(r.Png, r.Info);
  // Expanding turns a palette into RGB, grey below 8 bits into 8, and a transparency chunk into
  // alpha, which the next call then strips.
  png_set_expand(r.Png);
  png_set_strip_alpha(r.Png);
  // Palette images carry the colour bit as well, so they are also converted. The 1 means no
  // warning or error for coloured pixels, and -1 selects libpng's default weights.
  if (colorType & PNG_COLOR_MASK_COLOR) png_set_rgb_to_gray_fixed(r.Png, 1, -1, -1);
  // From here on depth and channels describe the rows as delivered after the conversions, not as
  // stored in the file.
  png_read_update_info(r.Png, r.Info);
  const int depth = png_get_bit_depth(r.Png, r.Info);
  if (png_get_channels(r.Png, r.Info) != 1 || (depth != 8 && depth != 16) ||
      png_get_interlace_type(r.Png, r.Info) != PNG_INTERLACE_NONE) {
    error = "Not a height map PNG (grey, not interlaced)";
    return false;
  }
  r.Plane.Resize(int(w), int(h));
  r.Row.resize(size_t(w) * size_t(depth / 8));
  for (png_uint_32 y = 0; y < h; ++y) {
    png_read_row(r.Png, r.Row.data(), nullptr);
    uint16_t* o = r.Plane.Row(int(y));
    const uint8_t* s = r.Row.data();
    // 8-bit samples are multiplied by 257 so that the ends of the range meet: 0 stays 0 and 255
    // becomes 65535.
    for (png_uint_32 x = 0; x < w; ++x)
      o[x] = depth == 16 ? uint16_t(s[2 * x] << 8 | s[2 * x + 1]) : uint16_t(s[x] * 257);
  }
  // Reads on to the end marker, so a file cut off after its last row still fails.
  png_read_end(r.Png, nullptr);
  return true;
}

}  // namespace

bool LoadHeightPng(const std::string& fileName, TPlane16& height, std::string& error) {
  TInputFile file;
  if (!file.Open(fileName, error)) return false;
  codec::TByteSource in(file);
  auto r = std::make_unique<THeightReader>();
  r->In = &in;
  r->Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r->Message, OnError, OnWarning);
  if (r->Png) r->Info = png_create_info_struct(r->Png);
  if (!r->Png || !r->Info) {
    png_destroy_read_struct(r->Png ? &r->Png : nullptr, nullptr, nullptr);
    error = "Out of memory";
    return false;
  }
  bool ok = false;
  // Catching the exception here lets the libpng structures be released below when the plane or the
  // row buffer can't be allocated.
  try {
    ok = DecodeHeight(*r, error);
  } catch (const std::bad_alloc&) {
    error = "Out of memory";
  }
  png_destroy_read_struct(&r->Png, &r->Info, nullptr);
  if (ok) height = std::move(r->Plane);
  return ok;
}
