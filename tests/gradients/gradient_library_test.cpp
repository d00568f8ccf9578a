// Collections and the gradient library: the built-in groups, files as
// groups, the modified flag and the change events.
#include "gradients/gradient_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The process id in the name keeps test processes that run at the same time out of each other's
// files. create_directories accepts a folder that is already there, so a second call in the same
// process returns the same path.
std::string TempDir() {
  const std::string dir = ::testing::TempDir() + "gradient_library_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  return dir;
}

std::vector<std::string> Names(const TTarnimColorGradientCollection& c) {
  std::vector<std::string> names;
  for (int i = 0; i < c.Count(); ++i) names.push_back(c.Items(i)->Gradient().Name());
  return names;
}

// One expected colour key. Positions run from 0 to 1000 along the gradient.
struct TKeyRow {
  int position;
  TColor color;
};

// Returns position and opacity as pairs in list order, so a whole opacity track can be checked
// with one comparison. An opacity of 256 is full.
std::vector<std::pair<int, int>> OpacityRows(const TTarnimColorGradient& g) {
  std::vector<std::pair<int, int>> rows;
  for (int i = 0; i < g.Opacity().Keys().Count(); ++i)
    rows.push_back({g.Opacity().Keys().Items(i)->Position(), g.Opacity().Keys().Items(i)->Opacity()});
  return rows;
}

// The count is an ASSERT because the loop indexes by the expected rows and a shorter key list
// would be read past its end. A failure leaves only this helper; the calling test goes on.
void ExpectColorKeys(const TTarnimColorGradient& g, const std::vector<TKeyRow>& rows) {
  ASSERT_EQ(g.Color().Keys().Count(), int(rows.size())) << g.Name();
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(g.Color().Keys().Items(int(i))->Position(), rows[i].position) << g.Name() << " key " << i;
    EXPECT_EQ(g.Color().Keys().Items(int(i))->Color(), rows[i].color) << g.Name() << " key " << i;
  }
}

// The group index is needed because names repeat across groups: "Fire" and "Plum" are in both
// Color and Marble. The pointer refers into lib, and the test dereferences it at once, so the name
// has to exist in that group.
const TTarnimColorGradient* Find(const TTarnimColorGradientLibrary& lib, int group, const std::string& name) {
  const TTarnimColorGradientCollection& c = lib.Items(group)->Items();
  for (int i = 0; i < c.Count(); ++i)
    if (c.Items(i)->Gradient().Name() == name) return &c.Items(i)->Gradient();
  return nullptr;
}

}  // namespace

