/*
 * Answers each question with a path or an empty string, so callers test for empty instead of
 * handling errors. The file-system queries take an error_code, which turns a failing query into
 * "not found". DataFile builds on DataFolder, and both depend on the executable's folder being
 * known.
 */
#include "common/paths.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

std::string ExecutableFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

std::string DataFolder(const std::string& exeFolder) {
  if (exeFolder.empty()) return {};
  // For /opt/t/bin the loop tries /opt/t/share/tessly, /opt/share/tessly and /share/tessly, and
  // the nearest one wins. It ends early at the root, which has no relative part left to strip.
  fs::path dir = fs::path(exeFolder).lexically_normal();
  // Installed, P/bin sits beside P/share; the build tree keeps the programs
  // one or two folders deeper than its share folder (build/src/cli,
  // build/tests/<area>).
  for (int level = 0; level < 3 && dir.has_relative_path(); ++level) {
    dir = dir.parent_path();
    const fs::path candidate = dir / "share" / "tessly";
    if (IsFolder(candidate)) return candidate.string();
  }
  return {};
}

std::string DataFile(const std::string& relative) {
  const std::string folder = DataFolder();
  if (folder.empty() || relative.empty()) return {};
  const fs::path file = fs::path(folder) / relative;
  return IsFile(file) ? file.string() : std::string();
}

std::string PortableSettingsFolder(const std::string& exeFolder) {
  std::error_code ec;
  // Any entry named "portable" counts, a folder as well. The returned folder is neither checked
  // nor created here.
  if (exeFolder.empty() || !fs::exists(fs::path(exeFolder) / "portable", ec)) return {};
  return (fs::path(exeFolder) / "settings").string();
}

std::string InstalledDesktopEntry(const std::string& desktopId, const std::string& exeFolder) {
  if (exeFolder.empty()) return {};
  const fs::path entry =
      (fs::path(exeFolder).parent_path() / "share" / "applications" / (desktopId + ".desktop"))
          .lexically_normal();
  return IsFile(entry) ? entry.string() : std::string();
}
