#include "image/filenames.h"

#include <gtest/gtest.h>

namespace {

struct TProposal {
  const char* document;
  int mode, filterIndex;
  const char* expected;
};

TEST(FileNames, ProposedSaveNames) {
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
      // The extension follows the Save dialog's last filter.
      {"/p/photo.png", fnmRecentName, 3, "/p/photo.jpg"},
      {"/p/photo.png", fnmRecentName, 1, "/p/photo.bmp"},
      {"/p/photo.png", fnmCounter2, 3, "/p/photo01.jpg"},
      {"/p/photo.jpeg", fnmRecentName, 2, "/p/photo.bmp"},
      {"/p.d/noext", fnmRecentName, 1, "/p.d/noext.bmp"},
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
  EXPECT_EQ(DialogFilter("All|*.a;*.b|B (b)|*.b"), "All (*.a *.b);;B (b) (*.b)");
  EXPECT_EQ(DialogFilter(kSaveFilter).substr(0, 52), "All supported formats (*.bmp *.jpg *.jpeg *.png);;Bi");
}

TEST(FileNames, Messages) {
  EXPECT_EQ(OpenFailedMessage("/p/a.png"), "/p/a.png could not be opened.");
  EXPECT_STREQ(kSaveFailedMessage, "Image could not be saved.");
}

}  // namespace
