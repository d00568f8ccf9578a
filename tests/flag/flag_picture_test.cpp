/*
 * Writes small pictures to a temporary folder and loads them back through LoadFlagPicture, which
 * must go by a file's content and not by its name. The tests also fix what a failed load leaves
 * behind: false, a reason in the error string and an untouched target picture. Each test owns its
 * folder through TTempDir, which removes it at the end of the scope.
 */
#include "flag/flag_picture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "flag/gif_export.h"

namespace fs = std::filesystem;

namespace {

struct TTempDir {
  fs::path path;
  TTempDir() {
    std::string t = (fs::temp_directory_path() / "flagpicXXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the string's writable buffer.
    path = mkdtemp(t.data());
  }
  ~TTempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TDIB Picture(int w, int h, TColor c) {
  TDIB d(w, h, 24);
  d.Fill(c);
  return d;
}

}  // namespace

// Every format Tessly reads loads, whatever the case of the extension, and
// a file whose content belongs to another format is read by its content.
TEST(FlagPicture, LoadsEveryFormatTesslyReads) {
  TTempDir dir;
  const TDIB red = Picture(12, 8, RGB(200, 10, 10));
  ASSERT_TRUE(SavePicture((dir.path / "p.bmp").string(), red));
  ASSERT_TRUE(SavePicture((dir.path / "p.jpg").string(), red, 95));
  ASSERT_TRUE(SavePicture((dir.path / "p.png").string(), red));
  fs::copy_file(dir.path / "p.jpg", dir.path / "P.JPG");
  fs::copy_file(dir.path / "p.jpg", dir.path / "p.jpeg");
  fs::copy_file(dir.path / "p.png", dir.path / "png-named.bmp");
  fs::copy_file(dir.path / "p.bmp", dir.path / "p.dib");

  TDIB got;
  std::string error;
  for (const char* name : {"p.bmp", "p.dib", "P.JPG", "p.jpeg", "p.png", "png-named.bmp"}) {
    // Emptied each round, so that the checks below cannot pass on the picture of the previous
    // name.
    got = TDIB();
    ASSERT_TRUE(LoadFlagPicture((dir.path / name).string(), got, &error)) << name << ": " << error;
    EXPECT_EQ(got.Width(), 12) << name;
    EXPECT_EQ(got.BitCount(), 24) << name;
    // The tolerance of 4 is for the JPEG copies, whose compression is lossy.
    EXPECT_NEAR(GetRValue(got.GetPixel(3, 3)), 200, 4) << name;
  }
  // A file no reader takes fails with a reason; the target stays.
  std::ofstream(dir.path / "text.png") << "not a picture";
  const TDIB before = got;
  EXPECT_FALSE(LoadFlagPicture((dir.path / "text.png").string(), got, &error));
  EXPECT_FALSE(error.empty());
  // Sharing pixels with the copy taken before shows that the target was not replaced, not even by
  // an equal picture.
  EXPECT_TRUE(got.SharesWith(before));

  // A GIF gives its first frame.
  TGifImage gif;
  gif.Width = 6, gif.Height = 4, gif.Bits = 1;
  // Entry 0 is blue and entry 1 yellow. Each frame is filled with its own number, 24 indices for 6
  // x 4 pixels, so a blue result can only come from the first frame.
  gif.ColorMap = {{0, 0, 255}, {255, 255, 0}};
  gif.Frames.resize(2);
  gif.Frames[0].Indices.assign(24, 0);
  gif.Frames[1].Indices.assign(24, 1);
  ASSERT_TRUE(SaveGif(gif, (dir.path / "a.GIF").string()));
  ASSERT_TRUE(LoadFlagPicture((dir.path / "a.GIF").string(), got, &error)) << error;
  EXPECT_EQ(got.Width(), 6);
  EXPECT_EQ(got.GetPixel(2, 2), RGB(0, 0, 255));
}

TEST(FlagPicture, MissingAndEmptyPicturesAreRefused) {
  TTempDir dir;
  TDIB got;
  std::string error;
  EXPECT_FALSE(LoadFlagPicture((dir.path / "none.bmp").string(), got, &error));
  EXPECT_FALSE(error.empty());
  // A bitmap header of 0 x 0 pixels.
  const uint8_t empty[54] = {'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                             0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  1, 0, 24, 0};
  std::ofstream((dir.path / "empty.bmp"), std::ios::binary).write(reinterpret_cast<const char*>(empty), 54);
  error.clear();
  EXPECT_FALSE(LoadFlagPicture((dir.path / "empty.bmp").string(), got, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(got.Empty());
}
