#pragma once
// Image files: pictures in, pictures out. Every picture read becomes a 24-bit
// TDIB (paletted and 16-bit pictures expanded, transparent parts black).
//
// Limits: a picture is refused when either side exceeds 65535 pixels or its
// 24-bit pixel block would exceed 1 GiB; this is checked from the header,
// before the picture is allocated.
#include <cstddef>
#include <cstdint>
#include <string>

#include "image/dib.h"

enum class TImageFormat { Unknown, Bmp, Jpeg, Png, Gif, Tiff, Psd, Pcd };

// Format by the file name's extension (case-insensitive), among the formats
// that can be read: bmp dib jpg jpeg gif png tif tiff psd pdd. Photo CD is
// not read, so ".pcd" gives Unknown.
TImageFormat FormatFromExtension(const std::string& fileName);
// Format by the file's first bytes; Unknown when none matches or the file
// cannot be read.
TImageFormat FormatFromContent(const std::string& fileName);
// "BMP", "JPEG", "PNG", "GIF", "TIFF", "Photoshop", "Photo CD", "unknown".
const char* FormatName(TImageFormat format);

// Reads the file with the reader its extension selects; when the file's
// first bytes clearly belong to another readable format (a PNG named .jpg),
// that format's reader is used. Only regular files are read (a FIFO or a
// device is refused before it could block), and only as much of the file as
// the picture needs: memory follows the declared picture, not the file.
// Never throws: any failure returns false and leaves target as it was.
bool LoadPicture(const std::string& fileName, TDIB& target);
// The same, telling the format read and the reason of a failure: a short
// text without the file name ("No such file or directory", "Not a regular
// file", "Unknown picture format", "The picture is too large (W x H)", or
// the format reader's own message); callers name the file.
bool LoadPicture(const std::string& fileName, TDIB& target, TImageFormat* format, std::string* error);
// The same with a given reader, whatever the extension or content.
bool LoadPictureAs(const std::string& fileName, TImageFormat format, TDIB& target,
                   std::string* error = nullptr);
// What LoadPicture would read, from the file's header alone: the format and
// the size of the picture, with the same choice of reader and the same checks
// of the header (no pixel data is read, so a file whose pixels are damaged
// may pass here and fail to load).
struct TPictureInfo {
  int Width = 0, Height = 0;
  TImageFormat Format = TImageFormat::Unknown;
};
bool ReadPictureInfo(const std::string& fileName, TPictureInfo& info, std::string* error = nullptr);
// A picture for a preview: as LoadPicture, except that a JPEG is decoded at
// a reduced scale (1/2, 1/4 or 1/8) as long as its longer side stays at
// least minSide pixels, which is much faster for large photos. info gets
// the picture's full size and its format.
bool LoadPreviewPicture(const std::string& fileName, int minSide, TDIB& target, TPictureInfo& info,
                        std::string* error = nullptr);
// Into an 8-bit grey map (grey colour table, nearest grey per pixel).
bool LoadGreyPicture(const std::string& fileName, TDIB& target);
// A whole file held in memory, its format told by its first bytes; the
// limits and failures are those of LoadPicture.
bool LoadPictureFromMemory(const uint8_t* data, size_t size, TDIB& target, std::string* error = nullptr);
// Any picture as the 8-bit grey map LoadGreyPicture makes of a file (each
// pixel the grey level nearest to its colour); empty for an empty picture.
TDIB GreyPicture(const TDIB& picture);

// Writes by the lower-case extension: .jpg/.jpeg JPEG with quality 1..100,
// .png PNG, .bmp BMP; any other name gets ".bmp" appended. The file is
// replaced only once the new one is complete. Returns false on failure and
// leaves an existing file as it was; the name written is stored in
// *writtenName when given.
bool SavePicture(const std::string& fileName, const TDIB& picture, int quality = 75,
                 std::string* writtenName = nullptr, std::string* error = nullptr);
// The name SavePicture writes for fileName (".bmp" appended where needed).
std::string SaveFileName(const std::string& fileName);
