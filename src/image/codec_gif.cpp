// GIF through giflib: the first frame only, drawn at its place on a black
// canvas of the logical screen's size and clipped to it. The transparent
// index is not drawn, so transparent parts stay black.
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "image/codec.h"

namespace codec {
namespace {

int ReadFromSource(GifFileType* gif, GifByteType* buffer, int length) {
  auto* in = static_cast<TByteSource*>(gif->UserData);
  return int(in->Read(buffer, size_t(std::max(length, 0))));
}

std::string GifMessage(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "GIF file could not be read";
}

// Graphic control extensions before the image give its transparent index.
bool SkipExtension(GifFileType* gif, int& transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
    GraphicsControlBlock gcb;
    if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
  }
  while (block)
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  return true;
}

// LZW codes are at most 12 bits and stand for at most 4096 pixels, so a
// frame larger than this cannot be coded in the bytes that are left; such a
// frame is refused before decoding garbage row by row.
constexpr int64_t kMaxPixelsPerByte = 4096 * 8 / 12 + 1;

bool DrawFrame(GifFileType* gif, int transparent, size_t bytesLeft, TDIB& target, std::string& error) {
  const GifImageDesc& d = gif->Image;
  if (d.Width <= 0 || d.Height <= 0) return PrepareTarget(gif->SWidth, gif->SHeight, target, error, true);
  if (int64_t(d.Width) * d.Height > int64_t(bytesLeft) * kMaxPixelsPerByte) {
    error = "The GIF image data is too short for its size";
    return false;
  }
  // The frame's visible part is decoded before the canvas is made: a file
  // whose pixel data fails costs no canvas, however large it declares it.
  const int width = std::clamp(gif->SWidth - d.Left, 0, d.Width);
  const int rows = std::clamp(gif->SHeight - d.Top, 0, d.Height);
  std::vector<GifPixelType> line(size_t(d.Width)), visible(size_t(width) * size_t(rows));
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  int pass = 0, y = 0;
  for (int i = 0; i < d.Height; ++i) {
    if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) {
      error = GifMessage(gif->Error);
      return false;
    }
    int row = i;
    if (d.Interlace) {
      while (y >= d.Height && pass < 3) y = kStart[++pass];
      row = y;
      y += kStep[pass];
    }
    if (row < rows) std::copy_n(line.begin(), width, visible.begin() + ptrdiff_t(row) * width);
  }
  if (!PrepareTarget(gif->SWidth, gif->SHeight, target, error, true)) return false;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  const int colors = map ? map->ColorCount : 0;
  for (int row = 0; width > 0 && row < rows; ++row) {
    const GifPixelType* in = visible.data() + size_t(row) * width;
    uint8_t* out = target.ScanLine(d.Top + row) + 3 * d.Left;
    for (int x = 0; x < width; ++x, out += 3) {
      const int index = in[x];
      if (index == transparent || index >= colors) continue;
      const GifColorType& c = map->Colors[index];
      out[0] = c.Blue, out[1] = c.Green, out[2] = c.Red;
    }
  }
  return true;
}

bool DecodeFirstFrame(GifFileType* gif, TByteSource& in, TDIB& target, std::string& error) {
  // The canvas is made once the first frame is known to be plausible.
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) break;
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE:
        if (DGifGetImageDesc(gif) == GIF_ERROR) break;
        return DrawFrame(gif, transparent, size_t(std::min<uint64_t>(in.Remaining(), SIZE_MAX)), target,
                         error);
      case EXTENSION_RECORD_TYPE:
        if (!SkipExtension(gif, transparent)) break;
        continue;
      case TERMINATE_RECORD_TYPE:
        error = "The GIF file holds no image";
        return false;
      default:
        continue;
    }
    break;
  }
  error = in.ReadError().empty() ? GifMessage(gif->Error) : in.ReadError();
  return false;
}

}  // namespace

bool ReadGif(TByteSource& in, THeader& header, TDIB* target, std::string& error) {
  int code = 0;
  GifFileType* gif = DGifOpen(&in, ReadFromSource, &code);
  if (!gif) {
    error = in.ReadError().empty() ? GifMessage(code) : in.ReadError();
    return false;
  }
  header = {gif->SWidth, gif->SHeight};
  bool ok = CheckSize(header.Width, header.Height, error);
  if (ok && target) ok = DecodeFirstFrame(gif, in, *target, error);
  DGifCloseFile(gif, &code);
  return ok;
}

}  // namespace codec
