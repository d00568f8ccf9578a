/*
 * Turns filter texts and file names into what the Open and Save dialogs show. A filter text is a
 * flat run of caption and pattern fields parted by bars; DialogFilter rewrites it for display, and
 * FilterExtensions parses it into lists. The save side looks up extensions in kSaveFilter through
 * FilterExtensions, so that text alone decides what counts as a saved format. ProposedSaveName
 * splits a name, alters its base by mode, and swaps the extension only when kSaveFilter does not
 * list it.
 */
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

// Order matters: entries are addressed by position, the combined entry must stay first, and the
// first pattern of an entry becomes the proposed extension.
const char* const kSaveFilter =
    "All supported formats|*.bmp;*.jpg;*.jpeg;*.png|Bitmaps (bmp)|*.bmp|JPeg images (jpg)|*.jpg"
    "|Portable network graphics (png)|*.png";

const char* const kSaveDefaultExtension = "bmp";

std::string OpenFailedMessage(const std::string& fileName, const std::string& reason) {
  return fileName + " could not be opened." + (reason.empty() ? "" : "\n" + reason);
}
const char* const kSaveFailedMessage = "Image could not be saved.";

// Reads two fields per round, so "A|*.a;*.b|B|*.c" becomes "A (*.a *.b);;B (*.c)". A last caption
// without a bar after it is dropped.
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

// The three parts joined give the name back. "/a.b/pic.tar.gz" splits into "/a.b/", "pic.tar" and
// ".gz"; a dot before the last slash belongs to the folder and is not taken for an extension.
TNameParts Split(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || dot < start) dot = fileName.size();
  return {fileName.substr(0, start), fileName.substr(start, dot - start), fileName.substr(dot)};
}

}  // namespace

// With 2 digits "pic09" becomes "pic10" and "pic199" becomes "pic100", while "pic9" becomes
// "pic901", because its last two characters are not both digits.
std::string CountedName(const std::string& base, int digits) {
  const size_t n = size_t(digits);
  bool counted = base.size() >= n;
  for (size_t i = base.size() - (counted ? n : 0); counted && i < base.size(); ++i)
    counted = std::isdigit(static_cast<unsigned char>(base[i])) != 0;
  if (!counted) return base + std::string(n - 1, '0') + "1";
  std::string out = base;
  // The test uses i before the decrement, so the loop ends after the leftmost counted digit and
  // never indexes below 0, even when the whole base is digits.
  for (size_t i = out.size(); i-- > out.size() - n;) {
    if (out[i] != '9') {
      ++out[i];
      break;
    }
    out[i] = '0';  // carry; out of the leftmost digit it is dropped
  }
  return out;
}

// An entry without any "*." pattern still adds an empty list, which keeps list positions equal to
// filter positions.
std::vector<std::vector<std::string>> FilterExtensions(const std::string& filter) {
  std::vector<std::vector<std::string>> entries;
  size_t pos = 0;
  while (pos < filter.size()) {
    const size_t bar = filter.find('|', pos);
    if (bar == std::string::npos) break;
    size_t end = filter.find('|', bar + 1);
    if (end == std::string::npos) end = filter.size();
    std::vector<std::string> extensions;
    const std::string patterns = filter.substr(bar + 1, end - bar - 1);
    // The last pattern sets start to size + 1, which ends the loop; start equal to size only
    // yields an empty pattern, which is ignored.
    for (size_t start = 0; start <= patterns.size();) {
      size_t semi = patterns.find(';', start);
      if (semi == std::string::npos) semi = patterns.size();
      std::string pattern = patterns.substr(start, semi - start);
      if (pattern.rfind("*.", 0) == 0) {
        pattern = pattern.substr(2);
        for (char& c : pattern) c = char(std::tolower(static_cast<unsigned char>(c)));
        extensions.push_back(pattern);
      }
      start = semi + 1;
    }
    entries.push_back(extensions);
    pos = end + 1;
  }
  return entries;
}

namespace {

// The 0-based entries of kSaveFilter from `first` on listing the extension.
int FirstSaveEntryOf(const std::string& extension, size_t first) {
  // Dropping one leading dot and lowering the case makes ".JPG" and "jpg" match the lower-case
  // lists.
  std::string ext = extension.rfind('.', 0) == 0 ? extension.substr(1) : extension;
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext.empty()) return -1;
  const auto entries = FilterExtensions(kSaveFilter);
  for (size_t i = first; i < entries.size(); ++i)
    for (const std::string& e : entries[i])
      if (e == ext) return int(i);
  return -1;
}

}  // namespace

bool IsSavedExtension(const std::string& extension) { return FirstSaveEntryOf(extension, 0) >= 0; }

// Starting at 1 skips the combined entry, and adding 1 turns "not found" (-1) into 0. ".jpg" gives
// 3, but ".jpeg" gives 0, as only the combined entry lists it.
int SaveFilterIndexOf(const std::string& extension) { return FirstSaveEntryOf(extension, 1) + 1; }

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
      // The mode value less one is the digit count: fnmCounter2 is 3 and gives 2 digits.
      p.Base = CountedName(p.Base, mode - 1);
      break;
    default:
      break;
  }
  if (!IsSavedExtension(p.Extension)) {
    const auto saved = FilterExtensions(kSaveFilter);
    // Index 1 is the combined entry and names no single format, so it falls back to PNG like an
    // index out of range. With index 3, "pic.gif" is proposed as "pic.jpg".
    const bool single = lastFilterIndex >= 2 && size_t(lastFilterIndex) <= saved.size() &&
                        !saved[size_t(lastFilterIndex - 1)].empty();
    p.Extension = "." + (single ? saved[size_t(lastFilterIndex - 1)].front() : std::string("png"));
  }
  return p.Folder + p.Base + p.Extension;
}
