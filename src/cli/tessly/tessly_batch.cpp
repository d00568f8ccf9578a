// tessly-cli commands of recipes: run (one picture), batch (many, on every
// core, one shard of a cluster's list).
#include <csignal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/common/batch.h"
#include "cli/common/command.h"
#include "cli/common/recipe.h"
#include "common/file_access.h"
#include "common/parallel.h"
#include "image/dib.h"

namespace {

constexpr int kDefaultQuality = 75;

// Returns the exit code of a usage error, so callers can print and leave in one statement;
// pictures that fail give 1 instead.
int UsageProblem(const std::string& text) {
  std::fprintf(stderr, "tessly-cli: %s\n", text.c_str());
  return 2;
}

void PrintLines(FILE* to, const std::string& text) {
  if (!text.empty()) std::fprintf(to, "%s\n", text.c_str());
}

// The reason, led by the source's name unless it names it already.
void PrintFailure(const TBatchItem& item) {
  // With the source a.png, "a.png could not be opened" is printed as it is, while "step 1 (blur):
  // failed" becomes "a.png: step 1 (blur): failed".
  if (item.Error.compare(0, item.Source.size(), item.Source) == 0)
    std::fprintf(stderr, "%s\n", item.Error.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", item.Source.c_str(), item.Error.c_str());
}

// Shared by run and batch, so both take the same range and default.
TCliOption QualityOption() {
  return IntOption("quality", "JPEG quality in percent (for .jpg and .jpeg outputs)", 1, 100, kDefaultQuality);
}

int RunRecipe(const TCliArgs& args) {
  TRecipe recipe;
  std::string error;
  // The recipe is checked before the picture is read, so a mistake in it shows at once and gives
  // 2; a picture that does not load gives 1.
  if (!LoadRecipe(args.Positional[0], recipe, error)) return UsageProblem(error);
  TDIB picture;
  if (!CliLoadPicture(args.Positional[1], picture)) return 1;
  std::string output;
  const int code = ApplyRecipe(recipe, picture, error, &output);
  // Printed before the code is looked at, so the lines of the steps that ran appear even if a
  // later one failed. In that case no output is saved.
  PrintLines(stdout, output);
  if (code != 0) {
    PrintLines(stderr, error);
    return code;
  }
  return CliSavePicture(args.Positional[2], picture, args.Int("quality"));
}

// Ctrl+C stops a batch as Cancel does in the window: no new file is begun,
// files under way end without an output, the report is written. A second
// Ctrl+C ends the program at once.
std::atomic<bool> g_interrupted{false};
// A signal handler may do very little: storing to a lock-free atomic and calling std::signal for
// the signal being handled are allowed, printing is not.
extern "C" void OnInterrupt(int) {
  g_interrupted = true;
  std::signal(SIGINT, SIG_DFL);
}

// Option mistakes are found first and return 2, before a folder is made or the batch is planned.
// After that the files are planned, run, counted and reported, and the exit code is 0 or 1.
int RunBatchCommand(const TCliArgs& args) {
  TRecipe recipe;
  std::string error;
  if (args.Text("recipe").empty()) return UsageProblem("--recipe is required: the recipe file to apply");
  if (args.Text("out-dir").empty()) return UsageProblem("--out-dir is required: the folder for the outputs");
  if (!LoadRecipe(args.Text("recipe"), recipe, error)) return UsageProblem(error);
  std::vector<std::string> files = ExpandBatchSources(args.Positional);
  if (!args.Text("shard").empty()) {
    int k, n;
    if (!ParseShard(args.Text("shard"), k, n))
      return UsageProblem("--shard: expected K/N with 1 <= K <= N, got \"" + args.Text("shard") + "\"");
    // Done before the checks and the planning, so the counts and the report cover this share
    // alone. Each job of an array expands the list for itself; the shares fit together only if the
    // jobs see the same files.
    files = ShardFiles(files, k, n);
  }
  TBatchSettings s;
  s.OutDir = args.Text("out-dir");
  s.Pattern = args.Text("pattern");
  s.Format = args.Text("format");
  s.Quality = args.Int("quality");
  s.ReplaceOutputs = args.Flag("overwrite");
  s.ReplaceSources = args.Flag("overwrite-sources");
  if (!CheckBatchSettings(s, files.size(), error)) return UsageProblem(error);
  std::error_code ec;
  std::filesystem::create_directories(s.OutDir, ec);
  // The folder itself is tested, not the result of create_directories, which is false for a folder
  // that was there already. ec serves the message.
  if (!std::filesystem::is_directory(s.OutDir)) {
    std::fprintf(stderr, "%s could not be made a folder.\n%s\n", s.OutDir.c_str(), ec.message().c_str());
    return 1;
  }

  const auto start = std::chrono::steady_clock::now();
  std::vector<TBatchItem> items = PlanBatch(files, s);
  size_t finished = 0;
  // Files that planning has failed count as finished from the start: with 2 of 10 failed here, the
  // first one done prints [3/10].
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].State == TBatchItem::Failed) {
      ++finished;
      PrintFailure(items[i]);
    }
  // Cleared before the handler is set, so a Ctrl+C that comes right after is not wiped out.
  g_interrupted = false;
  std::signal(SIGINT, OnInterrupt);
  // The callback changes finished, a plain size_t, and prints, so it relies on RunBatch calling it
  // for one item at a time.
  RunBatch(recipe, s, items, args.Int("jobs"), &g_interrupted, [&](size_t i) {
    const TBatchItem& item = items[i];
    ++finished;
    if (item.State == TBatchItem::Done)
      std::printf("[%zu/%zu] %s -> %s (%.2f s)\n", finished, items.size(), item.Source.c_str(),
                  item.Output.c_str(), item.Seconds);
    else if (item.State == TBatchItem::Failed)
      PrintFailure(item);
    if (!item.Notes.empty()) std::printf("%s: %s\n", item.Source.c_str(), item.Notes.c_str());
    // Output to a pipe or a file is buffered; the flush lets a log show the progress as it
    // happens.
    std::fflush(stdout);
  });
  // From here Ctrl+C ends the program again, also while the report is written.
  std::signal(SIGINT, SIG_DFL);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  size_t done = 0, failed = 0;
  for (const TBatchItem& i : items) done += i.State == TBatchItem::Done, failed += i.State == TBatchItem::Failed;
  // What is neither done nor failed was cancelled: 10 items with 7 done and 1 failed leave 2.
  const size_t cancelled = items.size() - done - failed;
  std::printf("%zu files: %zu done, %zu failed%s (%.1f s)\n", items.size(), done, failed,
              cancelled ? (", " + std::to_string(cancelled) + " cancelled").c_str() : "", seconds);
  // Cancelled files make the code 1 just as failed ones do.
  int code = done == items.size() ? 0 : 1;
  if (!args.Text("report").empty() &&
      !WriteFileAtomically(args.Text("report"), BatchReportJson(items, seconds), error)) {
    std::fprintf(stderr, "%s could not be written.\n%s\n", args.Text("report").c_str(), error.c_str());
    code = 1;
  }
  return code;
}

