/*
 * Loads a picture file into a local TDIB, checks it and converts it to 24 bits; target is assigned
 * only after both checks have passed.
 */
#include "flag/flag_picture.h"

// The patterns are added to each caption in the dialog: "Bitmaps (*.bmp)".
const char* const kFlagOpenFilter =
    "All supported formats|*.bmp;*.jpg;*.gif;*.jpeg;*.png;*.tif;*.tiff;*.dib;*.psd;*.pdd"
    "|Bitmaps|*.bmp|JPegs|*.jpg|GIFs|*.gif"
    "|JPeg images|*.jpg;*.jpeg|Portable network graphics|*.png|TIFF images|*.tif;*.tiff"
    "|Photoshop images|*.psd;*.pdd|Device-independent bitmaps|*.dib";

bool LoadFlagPicture(const std::string& fileName, TDIB& target, std::string* error) {
  TDIB picture;
  std::string message;
  if (!LoadPicture(fileName, picture, nullptr, &message)) {
    // The loader may fail without a message; the file name then stands in, so the caller still
    // gets a reason.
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
