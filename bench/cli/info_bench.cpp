// Whole-process `tessly-cli info` against `vipsheader` (libvips-tools) on the
// same 4096 x 4096 pictures, in the same run: both read only the header.
// Each iteration starts one process and waits for it; the time is the wall
// time of that process (manual time), the counter "cpu_ms" its user + system
// time. Compare medians over repetitions:
//   build/bench/info_bench --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image/files.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

constexpr int kSide = 4096;

const std::string& Folder() {
  static const std::string folder = [] {
    std::string templ = (fs::temp_directory_path() / "tessly-info-bench-XXXXXX").string();
    std::string dir = ::mkdtemp(templ.data());
    TDIB d(kSide, kSide, 24);
    uint32_t seed = 12345;
    for (int y = 0; y < kSide; ++y) {
      uint8_t* row = d.ScanLine(y);
      for (int x = 0; x < 3 * kSide; ++x)
        row[x] = uint8_t((x >> 5) + ((seed = seed * 1664525u + 1013904223u) >> 29));
    }
    for (const char* ext : {".png", ".jpg", ".bmp"}) SavePicture(dir + "/in" + ext, d, 90);
    std::atexit([] { fs::remove_all(Folder()); });
    return dir;
  }();
  return folder;
}

std::string TesslyCli() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (self.parent_path().parent_path() / "src" / "cli" / "tessly-cli").string();
}

std::string Vips() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin"})
    if (::access((std::string(dir) + "/vipsheader").c_str(), X_OK) == 0)
      return std::string(dir) + "/vipsheader";
  return "";
}

// Runs the program with stdout and stderr to /dev/null; false when it failed.
bool RunOnce(const std::vector<std::string>& args, double& seconds, double& cpuSeconds) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunProcess(benchmark::State& state, const std::vector<std::string>& args) {
  double cpu = 0;
  for (auto _ : state) {
    double seconds = 0, cpuSeconds = 0;
    if (!RunOnce(args, seconds, cpuSeconds)) {
      state.SkipWithError(("failed: " + args[0]).c_str());
      return;
    }
    state.SetIterationTime(seconds);
    cpu += cpuSeconds;
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}

const char* const kExtensions[] = {".png", ".jpg", ".bmp"};

void BM_TesslyInfo(benchmark::State& state) {
  RunProcess(state, {TesslyCli(), "info", Folder() + "/in" + kExtensions[state.range(0)]});
}

void BM_VipsHeader(benchmark::State& state) {
  const std::string vips = Vips();
  if (vips.empty()) {
    state.SkipWithError("vipsheader is not installed (Debian package libvips-tools)");
    return;
  }
  RunProcess(state, {vips, Folder() + "/in" + kExtensions[state.range(0)]});
}

}  // namespace

// Argument: 0 PNG, 1 JPEG, 2 BMP. vipsheader reads BMP through a fallback
// loader that decodes the whole picture (seconds), so it is not timed there.
BENCHMARK(BM_TesslyInfo)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_VipsHeader)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
