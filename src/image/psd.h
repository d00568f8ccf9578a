#pragma once
// Photoshop documents (".psd", ".pdd", and the large-document ".psb"): the
// flattened composite image that follows the layers. Raw and RLE data;
// 1 (bitmap), 8, 16 and 32 bits; bitmap, grey, duotone (as grey), indexed,
// RGB and CMYK. Lab and multichannel documents are refused.
#include <cstddef>
#include <cstdint>
#include <string>

#include "image/dib.h"

// Never throws. On success target is a 24-bit picture; where the document
// is transparent the picture is black.
bool ReadPsd(const uint8_t* data, size_t size, TDIB& target, std::string& error);
