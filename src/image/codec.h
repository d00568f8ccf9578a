#pragma once
// Internal interface between the file front end (files.cpp) and the format
// readers and writers. Readers work on the whole file in memory, check every
// size they are told before allocating, and never throw or abort: they
// return false with a short reason.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image/dib.h"

namespace codec {

// Largest picture accepted from any file: each side at most 65535 pixels and
// the 24-bit pixel block at most TDIB::kMaxPixelBytes (1 GiB).
constexpr int kMaxSide = 65535;
bool SizeAcceptable(int64_t width, int64_t height);
// Sets target to width x height at 24 bits; false when refused. The pixels
// are cleared to black only when asked: readers that write every row leave
// them, so a lying header costs no more than the rows actually decoded.
bool PrepareTarget(int64_t width, int64_t height, TDIB& target, std::string& error, bool clear = false);

struct TBytes {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
};

bool ReadJpeg(TBytes in, TDIB& target, std::string& error);
bool ReadPng(TBytes in, TDIB& target, std::string& error);
bool ReadGif(TBytes in, TDIB& target, std::string& error);
bool ReadTiff(TBytes in, TDIB& target, std::string& error);

// Writers encode a 24-bit picture into an open file; the caller flushes it.
bool WriteJpeg(const TDIB& picture, int quality, FILE* file, std::string& error);
bool WritePng(const TDIB& picture, FILE* file, std::string& error);

// Any TDIB (1..32 bits) as a new 24-bit picture; 32-bit alpha is dropped.
TDIB To24Bits(const TDIB& source);

}  // namespace codec
