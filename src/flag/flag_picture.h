#pragma once
// Loading Wimplix's picture: the reader is chosen by the extension alone,
// in upper case: ".JPG" as JPEG, ".GIF" as GIF (its first frame), anything
// else as a Windows bitmap (so "picture.jpeg" is read as a bitmap and fails).
#include <string>

#include "image/dib.h"
#include "image/files.h"

// The reader LoadFlagPicture uses for fileName.
TImageFormat FlagPictureFormat(const std::string& fileName);

// Reads the picture as a 24-bit TDIB. Returns false with the decoder's
// message, or "The picture is empty" for a picture without pixels; target
// is then left as it was.
bool LoadFlagPicture(const std::string& fileName, TDIB& target, std::string* error = nullptr);
