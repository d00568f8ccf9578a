#pragma once
// File names around opening and saving: the dialog filters and the name the
// Save dialog proposes. Pure functions, no file access.
#include <string>

// Filter texts in "caption|patterns|caption|patterns" form. The Open filter
// lists exactly the formats LoadPicture reads.
extern const char* const kOpenFilter;
extern const char* const kSaveFilter;
extern const char* const kSaveDefaultExtension;  // "bmp"
// 1-based index of the JPEG entry in kSaveFilter.
constexpr int kSaveFilterJpeg = 3;

// The same filter in the "Caption (*.a *.b);;Caption (*.c)" form of Qt's
// file dialogs.
std::string DialogFilter(const std::string& filter);

// Messages of the Open and Save commands.
// "<name> could not be opened.", and the reason on a second line when known.
std::string OpenFailedMessage(const std::string& fileName, const std::string& reason = "");
extern const char* const kSaveFailedMessage;                 // "Image could not be saved."

// How DefaultFileNameMode forms the proposed name.
enum TFileNameMode {
  fnmRecentName = 0,  // unchanged
  fnmXName = 1,       // "X" + base
  fnmNameX = 2,       // base + "X"
  fnmCounter2 = 3,    // base with a 2-, 3- or 4-digit counter
  fnmCounter3 = 4,
  fnmCounter4 = 5,
};

// base with its last `digits` characters counted up by one (carry out of
// the leftmost digit dropped: "99" -> "00"), or, when they are not all
// digits, base + "0..01".
std::string CountedName(const std::string& base, int digits);

// The Save dialog's proposal for a document named fileName, by mode 0..5,
// with the extension forced: ".jpg" when the last filter index was the JPEG
// one, otherwise ".bmp" unless it already is ".bmp" in any case.
std::string ProposedSaveName(const std::string& fileName, int mode, int lastFilterIndex);