TEST(GradientLibrary, BuiltInGroups) {
  TTarnimColorGradientLibrary lib;
  AddBuiltInGradientGroups(lib);
  // The outer index is the group index, in step with groups[] below. Names are compared as
  // sequences, so a reordered gradient fails just like a renamed one.
  const std::vector<std::vector<std::string>> expected = {
      {"Alien",       "Blue water",  "Corroded Bronce",
       "Cream",       "Orient",      "Fire",
       "Forest",      "Gold",        "Grayscale",
       "Heat",        "Icy",         "Iron",
       "Florid",      "Metal",       "Navy / Spring",
       "Old Photo",   "Overexpose",  "Pastels",
       "Tarnim",      "Phosphorus",  "Peru",
       "Plum",        "Radioactive", "Rainbow",
       "Slime",       "Sky / Lawn",  "Colors: Snow",
       "Space (1)",   "Space (2)",   "Steel",
       "Wood (dark)", "Wood (red)",  "Wood (erratic)"},
      {"Blue Streaks", "Clouds (default)", "Clouds (2)", "Glass", "Gray", "Lightning", "Purple Haze",
       "Red / Blue", "Smoke", "Two Areas"},
      {"Beach",      "Black Glass", "Blue",   "Fire",          "Flame",  "Lemon",        "Marble (default)",
       "Marble (2)", "Plum",        "Noble",  "Orange / Gray", "Orange", "Pastels",      "Pink",
       "Red Stone",  "Red Streaks", "Relief", "Sand",          "Space",  "Teal Streaks", "Warm Colors"},
      {"Beige", "Black & White", "Blue", "Church", "Green & Black", "Kashmir", "Lightning", "Map", "Marble",
       "Red & Black", "Red streaks", "Reptile", "Skin (default)", "Skin (2)", "Stone"},
      {"Lava", "Petrification", "Red / Transparent", "Space (1)", "Space (2)", "Water (1)", "Water (2)",
       "Water (3)", "Wood (default)", "Wood (2)", "Wood (3)"},
  };
  const char* groups[] = {"Color", "Clouds", "Marble", "Skin", "Wood"};
  // The loop below calls Items(0) to Items(4), so a wrong count has to stop the test here.
  ASSERT_EQ(lib.Count(), 5);
  std::vector<std::string> files;
  lib.GetFileNames(files);
  EXPECT_TRUE(files.empty());
  for (int i = 0; i < 5; ++i) {
    const TTarnimColorGradientListItem& g = *lib.Items(i);
    EXPECT_EQ(g.Name(), groups[i]);
    EXPECT_EQ(g.FileName, "");
    // Adding an item normally sets the flag, as the next test shows, yet a freshly built group has
    // to come up unmodified.
    EXPECT_FALSE(g.Items().Modified);
    EXPECT_EQ(Names(g.Items()), expected[size_t(i)]) << groups[i];
    for (int k = 0; k < g.Items().Count(); ++k) {
      const TTarnimColorGradient& gr = g.Items().Items(k)->Gradient();
      const std::string& n = gr.Name();
      // Groups 2 (Marble) and 4 (Wood) are seamless throughout except "Water (3)"; in group 0 just
      // two gradients are. "Water (1)" therefore expects true and "Grayscale" false.
      const bool seamless =
          ((i == 2 || i == 4) && n != "Water (3)") || (i == 0 && (n == "Metal" || n == "Rainbow"));
      EXPECT_EQ(gr.Seamless(), seamless) << n;
      // The group index belongs to the condition: "Plum" is HSB in group 0, while the "Plum" in
      // group 2 is expected to be RGB.
      const bool hsb = (i == 0 && (n == "Corroded Bronce" || n == "Plum" || n == "Radioactive" ||
                                   n == "Rainbow" || n == "Steel")) ||
                       (i == 3 && n == "Reptile");
      EXPECT_EQ(gr.Color().Mode(), hsb ? tgmHSB : tgmRGB) << n;
      EXPECT_GE(gr.Color().Keys().Count(), 2) << n;
    }
  }
  // The telling rows.
  const auto* grey = Find(lib, 0, "Grayscale");
  ExpectColorKeys(*grey, {{0, RGB(0, 0, 0)}, {999, RGB(255, 255, 255)}});
  EXPECT_EQ(grey->Color().Smoothness(), 0);
  EXPECT_EQ(grey->Opacity().Smoothness(), 0);
  EXPECT_EQ(OpacityRows(*grey), (std::vector<std::pair<int, int>>{{0, 256}, {999, 256}}));
  const auto* metal = Find(lib, 0, "Metal");
  // Metal is seamless, so the half after 500 runs back from white to the black key at 0. Frequency
  // 3 then puts three black-white-black waves into the table.
  ExpectColorKeys(*metal, {{0, RGB(0, 0, 0)}, {500, RGB(255, 255, 255)}});
  EXPECT_EQ(metal->Color().Frequency(), 3);
  EXPECT_EQ(metal->Opacity().Smoothness(), 0);
  const auto* rainbow = Find(lib, 0, "Rainbow");
  // Three keys spread for a seamless gradient sit at (2i + 1) * 1000 / 6, which truncates to 166,
  // 500 and 833.
  ExpectColorKeys(*rainbow, {{166, RGB(76, 76, 255)}, {500, RGB(241, 0, 0)}, {833, RGB(0, 229, 0)}});
  EXPECT_EQ(rainbow->Color().Smoothness(), 0);
  const auto* glass = Find(lib, 1, "Glass");
  ExpectColorKeys(*glass, {{0, RGB(255, 255, 255)}, {999, RGB(255, 255, 255)}});
  // Both colour keys are white, so the look comes from opacity alone: about a fifth (51 of 256) at
  // the start, nothing in the middle, full at the end.
  EXPECT_EQ(OpacityRows(*glass), (std::vector<std::pair<int, int>>{{0, 51}, {500, 0}, {999, 256}}));
  const auto* marble = Find(lib, 2, "Marble (default)");
  ExpectColorKeys(*marble, {{250, RGB(71, 71, 78)}, {750, RGB(162, 147, 147)}});
  EXPECT_EQ(marble->Color().Smoothness(), 0);
  EXPECT_EQ(marble->Color().Noise().Strength(), 13);
  EXPECT_EQ(marble->Color().Noise().Roughness(), 179);
  const auto* wood = Find(lib, 4, "Wood (default)");
  // Neighbouring keys of equal colour make flat bands, dark from 125 to 375 and light from 625 to
  // 875. The colour changes only between 375 and 625 and across the seam.
  ExpectColorKeys(
      *wood,
      {{125, RGB(61, 36, 8)}, {375, RGB(61, 36, 8)}, {625, RGB(122, 72, 17)}, {875, RGB(122, 72, 17)}});
  EXPECT_EQ(wood->Color().Noise().Frequency(), 4);
  EXPECT_EQ(wood->Color().Noise().RandomKey(), 730795);
  // With strength 0 the noise does not show, but its frequency and random key are still stored and
  // have to match.
  EXPECT_EQ(wood->Color().Noise().Strength(), 0);
}

