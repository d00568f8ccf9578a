/*
 * Runs one recipe over many pictures and reports how each fared. Sources are expanded from folders
 * and may be split into shards; planning then gives each one an output name and marks conflicts as
 * failed before anything is written. The run loads, processes and saves the items still waiting on
 * several threads, and the report turns the finished list into JSON. The item list carries the
 * state from step to step, and the settings should pass their check before planning, since output
 * names are built without testing the pattern again.
 */
#include "cli/common/batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "common/parallel.h"
#include "image/dib.h"
#include "image/filenames.h"
#include "image/files.h"

const char* const kDefaultBatchPattern = "{name}_tile.{ext}";

namespace {

namespace fs = std::filesystem;

// The cast matters because tolower is undefined for negative values, which bytes above 127 are
// where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The pattern with {name} and {ext} filled in; false when it holds another
// brace.
bool Expand(const std::string& pattern, const std::string& name, const std::string& ext, std::string& out) {
  // "{name}_tile.{ext}" with "wall" and "png" gives "wall_tile.png". Inserted text is not scanned
  // again, so a picture's own name may hold braces. On failure the output keeps the part built so
  // far.
  out.clear();
  for (size_t i = 0; i < pattern.size();) {
    if (pattern.compare(i, 6, "{name}") == 0) {
      out += name, i += 6;
    } else if (pattern.compare(i, 5, "{ext}") == 0) {
      out += ext, i += 5;
    } else if (pattern[i] == '{' || pattern[i] == '}') {
      return false;
    } else {
      out += pattern[i++];
    }
  }
  return true;
}

// The extensions of the formats the programs read, from the Open filter.
std::set<std::string> ReadableExtensions() {
  std::set<std::string> exts;
  std::istringstream fields(kOpenFilter);
  std::string field;
  for (int i = 0; std::getline(fields, field, '|'); ++i) {
    // Fields alternate between a label and its patterns, so "Pictures|*.bmp;*.PNG" skips the label
    // and yields bmp and png.
    if (i % 2 == 0) continue;
    std::istringstream patterns(field);
    std::string p;
    while (std::getline(patterns, p, ';'))
      if (p.size() > 2 && p.compare(0, 2, "*.") == 0) exts.insert(Lower(p.substr(2)));
  }
  return exts;
}

// Device and inode together identify a file, whatever path or link leads to it.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

const char* StateName(TBatchItem::TState s) {
  switch (s) {
    case TBatchItem::Done:
      return "done";
    case TBatchItem::Failed:
      return "failed";
    case TBatchItem::Cancelled:
      return "cancelled";
    default:
      return "waiting";
  }
}

// Cancelling is looked at before loading, inside the recipe and once more before saving.
// Exceptions end here as a failed item, because one leaving a worker thread would terminate the
// program.
void RunItem(const TRecipe& recipe, const TBatchSettings& settings, TBatchItem& item,
             const std::atomic<bool>* cancel) {
  const auto start = std::chrono::steady_clock::now();
  auto cancelled = [&] { return cancel && cancel->load(); };
  try {
    TDIB picture;
    std::string why;
    if (cancelled()) {
      item.State = TBatchItem::Cancelled;
    } else if (!LoadPicture(item.Source, picture, nullptr, &why)) {
      item.State = TBatchItem::Failed;
      item.Error = OpenFailedMessage(item.Source, why);
    } else if (ApplyRecipe(recipe, picture, item.Error, &item.Notes, cancel) != 0) {
      // The recipe reports a cancel as an error too; only its text tells the two apart.
      item.State = item.Error == kRecipeCancelled ? TBatchItem::Cancelled : TBatchItem::Failed;
    } else if (cancelled()) {
      // Not begun writing: a cancelled run leaves only finished outputs.
      item.State = TBatchItem::Cancelled;
    } else if (!SavePicture(item.Output, picture, settings.Quality, nullptr, &why)) {
      item.State = TBatchItem::Failed;
      item.Error = item.Output + ": " + kSaveFailedMessage + "\n" + why;
    } else {
      item.State = TBatchItem::Done;
    }
  } catch (const std::exception& e) {
    item.State = TBatchItem::Failed;
    item.Error = e.what();
  }
  if (item.State == TBatchItem::Cancelled) item.Error = kRecipeCancelled;
  item.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

bool CheckBatchSettings(const TBatchSettings& s, size_t files, std::string& problem) {
  const std::string format = Lower(s.Format);
  const bool plain = !format.empty() && std::all_of(format.begin(), format.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c));
  });
  // A format counts as writable when SaveFileName leaves a name with that extension unchanged.
  if (!plain || SaveFileName("x." + format) != "x." + format) {
    problem = "--format: pictures are not written as \"" + s.Format + "\" (bmp, jpg, png, ...)";
    return false;
  }
  std::string name;
  // The pattern is tried out with the sample name "a". A slash is refused so that the pattern
  // cannot lead out of the output folder.
  if (s.Pattern.empty() || s.Pattern.find('/') != std::string::npos || !Expand(s.Pattern, "a", format, name)) {
    problem = "--pattern: \"" + s.Pattern + "\" must be a file name made of text, {name} and {ext}";
    return false;
  }
  if (files > 1 && s.Pattern.find("{name}") == std::string::npos) {
    problem = "--pattern: \"" + s.Pattern + "\" must contain {name}, else every file gets the same output";
    return false;
  }
  const std::string suffix = "." + format;
  // Something must stand before the suffix, so a bare ".png" is refused. Case is ignored: "a.PNG"
  // passes for png.
  if (name.size() <= suffix.size() || Lower(name.substr(name.size() - suffix.size())) != suffix) {
    problem = "--pattern: \"" + s.Pattern + "\" must end in ." + format + " or .{ext}";
    return false;
  }
  if (s.Quality < 1 || s.Quality > 100) {
    problem = "--quality must lie in 1..100, got " + std::to_string(s.Quality);
    return false;
  }
  return true;
}

