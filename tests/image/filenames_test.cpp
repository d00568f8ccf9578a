/*
 * Checks how a save name is proposed, how dialog filters are written and taken apart, and which
 * extensions count as saved formats. The tests compare tables of input and expected output; they
 * touch no files and share no state. The Save filter ties them together: the filter index that
 * picks a proposed format is the one-based position of an entry in that string.
 */
#include "image/filenames.h"

#include <gtest/gtest.h>

namespace {

struct TProposal {
  const char* document;
  int mode, filterIndex;
  const char* expected;
};

TEST(FileNames, ProposedSaveNames) {
  // A counter is raised only when the name ends in that many digits; otherwise a new one starting
  // at 1 is appended, so a1 with three digits gives a1001. Raising keeps the width and wraps: 99
  // becomes 00.
  const TProposal cases[] = {
      {"/p/stone07.bmp", fnmCounter2, 1, "/p/stone08.bmp"},
      {"/p/stone.bmp", fnmCounter2, 1, "/p/stone01.bmp"},
      {"/p/stone99.bmp", fnmCounter2, 1, "/p/stone00.bmp"},
      {"/p/stone19.bmp", fnmCounter2, 1, "/p/stone20.bmp"},
      {"/p/stone.bmp", fnmXName, 1, "/p/Xstone.bmp"},
      {"/p/stone.bmp", fnmNameX, 1, "/p/stoneX.bmp"},
      {"/p/stone.bmp", fnmRecentName, 1, "/p/stone.bmp"},
      {"/p/stone.BMP", fnmRecentName, 1, "/p/stone.BMP"},  // already .bmp in upper case
      {"/p/a1.bmp", fnmCounter3, 1, "/p/a1001.bmp"},       // 3 digits wanted, 1 present
      {"/p/a199.bmp", fnmCounter3, 1, "/p/a200.bmp"},
      {"/p/9999.bmp", fnmCounter4, 1, "/p/0000.bmp"},
      {"/p/x.bmp", fnmCounter4, 1, "/p/x0001.bmp"},
      {"/p/7.bmp", fnmCounter2, 1, "/p/701.bmp"},  // shorter than the counter
      // The document's own format is kept where it is written: rose.jpg
      // stays rose.jpg whatever filter was used last.
      {"/p/photo.png", fnmRecentName, 3, "/p/photo.png"},
      {"/p/rose.jpg", fnmRecentName, 2, "/p/rose.jpg"},
      {"/p/photo.png", fnmCounter2, 3, "/p/photo01.png"},
      {"/p/photo.jpeg", fnmRecentName, 2, "/p/photo.jpeg"},
      {"/p/ROSE.JPG", fnmNameX, 1, "/p/ROSEX.JPG"},
      // A format not written takes the last filter's format, else PNG.
      {"/p/scan.tif", fnmRecentName, 2, "/p/scan.bmp"},
      {"/p/scan.tif", fnmRecentName, 3, "/p/scan.jpg"},
      {"/p/scan.tif", fnmRecentName, 1, "/p/scan.png"},
      {"/p/scan.tif", fnmRecentName, 99, "/p/scan.png"},
      {"/p.d/noext", fnmRecentName, 1, "/p.d/noext.png"},
      {"noext", fnmXName, 3, "Xnoext.jpg"},
  };
  for (const TProposal& c : cases)
    EXPECT_EQ(ProposedSaveName(c.document, c.mode, c.filterIndex), c.expected)
        << c.document << " mode " << c.mode << " filter " << c.filterIndex;
}

TEST(FileNames, FiltersListWhatIsReadAndWritten) {
  EXPECT_STREQ(kSaveFilter,
               "All supported formats|*.bmp;*.jpg;*.jpeg;*.png|Bitmaps (bmp)|*.bmp|JPeg images (jpg)|*.jpg|"
               "Portable network graphics (png)|*.png");
  const std::string open = kOpenFilter;
  for (const char* gone : {"wmf", "emf", "psp", "pcd"}) EXPECT_EQ(open.find(gone), std::string::npos) << gone;
  // Bar-separated label and pattern pairs become entries joined by two semicolons. The pattern is
  // added even if the label already has brackets.
  EXPECT_EQ(DialogFilter("All|*.a;*.b|B (b)|*.b"), "All (*.a *.b);;B (b) (*.b)");
  // The first entry takes 48 characters, so 52 reach over the separator into the next one.
  EXPECT_EQ(DialogFilter(kSaveFilter).substr(0, 52), "All supported formats (*.bmp *.jpg *.jpeg *.png);;Bi");
}

// The Save filter is the one table of written formats.
TEST(FileNames, SavedFormatsComeFromTheSaveFilter) {
  // Extensions come back without the dot and in lower case. A bare * yields an empty list instead
  // of being dropped, so positions still match filter indexes.
  const auto entries = FilterExtensions("All|*.a;*.B|Bees (b)|*.b|Any|*");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(entries[1], std::vector<std::string>{"b"});
  EXPECT_TRUE(entries[2].empty());
  struct Case {
    const char* extension;
    bool saved;
    int index;
  };
  // 0 means no entry of its own: .jpeg is saved, but only the combined first entry lists it.
  for (const Case& c : {Case{".bmp", true, 2}, Case{"JPG", true, 3}, Case{".jpeg", true, 0},
                        Case{"png", true, 4}, Case{".tif", false, 0}, Case{"", false, 0}}) {
    EXPECT_EQ(IsSavedExtension(c.extension), c.saved) << c.extension;
    EXPECT_EQ(SaveFilterIndexOf(c.extension), c.index) << c.extension;
  }
}

TEST(FileNames, Messages) {
  EXPECT_EQ(OpenFailedMessage("/p/a.png"), "/p/a.png could not be opened.");
  EXPECT_STREQ(kSaveFailedMessage, "Image could not be saved.");
}

}  // namespace
