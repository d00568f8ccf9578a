#pragma once
// Where the running program finds its data and keeps its settings. Nothing
// here is compiled in: every place is found from the executable's own folder,
// so the programs work alike installed (P/bin beside P/share), unpacked
// anywhere, or straight from the build tree.
#include <string>

// The running executable's folder (from /proc/self/exe); empty if unknown.
std::string ExecutableFolder();

// The folder of the programs' data: "share/tessly" one, two or three levels
// above the executable's folder (P/bin -> P/share/tessly when installed;
// build/src/shell -> build/share/tessly in the build tree). Empty when none
// exists.
std::string DataFolder(const std::string& exeFolder = ExecutableFolder());
// The full name of a data file given relative to the data folder, when it
// exists; empty otherwise.
std::string DataFile(const std::string& relative);

// Portable mode: a file named "portable" beside the executable. Its settings
// then live in the folder "settings" beside it, which stands in for the
// user's config folder (~/.config). Empty when not portable.
std::string PortableSettingsFolder(const std::string& exeFolder = ExecutableFolder());

// The desktop entry an installation put beside the executable
// (P/share/applications/ID.desktop for P/bin), when it exists; empty
// otherwise. A program run from an installed package needs no launcher of
// its own.
std::string InstalledDesktopEntry(const std::string& desktopId,
                                  const std::string& exeFolder = ExecutableFolder());
