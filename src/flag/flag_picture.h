#pragma once
// Loading Wimplix's picture: every format Tessly reads, through the same
// loaders (the reader chosen by the extension, or by the content where the
// first bytes clearly belong to another readable format).
#include <string>

#include "image/dib.h"
#include "image/files.h"

// The Open dialog's filter ("caption|patterns|..."): bitmaps, JPEG and GIF
// first, then the other formats Tessly reads.
extern const char* const kFlagOpenFilter;

// Reads the picture as a 24-bit TDIB. Returns false with the loader's
// reason, or "The picture is empty" for a picture without pixels; target is
// then left as it was.
bool LoadFlagPicture(const std::string& fileName, TDIB& target, std::string* error = nullptr);
