// JPEG through libjpeg-turbo. The library reports fatal errors through
// error_exit; ours jumps back to the caller so a bad file never ends the
// process. Everything that must survive the jump lives outside the function
// that calls setjmp, or is declared before it.
#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>
#include <memory>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "image/codec.h"

namespace codec {
namespace {

struct JpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, e->Message);
  std::longjmp(e->Jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}  // warnings: decode what is there

// A progressive file may hold thousands of tiny scans that make decoding
// crawl; real files have a few dozen.
constexpr int kMaxScans = 1000;
void OnJpegProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (info->is_decompressor && d->input_scan_number > kMaxScans) {
    info->err->msg_code = JERR_NOTIMPL;
    info->err->error_exit(info);
  }
}

// Memory the library may use beyond the picture itself (coefficient buffers
// of progressive files).
constexpr long kMaxJpegMemory = 1536L << 20;

// CMYK as written by Adobe programs is stored inverted; plain CMYK is not.
void CmykRowToBgr(const uint8_t* cmyk, uint8_t* bgr, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    bgr[0] = uint8_t((y * k + 127) / 255);
    bgr[1] = uint8_t((m * k + 127) / 255);
    bgr[2] = uint8_t((c * k + 127) / 255);
  }
}

// The library's source manager over a TByteSource, in blocks; at the end of
// the data it inserts an end-of-image marker, as the library's own file
// source does, so a truncated file shows what it holds.
struct SourceManager {
  jpeg_source_mgr Public;
  TByteSource* In;
  JOCTET Buffer[64 << 10];
  JOCTET Eoi[2] = {0xFF, JPEG_EOI};
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info) {
  auto* m = reinterpret_cast<SourceManager*>(info->src);
  size_t n = m->In->Read(m->Buffer, sizeof m->Buffer);
  if (n > 0) {
    m->Public.next_input_byte = m->Buffer;
    m->Public.bytes_in_buffer = n;
    return TRUE;
  }
  WARNMS(info, JWRN_JPEG_EOF);
  m->Public.next_input_byte = m->Eoi;
  m->Public.bytes_in_buffer = 2;
  return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
  auto* m = reinterpret_cast<SourceManager*>(info->src);
  if (count <= 0) return;
  const size_t inBuffer = m->Public.bytes_in_buffer;
  if (size_t(count) <= inBuffer) {
    m->Public.next_input_byte += count;
    m->Public.bytes_in_buffer -= size_t(count);
    return;
  }
  m->In->Seek(m->In->Pos() + (uint64_t(count) - inBuffer));
  m->Public.bytes_in_buffer = 0;
  m->Public.next_input_byte = m->Buffer;
}

struct DecodeState {
  jpeg_decompress_struct Info;
  JpegError Error;
  jpeg_progress_mgr Progress;
  SourceManager Source;
  std::vector<uint8_t> CmykRow;
  // Decode at a reduced scale (1/2, 1/4, 1/8) while the longer side stays at
  // least this long; 0 decodes at full size.
  int MinSide = 0;
};