// Only the last extension is dropped: "in/wall.v2.png" with the default pattern, format jpg and
// folder "out" becomes "out/wall.v2_tile.jpg". Without an output folder the name is relative to
// the current directory, not to the source.
std::string BatchOutputName(const TBatchSettings& settings, const std::string& source) {
  std::string name;
  Expand(settings.Pattern, fs::path(source).stem().string(), Lower(settings.Format), name);
  return settings.OutDir.empty() ? name : (fs::path(settings.OutDir) / name).string();
}

// Writes nothing to disk. Refused items become Failed with a reason, and RunBatch passes over
// them.
std::vector<TBatchItem> PlanBatch(const std::vector<std::string>& sources, const TBatchSettings& settings) {
  // A source that cannot be examined is left out here but keeps its item, so its failure surfaces
  // on loading.
  std::vector<struct stat> sourceStats;
  for (const std::string& s : sources) {
    struct stat st;
    if (::stat(s.c_str(), &st) == 0) sourceStats.push_back(st);
  }
  std::vector<TBatchItem> items(sources.size());
  std::map<std::string, size_t> outputs;  // normal form -> first item
  for (size_t i = 0; i < sources.size(); ++i) {
    TBatchItem& item = items[i];
    item.Source = sources[i];
    item.Output = BatchOutputName(settings, item.Source);
    std::error_code ec;
    // Resolves links and dots even where the file does not exist yet, so "out/a.png" and
    // "./out/a.png" count as one output.
    const std::string key = fs::weakly_canonical(item.Output, ec).string();
    // The first item keeps the output and later ones fail: "a/wall.png" and "b/wall.jpg" would
    // both write "wall_tile.png".
    const auto [first, isNew] = outputs.emplace(ec ? item.Output : key, i);
    struct stat st;
    item.OutputExists = ::stat(item.Output.c_str(), &st) == 0;
    // Compared with every source, not just the item's own, since one item's output could overwrite
    // a picture another has yet to read.
    const bool isSource = item.OutputExists && std::any_of(sourceStats.begin(), sourceStats.end(),
                                                           [&](const struct stat& s) { return SameFile(s, st); });
    if (!isNew) {
      item.State = TBatchItem::Failed;
      item.Error = item.Output + " is also the output of " + items[first->second].Source;
    } else if (isSource && !settings.ReplaceSources) {
      item.State = TBatchItem::Failed;
      item.Error = item.Output + " is one of the source pictures; it is replaced only when asked for";
    } else if (item.OutputExists && !isSource && !settings.ReplaceOutputs) {
      item.State = TBatchItem::Failed;
      item.Error = item.Output + " exists already; it is replaced only when asked for";
    }
  }
  return items;
}

bool ParseShard(const std::string& text, int& k, int& n) {
  const size_t slash = text.find('/');
  auto number = [](const std::string& s, int& v) {
    // Six digits at most keep stoi from overflowing, and the digit test turns away signs and
    // spaces.
    if (s.empty() || s.size() > 6 || !std::all_of(s.begin(), s.end(), ::isdigit)) return false;
    v = std::stoi(s);
    return true;
  };
  // Shards count from 1: "2/4" is accepted, "0/4" and "5/4" are not. The outputs may have been
  // changed even when the result is false.
  return slash != std::string::npos && number(text.substr(0, slash), k) && number(text.substr(slash + 1), n) &&
         n >= 1 && k >= 1 && k <= n;
}

