// PNG reading through libpng (the writer is png_encode.cpp). Errors jump
// back through setjmp so a bad file never ends the process; the state that
// must survive the jump lives outside the function that calls setjmp.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>

#include "image/codec.h"
#include "image/png_encode.h"

namespace codec {
namespace {

struct PngReader {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  TByteSource* In = nullptr;
  std::string Message;
  std::vector<uint8_t> Buffer;  // rows with alpha, before compositing
  std::vector<png_bytep> Rows;
};

void OnPngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromSource(png_structp png, png_bytep data, size_t length) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  if (r->In->Read(data, length) != length) {
    const std::string why = r->In->ReadError();
    png_error(png, why.empty() ? "Unexpected end of file" : why.c_str());
  }
}

// Alpha composited onto black, rounded.
void CompositeRow(const uint8_t* bgra, uint8_t* bgr, int width) {
  for (int x = 0; x < width; ++x, bgra += 4, bgr += 3) {
    const int a = bgra[3];
    bgr[0] = uint8_t((bgra[0] * a + 127) / 255);
    bgr[1] = uint8_t((bgra[1] * a + 127) / 255);
    bgr[2] = uint8_t((bgra[2] * a + 127) / 255);
  }
}

// The size in the first chunk, checked before libpng reads on to the pixel
// data (a picture too large is refused from its header alone).
bool CheckHeaderChunk(TByteSource& in, THeader& header, std::string& error) {
  uint8_t b[24];
  if (in.ReadAt(0, b, sizeof b) != sizeof b || std::memcmp(b + 12, "IHDR", 4) != 0) return true;
  auto be32 = [](const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; };
  header = {be32(b + 16), be32(b + 20)};
  return CheckSize(header.Width, header.Height, error);
}

bool Decode(PngReader& r, THeader& header, TDIB* picture, std::string& error) {
  if (!CheckHeaderChunk(*r.In, header, error)) return false;
  if (setjmp(png_jmpbuf(r.Png))) {
    error = r.Message;
    return false;
  }
  // No user limits: the size check below gives the size in its reason.
  png_set_user_limits(r.Png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_read_fn(r.Png, &r, ReadFromSource);
  png_read_info(r.Png, r.Info);
  const png_uint_32 width = png_get_image_width(r.Png, r.Info);
  const png_uint_32 height = png_get_image_height(r.Png, r.Info);
  header = {width, height};
  if (!CheckSize(width, height, error)) return false;
  if (!picture) return true;
  TDIB& target = *picture;
  if (!PrepareTarget(width, height, target, error)) return false;
  const int colorType = png_get_color_type(r.Png, r.Info);
  const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(r.Png, r.Info, PNG_INFO_tRNS);
  png_set_expand(r.Png);
  png_set_strip_16(r.Png);
  png_set_gray_to_rgb(r.Png);
  png_set_bgr(r.Png);
  const int passes = png_set_interlace_handling(r.Png);
  png_read_update_info(r.Png, r.Info);
  if (png_get_rowbytes(r.Png, r.Info) != size_t(width) * (alpha ? 4 : 3)) {
    error = "Unexpected PNG row layout";
    return false;
  }
  if (!alpha) {
    // Straight into the picture's rows.
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = 0; y < height; ++y) png_read_row(r.Png, target.ScanLine(int(y)), nullptr);
  } else if (passes == 1) {
    r.Buffer.resize(size_t(width) * 4);
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(r.Png, r.Buffer.data(), nullptr);
      CompositeRow(r.Buffer.data(), target.ScanLine(int(y)), int(width));
    }
  } else {
    r.Buffer.resize(size_t(width) * 4 * height);
    r.Rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) r.Rows[y] = r.Buffer.data() + size_t(y) * width * 4;
    png_read_image(r.Png, r.Rows.data());
    for (png_uint_32 y = 0; y < height; ++y) CompositeRow(r.Rows[y], target.ScanLine(int(y)), int(width));
  }
  png_read_end(r.Png, nullptr);
  return true;
}

}  // namespace

bool ReadPng(TByteSource& in, THeader& header, TDIB* target, std::string& error) {
  auto r = std::make_unique<PngReader>();
  r->In = &in;
  r->Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r->Message, OnPngError, OnPngWarning);
  if (r->Png) r->Info = png_create_info_struct(r->Png);
  if (!r->Png || !r->Info) {
    png_destroy_read_struct(r->Png ? &r->Png : nullptr, nullptr, nullptr);
    error = "Out of memory";
    return false;
  }
  bool ok = Decode(*r, header, target, error);
  png_destroy_read_struct(&r->Png, &r->Info, nullptr);
  return ok;
}

bool WritePng(const TDIB& picture, FILE* file, std::string& error) {
  return EncodePng(
      picture, [file](const uint8_t* data, size_t size) { return std::fwrite(data, 1, size, file) == size; },
      error);
}

}  // namespace codec
