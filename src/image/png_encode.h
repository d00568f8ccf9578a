#pragma once
// The PNG writer: 8-bit RGB pictures, and grey or RGB samples of 8 or 16
// bits (the material maps), no interlacing. Each row gets the filter type
// whose filtered bytes have the smallest sum of magnitudes (read as signed
// bytes; on a tie the lower type), the heuristic of libpng's default. The
// filtered rows are deflated by libdeflate in independent pieces of whole
// rows on the worker threads and joined into the one zlib stream that PNG
// asks for. Pieces depend only on the picture, so the file's bytes are the
// same whatever the number of threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "image/dib.h"

struct TPngEncodeOptions {
  // libdeflate's level: 6 keeps files within a few percent of zlib's level 6
  // (libpng's default) on photographs, noise and smooth gradients alike,
  // at a fraction of its time; lower levels lose 15 % and more on gradients.
  int Level = 6;
  // Filtered bytes per piece (rounded to whole rows): pieces are what the
  // threads share, each one costs a few bytes at its seam.
  size_t PieceBytes = size_t(4) << 20;
};

// Receives the file's bytes in order; false stops the encoder.
using TPngSink = std::function<bool(const uint8_t* data, size_t size)>;

// Encodes a 24-bit picture. False with a reason when the picture is not
// 24-bit and non-empty, memory runs out or the sink refuses.
bool EncodePng(const TDIB& picture, const TPngSink& sink, std::string& error,
               const TPngEncodeOptions& options = {});

// Samples to write: Channels 1 (grey) or 3 (RGB) of BitDepth 8 or 16.
// Row(y, out) writes row y (top first) in the file's order, 16-bit samples
// big-endian: Width * Channels * BitDepth / 8 bytes. It is called from the
// worker threads, several rows at once.
struct TPngSamples {
  int Width = 0, Height = 0, Channels = 3, BitDepth = 8;
  std::function<void(int y, uint8_t* out)> Row;
};

// Encodes samples as EncodePng encodes a picture; false with a reason for
// another layout, when memory runs out or the sink refuses.
bool EncodePngSamples(const TPngSamples& picture, const TPngSink& sink, std::string& error,
                      const TPngEncodeOptions& options = {});

// The row filter step alone, for tests: the filter type byte followed by the
// filtered bytes of row y (3 * width + 1 bytes into out).
void FilterPngRow(const TDIB& picture, int y, uint8_t* out);
