#pragma once
#include "image/dib.h"

// Expands the RLE8/RLE4 data of a shared image into its pixel block in place,
// never writing outside the block; clears the compressed state.
void ExpandRle(TDIBSharedImage& img);