const TCliRegistration runReg({"run",
                               "Applies a recipe's steps to a picture in memory (no files in between)",
                               {QualityOption()},
                               3,
                               RunRecipe,
                               "RECIPE INPUT OUTPUT"});

// The empty defaults of recipe and out-dir are what RunBatchCommand tests to find them missing.
const TCliRegistration batchReg(
    {"batch",
     "Applies a recipe to many pictures (files or folders), several at a time; a file that fails is "
     "reported and the others go on",
     {TextOption("recipe", "the recipe file (required)", ""),
      TextOption("out-dir", "folder of the outputs, made when missing (required)", ""),
      TextOption("pattern", "output name: {name} is the source's name without extension, {ext} the format's",
                 kDefaultBatchPattern),
      TextOption("format", "output format by its extension: png, jpg, bmp, ...", "png"), QualityOption(),
      IntOption("jobs", "files at a time; 0 = one per core (each step's threads are shared out)", 0, 1024, 0),
      TextOption("shard", "K/N: only the K-th of N shares of the sorted file list (for job arrays)", ""),
      TextOption("report", "write a JSON summary of every file here", ""),
      FlagOption("overwrite", "replace outputs that exist already"),
      FlagOption("overwrite-sources", "allow an output to replace its source picture")},
     -1,
     RunBatchCommand,
     "FILES..."});

}  // namespace
