#pragma once
// Tessly's settings tree: read once at start, written once at exit. The
// element names in the file are the property names in lower case.
#include "shell/core/settingsbase.h"

class TImageSettings : public TTarnimSettings {
 public:
  TImageSettings() { ApplyDefaults(); }
  void DeclareProperties(TPropertyList& p) override;

  std::string CurrentDirectory;   // working folder at exit
  TStringList RecentFiles;        // recent-files menu, newest first
  TStringList RecentFolders;      // recent-folders menu, newest first
  int DefaultJPGQuality = 0;      // 1..100, default 75
  bool DefaultJPGAsk = false;     // default true: ask for the JPEG quality
  int DefaultFileNameMode = 0;    // 0..5: proposed save name
  bool OpenOverrideMode = false;  // opening replaces the current picture
  int DefaultWidth = 0;           // New image dialog, default 256
  int DefaultHeight = 0;          // New image dialog, default 256
  TColor DefaultColor = 0;        // New image dialog, default white
};

class TDisplaySettings : public TTarnimSettings {
 public:
  TDisplaySettings() { ApplyDefaults(); }
  void DeclareProperties(TPropertyList& p) override;

  bool BorderLines = false;  // view shows tile border lines
  bool Rulers = false;       // default true: view shows rulers
};

class TFilterSettings : public TTarnimSettings {
 public:
  TFilterSettings() { ApplyDefaults(); }
  void DeclareProperties(TPropertyList& p) override;

  int FilterType = 0;            // last filter chosen in the filter tool
  bool WrapMode = false;         // default true: "Wrap around"
  int GeneratorType = 0;         // last generator chosen
  int DecoType = 0;              // last decoration kind
  bool DecoOverlapMode = false;  // "Overlapping"
};

class TColorGradientSettings : public TTarnimSettings {
 public:
  TColorGradientSettings() { ApplyDefaults(); }
  void DeclareProperties(TPropertyList& p) override;

  TStringList FileNames;  // gradient library files
};

// The program's settings root. The defaults of the declarations are applied
// on construction (member initialisers above are only placeholders), and the
// windows "main", "image" and "tools" are registered.
class TApplicationSettings : public TTarnimTypicalApplicationSettings {
 public:
  TApplicationSettings();
  void DeclareProperties(TPropertyList& p) override;

  TImageSettings Image;
  TDisplaySettings Display;
  TFilterSettings Filter;
  TColorGradientSettings ColorGradients;
  TTarnimWindowListSettings Window;

  // Adds a window entry (flags: woClientSize, woState, woSize, woWorkArea).
  TTarnimWindowSettings& RegisterWindow(const std::string& name, unsigned flags) {
    return Window.Register(name, flags);
  }
  // The entry of that name, or nullptr when it is not registered.
  TTarnimWindowSettings* WindowEntry(std::string_view name) { return Window.Find(name); }
};

// Registers "main" (client size, state, size, work area), "image" and
// "tools" (work area).
void RegisterTesslyWindows(TApplicationSettings& settings);

// The program's settings root, set up at start-up (step "settings") and kept
// until the end. Must not be called before SetApplicationSettings.
TApplicationSettings& ApplicationSettings();
bool HasApplicationSettings();
void SetApplicationSettings(TApplicationSettings* settings);
