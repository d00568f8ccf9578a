#pragma once
// File names around opening and saving: the dialog filters and the name the
// Save dialog proposes. Pure functions, no file access.
#include <string>
#include <vector>

// Filter texts in "caption|patterns|caption|patterns" form. The Open filter
// lists exactly the formats LoadPicture reads.
extern const char* const kOpenFilter;
extern const char* const kSaveFilter;
extern const char* const kSaveDefaultExtension;  // "bmp"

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

// The extensions (lower case, without "*.") of each entry of a filter text
// "Caption|*.a;*.b|Caption|*.c", in order.
std::vector<std::vector<std::string>> FilterExtensions(const std::string& filter);
// Whether pictures are written in the format of the extension (".jpg",
// "JPG" or "jpg"): kSaveFilter lists it. Adding a format to kSaveFilter is
// all the Save dialog and the proposals need.
bool IsSavedExtension(const std::string& extension);
// The 1-based index of the first entry of kSaveFilter after "All supported
// formats" that lists the extension; 0 when none does.
int SaveFilterIndexOf(const std::string& extension);

// The Save dialog's proposal for a document named fileName, by mode 0..5.
// The document's own format is kept where it is written; otherwise the
// format of the last filter chosen (index 2 and up), else PNG.
std::string ProposedSaveName(const std::string& fileName, int mode, int lastFilterIndex);