bool Decode(DecodeState& s, TByteSource& in, THeader& header, TDIB* picture, std::string& error) {
  if (setjmp(s.Error.Jump)) {
    error = s.Error.Message;
    if (const std::string why = in.ReadError(); !why.empty()) error = why;
    return false;
  }
  jpeg_create_decompress(&s.Info);
  s.Info.mem->max_memory_to_use = kMaxJpegMemory;
  s.Info.progress = &s.Progress;
  s.Source.In = &in;
  s.Source.Public.init_source = InitSource;
  s.Source.Public.fill_input_buffer = FillInputBuffer;
  s.Source.Public.skip_input_data = SkipInputData;
  s.Source.Public.resync_to_restart = jpeg_resync_to_restart;
  s.Source.Public.term_source = TermSource;
  s.Source.Public.bytes_in_buffer = 0;
  s.Source.Public.next_input_byte = nullptr;
  s.Info.src = &s.Source.Public;
  jpeg_read_header(&s.Info, TRUE);
  header = {s.Info.image_width, s.Info.image_height};
  if (!CheckSize(header.Width, header.Height, error)) return false;
  if (!picture) return true;
  TDIB& target = *picture;
  const unsigned longer = std::max(s.Info.image_width, s.Info.image_height);
  s.Info.scale_num = 1;
  s.Info.scale_denom = 1;
  while (s.MinSide > 0 && s.Info.scale_denom < 8 && longer / (s.Info.scale_denom * 2) >= unsigned(s.MinSide))
    s.Info.scale_denom *= 2;
  const bool cmyk = s.Info.jpeg_color_space == JCS_CMYK || s.Info.jpeg_color_space == JCS_YCCK;
  s.Info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&s.Info);
  if (!PrepareTarget(s.Info.output_width, s.Info.output_height, target, error)) return false;
  jpeg_start_decompress(&s.Info);
  const int width = int(s.Info.output_width);
  if (cmyk) s.CmykRow.resize(size_t(width) * 4);
  while (s.Info.output_scanline < s.Info.output_height) {
    uint8_t* row = target.ScanLine(int(s.Info.output_scanline));
    JSAMPROW rows[1] = {cmyk ? s.CmykRow.data() : row};
    if (jpeg_read_scanlines(&s.Info, rows, 1) != 1) {
      error = "JPEG data ended early";
      return false;
    }
    if (cmyk) CmykRowToBgr(s.CmykRow.data(), row, width, s.Info.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&s.Info);
  return true;
}

struct EncodeState {
  jpeg_compress_struct Info;
  JpegError Error;
};

bool Encode(EncodeState& s, const TDIB& picture, int quality, FILE* file, std::string& error) {
  if (setjmp(s.Error.Jump)) {
    error = s.Error.Message;
    return false;
  }
  jpeg_create_compress(&s.Info);
  jpeg_stdio_dest(&s.Info, file);
  s.Info.image_width = JDIMENSION(picture.Width());
  s.Info.image_height = JDIMENSION(picture.Height());
  s.Info.input_components = 3;
  s.Info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&s.Info);
  jpeg_set_quality(&s.Info, quality, TRUE);
  jpeg_start_compress(&s.Info, TRUE);
  while (s.Info.next_scanline < s.Info.image_height) {
    JSAMPROW rows[1] = {const_cast<uint8_t*>(picture.ConstScanLine(int(s.Info.next_scanline)))};
    jpeg_write_scanlines(&s.Info, rows, 1);
  }
  jpeg_finish_compress(&s.Info);
  return true;
}

}  // namespace

bool ReadJpeg(TByteSource& in, THeader& header, TDIB* target, std::string& error) {
  return ReadJpegScaled(in, 0, header, target, error);
}

bool ReadJpegScaled(TByteSource& in, int minSide, THeader& header, TDIB* target, std::string& error) {
  if (in.Size() == 0) {
    error = "Empty input file";
    return false;
  }
  auto s = std::make_unique<DecodeState>();
  s->MinSide = minSide;
  s->Info.err = jpeg_std_error(&s->Error.Manager);
  s->Error.Manager.error_exit = OnJpegError;
  s->Error.Manager.emit_message = OnJpegMessage;
  s->Progress.progress_monitor = OnJpegProgress;
  bool ok = Decode(*s, in, header, target, error);
  jpeg_destroy_decompress(&s->Info);
  return ok;
}

bool WriteJpeg(const TDIB& picture, int quality, FILE* file, std::string& error) {
  auto s = std::make_unique<EncodeState>();
  s->Info.err = jpeg_std_error(&s->Error.Manager);
  s->Error.Manager.error_exit = OnJpegError;
  s->Error.Manager.emit_message = OnJpegMessage;
  bool ok = Encode(*s, picture, std::clamp(quality, 1, 100), file, error);
  jpeg_destroy_compress(&s->Info);
  return ok;
}

}  // namespace codec
