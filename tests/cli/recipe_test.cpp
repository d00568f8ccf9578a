// Recipes and batch runs: reading recipes through the command table, run
// against the chained commands, batches with damaged files, shards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>

#include "cli/common/batch.h"
#include "cli/common/recipe.h"
#include "cli_fixture.h"

namespace fs = std::filesystem;

namespace {

// One refused recipe: name becomes the suffix of the generated test, so it may hold only letters,
// digits and underscores and must differ in each row.
struct TBadRecipe {
  const char* name;
  const char* json;
  const char* message;  // part of the message
};

class RecipeReading : public ::testing::TestWithParam<TBadRecipe> {};

// ParseRecipe has to return false and leave its reason in error. Only a part of the message is
// compared, so the rest of the wording may change without breaking a row.
TEST_P(RecipeReading, NamesTheProblemAndTheStep) {
  TRecipe recipe;
  std::string error;
  EXPECT_FALSE(ParseRecipe(GetParam().json, recipe, error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// Steps are counted from 1 in the messages. UnknownTool and OutOfRange put a good step in front of
// the bad one, so a reader that blamed the first step whatever happened would fail there. The tool
// name follows in brackets once the tool itself is known and accepted as a step, or when it is
// known but refused, as with stats.
const TBadRecipe kBadRecipes[] = {
    {"BadJson", "{\"steps\": [{\"tool\": \"blur\",}]}", "not a recipe: parse error at line 1"},
    {"NoSteps", "{\"tools\": []}", "expected {\"steps\": [...]}"},
    {"StepNotObject", "{\"steps\": [\"blur\"]}", "step 1: expected"},
    {"UnknownTool", "{\"steps\": [{\"tool\": \"blur\"}, {\"tool\": \"blurr\"}]}", "step 2: unknown tool \"blurr\""},
    {"NotAPictureTool", "{\"steps\": [{\"tool\": \"stats\"}]}", "step 1 (stats): this command does not turn"},
    {"OutOfRange",
     "{\"steps\": [{\"tool\": \"seam-cut\"}, {\"tool\": \"resize\", \"options\": {\"width\": 99999999}}]}",
     "step 2 (resize): --width must lie in 0.."},
    {"UnknownOption", "{\"steps\": [{\"tool\": \"blur\", \"options\": {\"radiu\": 3}}]}",
     "step 1 (blur): unknown option --radiu"},
    {"NotANumber", "{\"steps\": [{\"tool\": \"blur\", \"options\": {\"radius\": \"wide\"}}]}",
     "step 1 (blur): --radius: \"wide\" is not an integer"},
    {"FractionForInteger", "{\"steps\": [{\"tool\": \"blur\", \"options\": {\"radius\": 2.5}}]}",
     "step 1 (blur): --radius: \"2.5\" is not an integer"},
    {"ArrayValue", "{\"steps\": [{\"tool\": \"blur\", \"options\": {\"radius\": [1]}}]}",
     "step 1 (blur): option \"radius\" must be a number"},
    {"MisspeltKey", "{\"steps\": [{\"tool\": \"blur\", \"option\": {}}]}", "step 1: unknown key \"option\""},
    {"DashedName", "{\"steps\": [{\"tool\": \"blur\", \"options\": {\"--radius\": 3}}]}",
     "step 1 (blur): \"--radius\" is not an option name"},
};
// Without this generator the tests would be numbered, and a failure would not tell which row it
// came from.
INSTANTIATE_TEST_SUITE_P(Recipes, RecipeReading, ::testing::ValuesIn(kBadRecipes),
                         [](const auto& info) { return std::string(info.param.name); });

// Numbers may come as JSON numbers or as strings: angle is the string "27", and feather is 2.0,
// which counts as the integer 2 because it has no fraction. The 2.5 in the table above is refused
// for the same kind of option.
TEST(Recipe, ValuesAreReadAsTheCommandLineReadsThemAndSurviveSaving) {
  const std::string json =
      "{\"steps\": [{\"tool\": \"seam-cut\", \"options\": {\"band\": 10, \"feather\": 2.0}},"
      " {\"tool\": \"rotate\", \"options\": {\"enlarge\": true, \"angle\": \"27\"}},"
      " {\"tool\": \"recolor\", \"options\": {\"mode\": \"curves\", \"curve-red\": \"0:0,128:150,255:255\"}}]}";
  TRecipe recipe;
  std::string error;
  ASSERT_TRUE(ParseRecipe(json, recipe, error)) << error;
  ASSERT_EQ(recipe.Steps.size(), 3u);
  EXPECT_EQ(recipe.Steps[0].Args.Int("band"), 10);
  EXPECT_EQ(recipe.Steps[0].Args.Int("feather"), 2);
  EXPECT_TRUE(recipe.Steps[1].Args.Flag("enlarge"));
  EXPECT_EQ(recipe.Steps[2].Args.Text("curve-red"), "0:0,128:150,255:255");
  // Saved and read again: the same steps, options in their order.
  TRecipe again;
  // The round trip compares both forms of a step: Options, what the recipe gave and in which
  // order, and Args, the values read from it through the command table.
  ASSERT_TRUE(ParseRecipe(RecipeJson(recipe), again, error)) << error << "\n" << RecipeJson(recipe);
  ASSERT_EQ(again.Steps.size(), recipe.Steps.size());
  for (size_t i = 0; i < recipe.Steps.size(); ++i) {
    EXPECT_EQ(again.Steps[i].Tool, recipe.Steps[i].Tool);
    EXPECT_EQ(again.Steps[i].Options, recipe.Steps[i].Options);
    EXPECT_EQ(again.Steps[i].Args.Values, recipe.Steps[i].Args.Values);
  }
  // Comparing the steps would not show band being saved as the string "10", since strings are read
  // as numbers too. The saved JSON is looked at directly for that.
  EXPECT_TRUE(nlohmann::json::parse(RecipeJson(recipe))["steps"][0]["options"]["band"].is_number());
}

// ApplyRecipe returns the number of the step that failed, counted from 1, and puts the same number
// into the message.
TEST(Recipe, ApplyNamesTheFailingStepAndStopsWhenCancelled) {
  TRecipe recipe;
  std::string error;
  // Reading accepts "wrap" although it is no valid type. The list of allowed words is checked only
  // when the step is run, so this recipe gets as far as step 2.
  ASSERT_TRUE(ParseRecipe("{\"steps\": [{\"tool\": \"invert\"}, {\"tool\": \"resize\", \"options\": "
                          "{\"type\": \"wrap\"}}]}",
                          recipe, error));
  TDIB picture(8, 8, 24);
  picture.Fill(RGB(10, 20, 30));
  EXPECT_EQ(ApplyRecipe(recipe, picture, error), 2);
  EXPECT_EQ(error, "step 2 (resize): --type must be one of normal, wrap-around, blocks, got \"wrap\"");

  // The same recipe object is filled again. The crop fails as step 1, which shows that reading
  // replaces the old steps; had they been kept, it would be step 3. A right edge of 20 can be
  // refused only now, when the 8 pixel wide picture is known.
  ASSERT_TRUE(ParseRecipe("{\"steps\": [{\"tool\": \"crop\", \"options\": {\"right\": 20}}]}", recipe, error));
  EXPECT_EQ(ApplyRecipe(recipe, picture, error), 1);
  // Finding the text at position 0 makes this a test of how the message begins; what follows is
  // left open.
  EXPECT_EQ(error.rfind("step 1 (crop): The crop rectangle", 0), 0u) << error;

  // The flag is set before the call, and the recipe is still the failing crop. Getting the cancel
  // message instead of the crop's own error shows that cancelling takes precedence over the step's
  // failure.
  const std::atomic<bool> cancel{true};
  EXPECT_EQ(ApplyRecipe(recipe, picture, error, nullptr, &cancel), 1);
  EXPECT_EQ(error, kRecipeCancelled);
}

TEST(Batch, ShardsCoverEveryFileExactlyOnce) {
  std::vector<std::string> files;
  // The names must be distinct, as the test counts by name. 101 is prime and does not divide 7919,
  // so i = 0, 1, 2, 3 give p0, p41, p82, p22 and none of the 23 values repeats, while the list is
  // not in sorted order.
  for (int i = 0; i < 23; ++i) files.push_back("p" + std::to_string(i * 7919 % 101) + ".png");
  for (int n = 1; n <= 6; ++n) {
    std::map<std::string, int> seen;
    std::vector<std::string> shuffled = files;
    // The seed depends on k and n alone, so each shard sees its own order but a failure can be
    // repeated exactly.
    for (int k = 1; k <= n; ++k) {
      // Each machine may list the files in another order.
      std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(unsigned(k * 31 + n)));
      const std::vector<std::string> shard = ShardFiles(shuffled, k, n);
      // Shards have to be about equal in size: 23 files in 4 shards allow at most 5 + 1 = 6 in one
      // of them.
      EXPECT_LE(shard.size(), files.size() / size_t(n) + 1);
      for (const std::string& f : shard) ++seen[f];
    }
    // An equal number of names means that no file was left out; the counts of 1 below mean that
    // none was given to two shards.
    EXPECT_EQ(seen.size(), files.size()) << n;
    for (const auto& [f, count] : seen) EXPECT_EQ(count, 1) << f << " in " << n << " shards";
  }
  // Both numbers are set by ParseShard. For "2/4" the single check 2 * 10 + 4 = 24 covers k and n
  // together.
  int k, n;
  EXPECT_TRUE(ParseShard("2/4", k, n));
  EXPECT_EQ(k * 10 + n, 24);
  // K runs from 1 to N, N must be at least 1, and nothing may follow the second number.
  for (const char* bad : {"0/4", "5/4", "1/0", "1", "a/b", "-1/2", "1/2/3", ""}) EXPECT_FALSE(ParseShard(bad, k, n)) << bad;
}

// First the settings are checked on their own, then PlanBatch is asked about real files. The plan
// marks single items as Failed with a reason and leaves the others Waiting, so one clash does not
// stop the batch.
TEST(Batch, SettingsAndPlanRefuseWhatWouldLoseData) {
  TBatchSettings s;
  std::string problem;
  EXPECT_TRUE(CheckBatchSettings(s, 3, problem)) << problem;
  // Without {name} several sources would share one output name, and a pattern with a folder in it
  // would lead out of the output folder.
  const std::pair<std::string, std::string> bad[] = {
      {"tile.{ext}", "must contain {name}"}, {"{name}.jpg", "must end in .png"}, {"{nam}.png", "must be a file name"},
      {"../{name}.{ext}", "must be a file name"}, {"", "must be a file name"}};
  for (const auto& [pattern, message] : bad) {
    s.Pattern = pattern;
    EXPECT_FALSE(CheckBatchSettings(s, 3, problem)) << pattern;
    EXPECT_NE(problem.find(message), std::string::npos) << problem;
  }
  // The loop ended with an empty pattern. The default is put back so that the unknown format is
  // the one thing left to refuse.
  s.Pattern = kDefaultBatchPattern;
  s.Format = "xyz";
  EXPECT_FALSE(CheckBatchSettings(s, 1, problem));

  // The process number in the folder name keeps test runs going on at the same time apart.
  const fs::path dir = fs::temp_directory_path() / ("tessly-plan-" + std::to_string(::getpid()));
  fs::create_directories(dir / "out");
  TDIB p(4, 4, 24);
  // These files set up two clashes: a.png and a.bmp both lead to a_tile.png, and b_tile.png is
  // already in the output folder.
  for (const char* name : {"a.png", "a.bmp", "b.png", "out/b_tile.png"}) ASSERT_TRUE(SavePicture((dir / name).string(), p));
  // Starting from fresh settings also drops the format "xyz" set above.
  s = TBatchSettings();
  s.OutDir = (dir / "out").string();
  std::vector<std::string> sources = {(dir / "a.png").string(), (dir / "a.bmp").string(), (dir / "b.png").string()};
  // Items come back in the order of the sources. The first source to claim an output keeps it, and
  // the later one fails.
  std::vector<TBatchItem> items = PlanBatch(sources, s);
  EXPECT_EQ(items[0].State, TBatchItem::Waiting);
  EXPECT_EQ(items[0].Output, (dir / "out" / "a_tile.png").string());
  EXPECT_EQ(items[1].State, TBatchItem::Failed);  // same output as a.png
  EXPECT_NE(items[1].Error.find("also the output of"), std::string::npos);
  EXPECT_EQ(items[2].State, TBatchItem::Failed);  // exists
  EXPECT_TRUE(items[2].OutputExists);
  s.ReplaceOutputs = true;
  EXPECT_EQ(PlanBatch(sources, s)[2].State, TBatchItem::Waiting);
  // Writing into the sources' folder with their own names needs its own yes.
  s.OutDir = dir.string();
  // ReplaceOutputs is still on from above. With this pattern a.png would be written over itself,
  // and the refusal shows that leave to replace outputs does not extend to sources.
  s.Pattern = "{name}.{ext}";
  items = PlanBatch({(dir / "a.png").string()}, s);
  EXPECT_EQ(items[0].State, TBatchItem::Failed);
  EXPECT_NE(items[0].Error.find("one of the source pictures"), std::string::npos);
  s.ReplaceSources = true;
  EXPECT_EQ(PlanBatch({(dir / "a.png").string()}, s)[0].State, TBatchItem::Waiting);
  fs::remove_all(dir);
}

// Runs recipes through the command line. Chained gives the reference result: the steps of kRecipe
// as separate commands, with PNG files passed between them.
class RecipeCliTest : public TCliFixture {
 protected:
  // Quotes a path for the command line; the path itself must not contain a single quote.
  static std::string Q(const std::string& s) { return "'" + s + "'"; }
  // The stream is a temporary, closed at the end of the statement, so the whole text is in the
  // file before a command reads it.
  void WriteText(const std::string& name, const std::string& text) {
    std::ofstream(Path(name)) << text;
  }
  // Must stay in step with the options in Chained; a value changed in one place only makes the
  // comparisons fail.
  const char* kRecipe =
      "{\"steps\": [{\"tool\": \"seam-cut\", \"options\": {\"band\": 10}},"
      " {\"tool\": \"resize\", \"options\": {\"width\": 40, \"type\": \"wrap-around\"}},"
      " {\"tool\": \"recolor\", \"options\": {\"mode\": \"curves\", \"curve-red\": \"0:0,128:150,255:255\"}}]}";
  // The three steps one by one through the command line.
  std::string Chained(const std::string& input, const std::string& output) {
    // Each command reads what the one before it wrote, and every call overwrites s1.png and
    // s2.png. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(Run("seam-cut --band 10 " + Q(input) + " " + Q(Path("s1.png"))), 0);
    EXPECT_EQ(Run("resize --width 40 --type wrap-around " + Q(Path("s1.png")) + " " + Q(Path("s2.png"))), 0);
    EXPECT_EQ(Run("recolor --mode curves --curve-red 0:0,128:150,255:255 " + Q(Path("s2.png")) + " " + Q(output)), 0);
    return Read(output);
  }
};

TEST_F(RecipeCliTest, RunEqualsTheChainedCommands) {
  MakeInput(50, 36, "in.png");
  WriteText("r.json", kRecipe);
  ASSERT_EQ(Run("run " + Q(Path("r.json")) + " " + Q(Path("in.png")) + " " + Q(Path("run.png"))), 0);
  const std::string chained = Chained(Path("in.png"), Path("chained.png"));
  // Guards the comparison below, which two empty results would also pass.
  EXPECT_FALSE(chained.empty());
  EXPECT_EQ(Read(Path("run.png")), chained);
  EXPECT_EQ(Load("run.png").Width(), 40);

  // A recipe that cannot be read is a usage error naming the step; the
  // output is not made.
  WriteText("bad.json", "{\"steps\": [{\"tool\": \"resize\", \"options\": {\"width\": -3}}]}");
  std::string err;
  EXPECT_EQ(Run("run " + Q(Path("bad.json")) + " " + Q(Path("in.png")) + " " + Q(Path("x.png")), nullptr, &err), 2);
  EXPECT_NE(err.find("step 1 (resize): --width must lie in"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(Path("x.png")));
}

TEST_F(RecipeCliTest, BatchGoesOnPastADamagedFileAndReportsIt) {
  fs::create_directories(Path("in"));
  for (int i = 0; i < 4; ++i) {
    MakeInput(30 + i, 24, "in/p" + std::to_string(i) + ".png");
  }
  // A PNG cut short after its header: damaged, not merely missing.
  const std::string whole = Read(Path("in/p1.png"));
  // A PNG begins with an 8 byte signature and a 25 byte header chunk, 33 bytes in all. Cutting at
  // 60 leaves these whole and breaks off in what follows. The contents were read beforehand, since
  // opening the file for writing empties it.
  std::ofstream(Path("in/p1.png"), std::ios::binary) << whole.substr(0, 60);
  WriteText("r.json", kRecipe);
  std::string out, err;
  const int code = Run("batch --recipe " + Q(Path("r.json")) + " --out-dir " + Q(Path("out")) + " --jobs 2 --report " +
                           Q(Path("report.json")) + " " + Q(Path("in")),
                       &out, &err);
  // One failed picture makes the exit code 1 although the others are written.
  EXPECT_EQ(code, 1) << out << err;
  EXPECT_NE(err.find("p1.png"), std::string::npos) << err;
  for (int i : {0, 2, 3}) {
    const std::string name = "p" + std::to_string(i);
    // The good files must come out as if the commands had been run by hand, even with two jobs at
    // work and a failure among them.
    EXPECT_EQ(Read(Path("out/" + name + "_tile.png")), Chained(Path("in/" + name + ".png"), Path("c.png"))) << name;
  }
  EXPECT_FALSE(fs::exists(Path("out/p1_tile.png")));
  // Exactly three entries also means that no half-written or temporary file stayed in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), 3);
  const nlohmann::json report = nlohmann::json::parse(Read(Path("report.json")));
  EXPECT_EQ(report["files"], 4);
  EXPECT_EQ(report["done"], 3);
  EXPECT_EQ(report["failed"], 1);
  for (const auto& item : report["items"])
    EXPECT_EQ(item["status"], item["source"].get<std::string>().find("p1.png") != std::string::npos ? "failed" : "done");

  // Run again: the outputs exist and are not replaced without --overwrite.
  EXPECT_EQ(Run("batch --recipe " + Q(Path("r.json")) + " --out-dir " + Q(Path("out")) + " " + Q(Path("in/p0.png")),
                &out, &err),
            1);
  EXPECT_NE(err.find("exists already"), std::string::npos) << err;
  EXPECT_EQ(Run("batch --overwrite --recipe " + Q(Path("r.json")) + " --out-dir " + Q(Path("out")) + " " +
                Q(Path("in/p0.png"))),
            0);
}

TEST_F(RecipeCliTest, BatchShardsAndUsageErrors) {
  fs::create_directories(Path("in"));
  std::string files;
  for (int i = 0; i < 5; ++i) {
    MakeInput(20, 20, "in/q" + std::to_string(i) + ".bmp");
    files += " " + Q(Path("in/q" + std::to_string(i) + ".bmp"));
  }
  // The inputs are BMP files and the output format is BMP as well. Each shard gets the full list
  // of files and picks its own part.
  WriteText("r.json", "{\"steps\": [{\"tool\": \"invert\"}]}");
  const std::string common = "batch --recipe " + Q(Path("r.json")) + " --out-dir " + Q(Path("out")) + " --format bmp ";
  EXPECT_EQ(Run(common + "--shard 1/2" + files), 0);
  const auto first = std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator());
  // Five files in two shards are split 3 and 2, so the folder holds 3 outputs now and 5 after the
  // second run.
  EXPECT_EQ(first, 3);
  EXPECT_EQ(Run(common + "--shard 2/2" + files), 0);  // no output of shard 1 exists twice
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), 5);

  std::string err;
  const std::pair<std::string, std::string> usage[] = {
      {"--shard 3/2", "--shard: expected K/N"},
      {"--pattern out.bmp", "must contain {name}"},
      {"--format webq", "--format: pictures are not written as \"webq\""},
  };
  // Each option is added after the common ones, so --format is given twice in the last row and the
  // message names the later value, webq. All of these are usage errors with exit code 2.
  for (const auto& [option, message] : usage) {
    EXPECT_EQ(Run(common + option + files, nullptr, &err), 2) << option;
    EXPECT_NE(err.find(message), std::string::npos) << err;
  }
  WriteText("bad.json", "{\"steps\": [{\"tool\": \"invert\"}, {\"tool\": \"fade\", \"options\": {\"static-x\": 101}}]}");
  EXPECT_EQ(Run("batch --recipe " + Q(Path("bad.json")) + " --out-dir " + Q(Path("o2")) + files, nullptr, &err), 2);
  EXPECT_NE(err.find("step 2 (fade): --static-x must lie in 0..100, got 101"), std::string::npos) << err;
  // The recipe is refused before the output folder is created.
  EXPECT_FALSE(fs::exists(Path("o2")));
}

}  // namespace
