#pragma once
// Image files: pictures in, pictures out. Every picture read becomes a 24-bit
// TDIB (paletted and 16-bit pictures expanded, transparent parts black).
#include <string>

#include "image/dib.h"

enum class TImageFormat { Unknown, Bmp, Jpeg, Png, Gif, Tiff, Psd, Pcd };

// Format by the file name's extension (case-insensitive).
TImageFormat FormatFromExtension(const std::string& fileName);

// Reads the file with the reader its extension selects. Never throws: any
// failure returns false and leaves target's contents unspecified.
bool LoadPicture(const std::string& fileName, TDIB& target);
// The same with a given reader, whatever the extension.
bool LoadPictureAs(const std::string& fileName, TImageFormat format, TDIB& target);
// Into an 8-bit grey map (grey colour table, nearest grey per pixel).
bool LoadGreyPicture(const std::string& fileName, TDIB& target);

// Writes by the lower-case extension: .jpg/.jpeg JPEG with quality 1..100,
// .png PNG, .bmp BMP; any other name gets ".bmp" appended. The file is
// replaced only once the new one is complete. Returns false on failure and
// leaves an existing file as it was; the name written is stored in
// *writtenName when given.
bool SavePicture(const std::string& fileName, const TDIB& picture, int quality = 75,
                 std::string* writtenName = nullptr, std::string* error = nullptr);
