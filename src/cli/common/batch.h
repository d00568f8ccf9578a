#pragma once
// Batch runs: one recipe over many pictures, files spread over the cores.
// Used by `tessly-cli batch` and the window's Batch dialog alike.
//
// Every output is written whole or not at all (the picture writers replace a
// file only once the new one is complete); a source is never written unless
// asked for, an existing output is replaced only when asked for, and a file
// that fails is reported while the others go on.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "cli/common/recipe.h"

extern const char* const kDefaultBatchPattern;  // "{name}_tile.{ext}"

struct TBatchSettings {
  std::string OutDir;
  // The output's name: {name} is the source's name without its extension,
  // {ext} the format's extension.
  std::string Pattern = kDefaultBatchPattern;
  std::string Format = "png";  // an extension the picture writers know
  int Quality = 75;            // JPEG
  bool ReplaceOutputs = false;  // an existing output may be replaced
  bool ReplaceSources = false;  // an output may be one of the sources
};

// Checks the pattern and the format for `files` sources; false with the
// problem (a usage error).
bool CheckBatchSettings(const TBatchSettings& settings, size_t files, std::string& problem);

// The output file of one source (folder, pattern, format applied).
std::string BatchOutputName(const TBatchSettings& settings, const std::string& source);

struct TBatchItem {
  enum TState { Waiting, Done, Failed, Cancelled };
  std::string Source, Output;
  TState State = Waiting;
  bool OutputExists = false;  // when planned
  std::string Error;          // why it failed, one line or more
  std::string Notes;          // lines the steps printed
  double Seconds = 0;         // from loading to the saved output
};

// One item per source with its output. Items that must not run fail at once
// with the reason: the output is one of the sources (unless ReplaceSources),
// two sources give the same output, the output exists (unless
// ReplaceOutputs; OutputExists tells the window what to ask).
std::vector<TBatchItem> PlanBatch(const std::vector<std::string>& sources, const TBatchSettings& settings);

// "K/N" with 1 <= K <= N; false when the text is not of that form.
bool ParseShard(const std::string& text, int& k, int& n);
// Shard k of n (1-based): the files in sorted order, every n-th from the
// k-th. The shards of 1..n cover every file exactly once, whatever order the
// list came in.
std::vector<std::string> ShardFiles(std::vector<std::string> files, int k, int n);

// The pictures in a folder (readable extensions, sorted, not recursive);
// a name that is no folder stands for itself.
std::vector<std::string> ExpandBatchSources(const std::vector<std::string>& names);

// Runs the recipe over the waiting items with `jobs` files at a time (0:
// one per worker thread), each step's own threads reduced so that the jobs
// together use no more threads than before. finished(index) is called after
// each item ends, one call at a time. Once *cancel is set no file is begun
// and files under way stop between steps or before they are saved; those
// end Cancelled and leave no file.
void RunBatch(const TRecipe& recipe, const TBatchSettings& settings, std::vector<TBatchItem>& items, int jobs,
              const std::atomic<bool>* cancel = nullptr, const std::function<void(size_t)>& finished = {});

// The run as JSON: totals and one entry per file.
std::string BatchReportJson(const std::vector<TBatchItem>& items, double seconds);