// Sorting and removing duplicates first makes the split independent of the order given, so
// separate runs over the same names neither overlap nor leave gaps. Files a to e in two shards
// give a, c, e and b, d. Both numbers must be in the range ParseShard accepts.
std::vector<std::string> ShardFiles(std::vector<std::string> files, int k, int n) {
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  std::vector<std::string> shard;
  for (size_t i = size_t(k - 1); i < files.size(); i += size_t(n)) shard.push_back(files[i]);
  return shard;
}

std::vector<std::string> ExpandBatchSources(const std::vector<std::string>& names) {
  const std::set<std::string> exts = ReadableExtensions();
  std::vector<std::string> out;
  for (const std::string& name : names) {
    std::error_code ec;
    if (!fs::is_directory(name, ec)) {
      // Names that are not folders pass through untested, so a missing file is reported as an item
      // of its own.
      out.push_back(name);
      continue;
    }
    std::vector<std::string> inFolder;
    // Subfolders are not entered, and a folder that cannot be opened adds nothing.
    for (const fs::directory_entry& e : fs::directory_iterator(name, ec)) {
      std::error_code ec2;
      const std::string ext = Lower(e.path().extension().string());
      if (ext.size() > 1 && exts.count(ext.substr(1)) && e.is_regular_file(ec2)) inFolder.push_back(e.path().string());
    }
    // Directory order is unspecified; sorting makes it repeatable.
    std::sort(inFolder.begin(), inFolder.end());
    out.insert(out.end(), inFolder.begin(), inFolder.end());
  }
  return out;
}

// Returns when all items are dealt with. The callback runs on the worker threads, but under a
// lock, so its calls never overlap.
void RunBatch(const TRecipe& recipe, const TBatchSettings& settings, std::vector<TBatchItem>& items, int jobs,
              const std::atomic<bool>* cancel, const std::function<void(size_t)>& finished) {
  const size_t waiting = size_t(std::count_if(items.begin(), items.end(),
                                              [](const TBatchItem& i) { return i.State == TBatchItem::Waiting; }));
  if (waiting == 0) return;
  const int threads = WorkerThreads();
  if (jobs <= 0) jobs = threads;
  // No more jobs than waiting items: with 8 threads and 3 items there are 3 jobs, whose steps get
  // 8 / 3 = 2 threads each.
  jobs = int(std::min<size_t>(size_t(std::max(jobs, 1)), waiting));
  // Each job's steps split their rows over their share of the threads, so
  // the files together do not oversubscribe the cores.
  SetWorkerThreads(std::max(1, threads / jobs));
  // The atomic counter hands each index to one worker, so items are changed without a lock. After
  // a cancel the workers still walk the list, marking what remains.
  std::atomic<size_t> next{0};
  std::mutex lock;
  auto work = [&] {
    for (size_t i; (i = next++) < items.size();) {
      if (items[i].State != TBatchItem::Waiting) continue;
      RunItem(recipe, settings, items[i], cancel);
      std::lock_guard<std::mutex> hold(lock);
      if (finished) finished(i);
    }
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works as well.
  for (int j = 1; j < jobs; ++j) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  // Restored only after the joins, when no item is running any more.
  SetWorkerThreads(threads);
}

std::string BatchReportJson(const std::vector<TBatchItem>& items, double seconds) {
  // In the order a reader wants: totals first, each file's source first.
  using json = nlohmann::ordered_json;
  json files = json::array();
  // Indexed by the item's state, so the state values must stay within 0..3.
  int counts[4] = {0, 0, 0, 0};
  for (const TBatchItem& i : items) {
    ++counts[i.State];
    json entry = {{"source", i.Source}, {"output", i.Output}, {"status", StateName(i.State)},
                  {"seconds", std::round(i.Seconds * 1000) / 1000}};
    if (!i.Error.empty()) entry["error"] = i.Error;
    if (!i.Notes.empty()) entry["notes"] = i.Notes;
    files.push_back(entry);
  }
  // Items never begun count as cancelled here, so the three totals add up to the number of files,
  // though their own status still reads "waiting".
  json report = {{"files", items.size()},
                 {"done", counts[TBatchItem::Done]},
                 {"failed", counts[TBatchItem::Failed]},
                 {"cancelled", counts[TBatchItem::Cancelled] + counts[TBatchItem::Waiting]},
                 {"seconds", std::round(seconds * 1000) / 1000},
                 {"items", files}};
  // Names that are not UTF-8 are written with replacement characters rather
  // than failing the report.
  return report.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}