TEST(GradientLibrary, CollectionModifiedAndEvents) {
  TTarnimColorGradientCollection c;
  std::vector<TTarnimColorGradientItem*> updates;
  // Records the item passed with each update, so the checks can tell both how many updates came
  // and which gradient the last one was about.
  c.OnUpdate = [&](TTarnimColorGradientCollection&, TTarnimColorGradientItem* item) {
    updates.push_back(item);
  };
  TTarnimColorGradientItem* item = c.Add();
  EXPECT_TRUE(c.Modified);
  EXPECT_EQ(item->Gradient().Name(), "Untitled");
  // Modified is a plain field that stays set until someone clears it. Resetting it before each
  // step makes the next EXPECT_TRUE prove that step alone.
  c.Modified = false;
  // The change starts at a single key and has to travel through the colour definition, the
  // gradient and the item to reach the collection.
  item->Gradient().Color().Keys().Items(0)->SetColor(RGB(1, 1, 1));
  EXPECT_TRUE(c.Modified);
  EXPECT_EQ(updates.back(), item);
  c.Modified = false;
  c.Delete(0);
  EXPECT_TRUE(c.Modified);
  c.Modified = false;
  // Collection names are cut to 31 bytes, the same limit gradient names have.
  c.SetName(std::string(40, 'c'));
  EXPECT_EQ(c.Name().size(), 31u);
  EXPECT_TRUE(c.Modified);
  // A batch reports once.
  updates.clear();
  // Three changes happen in the batch: two additions and a rename. The list was cleared just
  // before, so the single entry left afterwards is the one sent by EndUpdate.
  c.BeginUpdate();
  c.Add();
  c.Add()->Gradient().SetName("x");
  c.EndUpdate();
  EXPECT_EQ(updates.size(), 1u);
  TTarnimColorGradientCollection copy;
  copy.Assign(c);
  EXPECT_EQ(Names(copy), Names(c));
  // Assign changes the contents of the target, so copy ends up modified even though it now equals
  // its source.
  EXPECT_TRUE(copy.Modified);
}

