#include "image/filenames.h"

#include <cctype>

const char* const kOpenFilter =
    "All supported formats|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff;*.dib;*.psd;*.pdd"
    "|Bitmaps (bmp, dib)|*.bmp;*.dib"
    "|JPeg images (jpg, jpeg)|*.jpg;*.jpeg"
    "|GIF images (gif)|*.gif"
    "|Portable network graphics (png)|*.png"
    "|TIFF images (tif, tiff)|*.tif;*.tiff"
    "|Photoshop images (psd, pdd)|*.psd;*.pdd";

const char* const kSaveFilter =
    "All supported formats|*.bmp;*.jpg;*.jpeg;*.png|Bitmaps (bmp)|*.bmp|JPeg images (jpg)|*.jpg"
    "|Portable network graphics (png)|*.png";

const char* const kSaveDefaultExtension = "bmp";

std::string OpenFailedMessage(const std::string& fileName, const std::string& reason) {
  return fileName + " could not be opened." + (reason.empty() ? "" : "\n" + reason);
}
const char* const kSaveFailedMessage = "Image could not be saved.";

std::string DialogFilter(const std::string& filter) {
  std::string out;
  size_t pos = 0;
  while (pos < filter.size()) {
    const size_t bar = filter.find('|', pos);
    if (bar == std::string::npos) break;
    size_t end = filter.find('|', bar + 1);
    if (end == std::string::npos) end = filter.size();
    std::string patterns = filter.substr(bar + 1, end - bar - 1);
    for (char& c : patterns)
      if (c == ';') c = ' ';
    if (!out.empty()) out += ";;";
    out += filter.substr(pos, bar - pos) + " (" + patterns + ")";
    pos = end + 1;
  }
  return out;
}

namespace {

struct TNameParts {
  std::string Folder, Base, Extension;  // folder keeps its trailing '/'
};

TNameParts Split(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || dot < start) dot = fileName.size();
  return {fileName.substr(0, start), fileName.substr(start, dot - start), fileName.substr(dot)};
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string CountedName(const std::string& base, int digits) {
  const size_t n = size_t(digits);
  bool counted = base.size() >= n;
  for (size_t i = base.size() - (counted ? n : 0); counted && i < base.size(); ++i)
    counted = std::isdigit(static_cast<unsigned char>(base[i])) != 0;
  if (!counted) return base + std::string(n - 1, '0') + "1";
  std::string out = base;
  for (size_t i = out.size(); i-- > out.size() - n;) {
    if (out[i] != '9') {
      ++out[i];
      break;
    }
    out[i] = '0';  // carry; out of the leftmost digit it is dropped
  }
  return out;
}

std::string ProposedSaveName(const std::string& fileName, int mode, int lastFilterIndex) {
  TNameParts p = Split(fileName);
  switch (mode) {
    case fnmXName:
      p.Base = "X" + p.Base;
      break;
    case fnmNameX:
      p.Base += "X";
      break;
    case fnmCounter2:
    case fnmCounter3:
    case fnmCounter4:
      p.Base = CountedName(p.Base, mode - 1);
      break;
    default:
      break;
  }
  if (lastFilterIndex == kSaveFilterJpeg)
    p.Extension = ".jpg";
  else if (Upper(p.Extension) != ".BMP")
    p.Extension = ".bmp";
  return p.Folder + p.Base + p.Extension;
}
