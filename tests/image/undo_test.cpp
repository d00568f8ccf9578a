// Documents and their undo history: limits, flag exchange, sharing, and the
// duplicate's file name.
#include "image/undo.h"

#include <gtest/gtest.h>

#include "image/userimage.h"

namespace {

// A small 24-bit picture whose top-left pixel identifies it.
TDIB Marked(uint32_t mark, int width = 2, int height = 2) {
  TDIB d(width, height, 24);
  d.SetPixel(0, 0, mark);
  return d;
}

TEST(UndoEngine, CountLimitRemovesTheOldestStep) {
  TImageUndoEngine e;
  for (uint32_t i = 1; i <= 21; ++i) {
    e.NewUndoStep().Image = Marked(i);
    EXPECT_LE(e.UndoCount(), 20);
  }
  EXPECT_EQ(e.UndoCount(), 20);
  EXPECT_EQ(e.LastUndoImage()->GetPixel(0, 0), 21u);
  // Undoing everything walks back to step 2: step 1 was dropped.
  TDIB picture = Marked(100);
  bool modified = true;
  uint32_t last = 0;
  while (e.Undo(picture, modified)) last = picture.GetPixel(0, 0);
  EXPECT_EQ(last, 2u);
  EXPECT_EQ(e.RedoCount(), 20);
}

TEST(UndoEngine, MemoryLimitCountsStepSizes) {
  // 4,000,000-byte pictures: the newest step and at most two older ones.
  TImageUndoEngine e;
  for (uint32_t i = 1; i <= 6; ++i) {
    TImageUndoStep& step = e.NewUndoStep();
    EXPECT_LE(e.UndoCount(), 3);
    step.Image = TDIB(2000, 2000, 8);  // RowBytes 2000, Size 4,000,000
    ASSERT_EQ(step.Image.Size(), 4000000);
  }
  EXPECT_EQ(e.UndoCount(), 3);
  EXPECT_EQ(e.UndoSize(), 12000000);

  // The worked example: 1024 x 1024 x 3 bytes, newest plus two older.
  TImageUndoEngine f;
  for (int i = 0; i < 5; ++i) f.NewUndoStep().Image = TDIB(1024, 1024, 24);
  EXPECT_EQ(f.UndoCount(), 3);
}

TEST(UndoEngine, SharedPicturesCountInFull) {
  TImageUndoEngine e;
  TDIB picture(100, 100, 24);
  e.NewUndoStep().Image = picture;
  e.NewUndoStep().Image = picture;
  EXPECT_EQ(e.UndoSize(), 2 * picture.Size());
  EXPECT_EQ(e.RedoSize(), 0);
}

TEST(UndoEngine, NewStepEmptiesTheRedoList) {
  TImageUndoEngine e;
  e.NewUndoStep().Image = Marked(1);
  e.NewUndoStep().Image = Marked(2);
  TDIB picture = Marked(3);
  bool modified = false;
  ASSERT_TRUE(e.Undo(picture, modified));
  EXPECT_EQ(e.RedoCount(), 1);
  EXPECT_GT(e.RedoSize(), 0);
  e.NewUndoStep();
  EXPECT_EQ(e.RedoCount(), 0);
}

TEST(UndoEngine, EmptyListsDoNothing) {
  TImageUndoEngine e;
  TDIB picture = Marked(5);
  bool modified = true;
  EXPECT_FALSE(e.Undo(picture, modified));
  EXPECT_FALSE(e.Redo(picture, modified));
  EXPECT_EQ(picture.GetPixel(0, 0), 5u);
  EXPECT_TRUE(modified);
  EXPECT_EQ(e.LastUndoImage(), nullptr);
}

TEST(UserImage, NewDocument) {
  TUserImage doc("/home/u/pictures/wall.png", 5, 4);
  EXPECT_EQ(doc.Image.Width(), 5);
  EXPECT_EQ(doc.Image.BitCount(), 24);
  EXPECT_FALSE(doc.Modified);
  EXPECT_EQ(doc.Caption(), "wall.png");
  EXPECT_EQ(TUserImage().FileName, "newtexture.bmp");
  EXPECT_EQ(doc.UndoEngine.LastUndoImage(), nullptr);
}

TEST(UserImage, UndoRedoRestorePicturesAndFlags) {
  TUserImage doc("a.bmp", 3, 3);
  doc.Image.SetPixel(0, 0, 1);
  // Open (not modified), apply a tool (modified), undo, redo.
  doc.RememberUndo();
  EXPECT_TRUE(doc.Modified);
  doc.Image.SetPixel(0, 0, 2);  // copy on write: the step keeps 1
  EXPECT_EQ(doc.UndoEngine.LastUndoImage()->GetPixel(0, 0), 1u);
  EXPECT_EQ(doc.UndoEngine.UndoCount(), 1);

  EXPECT_TRUE(doc.Undo());
  EXPECT_FALSE(doc.Modified);
  EXPECT_EQ(doc.Image.GetPixel(0, 0), 1u);
  EXPECT_EQ(doc.UndoEngine.RedoCount(), 1);
  EXPECT_EQ(doc.UndoEngine.LastUndoImage(), nullptr);

  EXPECT_TRUE(doc.Redo());
  EXPECT_TRUE(doc.Modified);
  EXPECT_EQ(doc.Image.GetPixel(0, 0), 2u);
  EXPECT_FALSE(doc.Redo());
}

TEST(UserImage, UndoAfterSavingRestoresTheStoredFlag) {
  TUserImage doc("a.bmp", 2, 2);
  doc.RememberUndo();
  doc.Image.SetPixel(1, 1, 9);
  doc.Modified = false;  // saved
  doc.Undo();
  EXPECT_FALSE(doc.Modified);  // the flag of that time, though the picture differs from the file
  doc.Redo();
  EXPECT_FALSE(doc.Modified);  // the saved state's flag comes back with its picture
  EXPECT_EQ(doc.Image.GetPixel(1, 1), 9u);

  // A second change after saving: undo gives back the clear flag of the saved state.
  doc.RememberUndo();
  EXPECT_TRUE(doc.Modified);
  doc.Undo();
  EXPECT_FALSE(doc.Modified);
}

TEST(UserImage, StepSharesThePictureUntilTheDocumentWrites) {
  TUserImage doc("a.bmp", 64, 64);
  doc.RememberUndo();
  const TDIB* kept = doc.UndoEngine.LastUndoImage();
  EXPECT_TRUE(kept->SharesWith(doc.Image));
  doc.Image.ScanLine(0)[0] = 1;
  EXPECT_FALSE(kept->SharesWith(doc.Image));
}

TEST(UserImage, RememberUndoOfAnotherSource) {
  // The main window remembers its source picture, which may be another
  // holder of the document's picture.
  TUserImage doc("a.bmp", 2, 2);
  TDIB source = doc.Image;
  source.SetPixel(0, 0, 3);
  doc.RememberUndo(source);
  EXPECT_EQ(doc.UndoEngine.LastUndoImage()->GetPixel(0, 0), 3u);
}

TEST(UserImage, DuplicateIsAPrivate24BitCopy) {
  TUserImage doc("/p/stone copy9.png");
  doc.Image = TDIB(3, 2, 8);
  doc.Image.SetPixel(2, 1, 200);
  doc.Modified = true;
  doc.RememberUndo();
  auto dup = doc.Duplicate();
  EXPECT_EQ(dup->FileName, "/p/stone copy10.png");
  EXPECT_TRUE(dup->Modified);
  EXPECT_EQ(dup->UndoEngine.UndoCount(), 0);
  EXPECT_EQ(dup->Image.BitCount(), 24);
  EXPECT_EQ(dup->Image.GetPixel(2, 1), 0xC8C8C8u);  // grey 200 through the colour table
  EXPECT_FALSE(dup->Image.SharesWith(doc.Image));

  TUserImage same("x.bmp", 2, 2);
  same.Image.SetPixel(0, 0, 0x010203);
  auto dup2 = same.Duplicate();
  EXPECT_FALSE(dup2->Image.SharesWith(same.Image));
  EXPECT_EQ(dup2->Image.GetPixel(0, 0), 0x010203u);
  EXPECT_FALSE(dup2->Modified);
}

struct NameCase {
  const char* in;
  const char* out;
};

TEST(DuplicateFileName, Table) {
  const NameCase cases[] = {
      {"texture.bmp", "texture copy.bmp"},
      {"texture copy.bmp", "texture copy2.bmp"},
      {"texture copy2.bmp", "texture copy3.bmp"},
      {"wall12.jpg", "wall copy.jpg"},
      {"ab.bmp", "ab copy.bmp"},
      {"stone copy9.png", "stone copy10.png"},
      {"abcd.png", "abcd copy.png"},
      {"copy.png", "copy copy.png"},       // base "copy" has fewer than 5 characters
      {"A COPY.png", "A COPY2.png"},       // compared in lower case
      {"x copy099.bmp", "x copy100.bmp"},  // digits as a number
      {"x copy99999999999999999999.bmp", "x copy100000000000000000000.bmp"},
      {"/home/u/my.pics/wood", "/home/u/my.pics/wood copy"},  // no extension
      {"/home/u/a.b/tile copy.tar.gz", "/home/u/a.b/tile copy.tar copy.gz"},
      {"newtexture.bmp", "newtexture copy.bmp"},
      {"12345.bmp", " copy.bmp"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(DuplicateFileName(c.in), c.out) << c.in;
}

}  // namespace
