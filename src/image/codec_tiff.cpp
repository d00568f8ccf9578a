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
  TBytes In;
  uint64_t Pos = 0;
  std::string Message;
};

tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t size) {
  auto* s = static_cast<TiffSource*>(h);
  if (size <= 0 || s->Pos >= s->In.Size) return 0;
  const uint64_t n = std::min<uint64_t>(uint64_t(size), s->In.Size - s->Pos);
  std::memcpy(buffer, s->In.Data + s->Pos, size_t(n));
  s->Pos += n;
  return tmsize_t(n);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  auto* s = static_cast<TiffSource*>(h);
  uint64_t base = whence == SEEK_CUR ? s->Pos : whence == SEEK_END ? s->In.Size : 0;
  s->Pos = base + offset;
  return s->Pos;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<TiffSource*>(h)->In.Size; }
int MapProc(thandle_t h, void** base, toff_t* size) {
  auto* s = static_cast<TiffSource*>(h);
  *base = const_cast<uint8_t*>(s->In.Data);
  *size = s->In.Size;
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

bool ReadImage(TIFF* tif, TiffSource& source, TDIB& target, std::string& error) {
  char message[1024] = "";
  if (!TIFFRGBAImageOK(tif, message)) {
    error = message;
    return false;
  }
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

}  // namespace

bool ReadTiff(TBytes in, TDIB& target, std::string& error) {
  TiffSource source{in, 0, {}};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) {
    error = "Out of memory";
    return false;
  }
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAlloc);
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, &source);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, nullptr);
  TIFF* tif = TIFFClientOpenExt("picture", "r", &source, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (!tif) {
    error = source.Message.empty() ? "Not a TIFF file" : source.Message;
    return false;
  }
  bool ok = ReadImage(tif, source, target, error);
  TIFFClose(tif);
  return ok;
}

}  // namespace codec