TEST(GradientLibrary, FilesAsGroups) {
  const std::string dir = TempDir();
  TTarnimColorGradientCollection a;
  a.SetName("Named in file");
  a.Add()->Gradient().SetName("one");
  a.SaveToFile(dir + "/a.vqd");
  TTarnimColorGradientCollection b;
  b.Add();
  b.SaveToFile(dir + "/b.vqd");  // takes the file's name
  EXPECT_EQ(b.Name(), "b");
  // This file holds a bare gradient and not a collection. The library has to turn it into a group
  // with one item.
  TTarnimColorGradient single({RGB(1, 2, 3)});
  single.SaveToFile(dir + "/single.vqd");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // library reads it.
  std::ofstream(dir + "/bad.vqd") << "not a gradient";

  TTarnimColorGradientLibrary lib;
  AddBuiltInGradientGroups(lib);
  int groupEvents = 0;
  lib.OnChange = [&](TTarnimColorGradientLibrary&, TTarnimColorGradientListItem* g,
                     TTarnimColorGradientItem*) {
    // A null group means the library's list itself changed. Only a file that loads adds a group,
    // so five paths with two failures give three such events.
    if (!g) ++groupEvents;
  };
  lib.LoadFromStrings(
      {dir + "/a.vqd", dir + "/missing.vqd", dir + "/bad.vqd", dir + "/single.vqd", dir + "/b.vqd"});
  // Five built-in groups plus three loaded files. The files keep their order from the list: a at
  // index 5, single at 6, b at 7.
  ASSERT_EQ(lib.Count(), 8);
  EXPECT_EQ(groupEvents, 3);
  EXPECT_EQ(lib.Items(5)->Name(), "Named in file");
  EXPECT_EQ(lib.Items(6)->Name(), "single");  // no name in the file: the file's base name
  EXPECT_EQ(lib.Items(6)->Items().Count(), 1);
  EXPECT_FALSE(lib.Items(6)->Items().Modified);
  std::vector<std::string> files;
  lib.GetFileNames(files);  // the missing and the bad file are dropped
  EXPECT_EQ(files, (std::vector<std::string>{dir + "/a.vqd", dir + "/single.vqd", dir + "/b.vqd"}));

  // LoadFromStrings passes over a bad file, while AddFile throws for it. The unchanged count shows
  // that no half-loaded group stays behind.
  EXPECT_THROW(lib.AddFile(dir + "/bad.vqd"), ETarnimGradientError);
  EXPECT_EQ(lib.Count(), 8);

  // Changes in a group pass to the library; SaveModified writes only the
  // modified groups that have a file.
  TTarnimColorGradientListItem* changedGroup = nullptr;
  TTarnimColorGradientItem* changedItem = nullptr;
  lib.OnChange = [&](TTarnimColorGradientLibrary&, TTarnimColorGradientListItem* g,
                     TTarnimColorGradientItem* i) { changedGroup = g, changedItem = i; };
  TTarnimColorGradientItem* one = lib.Items(5)->Items().Items(0);
  one->Gradient().SetName("renamed");
  EXPECT_EQ(changedGroup, lib.Items(5));
  EXPECT_EQ(changedItem, one);
  // Group 0 is now modified but has no file name, so SaveModified has to pass over it without
  // failing.
  lib.Items(0)->Items().Items(0)->Gradient().SetName("built-in change");
  // Group 7 has not been changed, so an equal write time after SaveModified shows that b.vqd was
  // not written again.
  const auto stamp = std::filesystem::last_write_time(dir + "/b.vqd");
  lib.SaveModified();
  EXPECT_FALSE(lib.Items(5)->Items().Modified);
  EXPECT_EQ(std::filesystem::last_write_time(dir + "/b.vqd"), stamp);
  // A fresh collection reads the file back, so the check covers what reached the disk and not what
  // the library holds in memory.
  TTarnimColorGradientCollection reread;
  reread.LoadFromFile(dir + "/a.vqd");
  EXPECT_EQ(Names(reread), std::vector<std::string>{"renamed"});

  // A group whose file cannot be written: the others are still written, then
  // the failure is reported.
  lib.Items(7)->FileName = dir + "/no/such/folder/b.vqd";
  // Without this change the group would be unmodified, SaveModified would skip it, and the
  // unwritable path would never be tried.
  lib.Items(7)->Items().Add();
  lib.Items(6)->Items().Add();
  EXPECT_THROW(lib.SaveModified(), ETarnimGradientError);
  reread.LoadFromFile(dir + "/single.vqd");
  // One gradient from the original file plus the one just added. LoadFromFile replaces the
  // "renamed" item left in reread; appending would give three.
  EXPECT_EQ(reread.Count(), 2);
  std::filesystem::remove_all(dir);
}
