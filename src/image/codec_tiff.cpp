// TIFF through libtiff's RGBA interface, which converts every photometric
// interpretation it knows to 8-bit RGBA. The picture is read in bands of
// rows so the RGBA buffer stays small; alpha is composited onto black.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "image/codec.h"

namespace codec {
namespace {

struct TiffSource {
  TByteSource* In;
  uint64_t Pos = 0;
  std::string Message;
  std::vector<uint8_t> Whole;  // the file in memory, when libtiff may map it
};

// Strips and tiles are read by offset straight into libtiff's buffers, so
// only what the picture needs is read.
tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t size) {
  auto* s = static_cast<TiffSource*>(h);
  if (size <= 0) return 0;
  const size_t n = s->In->ReadAt(s->Pos, buffer, size_t(size));
  s->Pos += n;
  return tmsize_t(n);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  auto* s = static_cast<TiffSource*>(h);
  uint64_t base = whence == SEEK_CUR ? s->Pos : whence == SEEK_END ? s->In->Size() : 0;
  s->Pos = base + offset;
  return s->Pos;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<TiffSource*>(h)->In->Size(); }
int MapProc(thandle_t h, void** base, toff_t* size) {
  auto* s = static_cast<TiffSource*>(h);
  if (s->Whole.empty()) return 0;
  *base = s->Whole.data();
  *size = s->Whole.size();
  return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

int OnTiffError(TIFF*, void* user, const char*, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  if (user) static_cast<TiffSource*>(user)->Message = text;
  return 1;
}
int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The largest single allocation libtiff may make for one file: a strip or
// tile buffer of the largest picture we accept, in RGBA.
constexpr tmsize_t kMaxTiffAlloc = TDIB::kMaxPixelBytes / 3 * 4;
constexpr size_t kBandBytes = 16 << 20;

bool FlipsVertically(int orientation) {
  return orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_BOTRIGHT ||
         orientation == ORIENTATION_LEFTBOT || orientation == ORIENTATION_RIGHTBOT;
}

bool ReadHeader(TIFF* tif, THeader& header, std::string& error) {
  char message[1024] = "";
  if (!TIFFRGBAImageOK(tif, message)) {
    error = message;
    return false;
  }
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  header = {width, height};
  return CheckSize(width, height, error);
}

bool ReadImage(TIFF* tif, TiffSource& source, TDIB& target, std::string& error) {
  char message[1024] = "";
  TIFFRGBAImage img;
  if (!TIFFRGBAImageBegin(&img, tif, 0, message)) {
    error = message;
    return false;
  }
  img.req_orientation = ORIENTATION_TOPLEFT;
  const int width = int(img.width), height = int(img.height);
  bool ok = PrepareTarget(img.width, img.height, target, error);
  // libtiff premultiplies unassociated alpha for colour pictures but not for
  // grey ones.
  const bool multiply = img.alpha == EXTRASAMPLE_UNASSALPHA && (img.photometric == PHOTOMETRIC_MINISBLACK ||
                                                                img.photometric == PHOTOMETRIC_MINISWHITE);
  const bool flip = FlipsVertically(img.orientation);
  const int band = ok ? int(std::clamp<size_t>(kBandBytes / (size_t(width) * 4), 1, size_t(height))) : 0;
  std::vector<uint32_t> raster(size_t(width) * size_t(band));
  for (int r0 = 0; ok && r0 < height; r0 += band) {
    const int n = std::min(band, height - r0);
    img.row_offset = r0;
    img.col_offset = 0;
    if (!TIFFRGBAImageGet(&img, raster.data(), uint32_t(width), uint32_t(n))) {
      error = source.Message.empty() ? "TIFF image could not be read" : source.Message;
      ok = false;
      break;
    }
    const int top = flip ? height - r0 - n : r0;
    for (int i = 0; i < n; ++i) {
      const uint32_t* in = raster.data() + size_t(i) * width;
      uint8_t* out = target.ScanLine(top + i);
      for (int x = 0; x < width; ++x, out += 3) {
        const uint32_t p = in[x];
        int r = int(TIFFGetR(p)), g = int(TIFFGetG(p)), b = int(TIFFGetB(p));
        if (multiply) {
          const int a = int(TIFFGetA(p));
          r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;
        }
        out[0] = uint8_t(b), out[1] = uint8_t(g), out[2] = uint8_t(r);
      }
    }
  }
  TIFFRGBAImageEnd(&img);
  return ok;
}

TIFF* Open(TiffSource& source, std::string& error) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) {
    error = "Out of memory";
    return nullptr;
  }
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAlloc);
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, &source);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, nullptr);
  TIFF* tif = TIFFClientOpenExt("picture", source.Whole.empty() ? "rm" : "r", &source, ReadProc, WriteProc,
                                SeekProc, CloseProc, SizeProc, MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (!tif) {
    const std::string why = source.In->ReadError();
    error = !why.empty() ? why : source.Message.empty() ? "Not a TIFF file" : source.Message;
  }
  return tif;
}

// libtiff reads a mapped file more leniently (strip and tile sizes that
// disagree with their byte counts, as some writers leave them); a file no
// larger than its picture may need is therefore handed over whole.
bool MayMap(const TByteSource& in, const THeader& header) {
  const uint64_t picture = uint64_t(header.Width) * uint64_t(header.Height) * 3;
  return in.Size() <= 3 * picture + (uint64_t(16) << 20);
}

}  // namespace

bool ReadTiff(TByteSource& in, THeader& header, TDIB* target, std::string& error) {
  TiffSource source{&in, 0, {}, {}};
  TIFF* tif = Open(source, error);
  if (!tif) return false;
  bool ok = ReadHeader(tif, header, error);
  if (ok && target && MayMap(in, header)) {
    TIFFClose(tif);
    source = TiffSource{&in, 0, {}, {}};
    source.Whole.resize(size_t(in.Size()));
    if (in.ReadAt(0, source.Whole.data(), source.Whole.size()) != source.Whole.size()) {
      error = in.ReadError().empty() ? "The file could not be read" : in.ReadError();
      return false;
    }
    tif = Open(source, error);
    if (!tif) return false;
  }
  if (ok && target) ok = ReadImage(tif, source, *target, error);
  if (!ok && !in.ReadError().empty()) error = in.ReadError();
  TIFFClose(tif);
  return ok;
}

}  // namespace codec
