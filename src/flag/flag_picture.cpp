#include "flag/flag_picture.h"

#include <cctype>

TImageFormat FlagPictureFormat(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  const size_t dot = fileName.find_last_of('.');
  std::string ext;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = fileName.substr(dot);
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (ext == ".JPG") return TImageFormat::Jpeg;
  if (ext == ".GIF") return TImageFormat::Gif;
  return TImageFormat::Bmp;
}

bool LoadFlagPicture(const std::string& fileName, TDIB& target, std::string* error) {
  TDIB picture;
  std::string message;
  if (!LoadPictureAs(fileName, FlagPictureFormat(fileName), picture, &message)) {
    if (error) *error = message.empty() ? "Could not read " + fileName : message;
    return false;
  }
  if (picture.Empty() || picture.Width() < 1 || picture.Height() < 1) {
    if (error) *error = "The picture is empty";
    return false;
  }
  if (picture.BitCount() != 24) picture.SetBitCount(24);
  target = picture;
  return true;
}
