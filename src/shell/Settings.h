#pragma once
// The settings file of the program on this system, read and written with the
// user asked what to do on failure, and window placements applied to and
// taken from Qt windows.
#include <QString>
#include <string>

#include "shell/core/settings.h"

class QWidget;

// ~/.config/Tarnim/Tessly/Settings.xml (the XDG config folder, or the
// portable settings folder); the executable's folder when no config folder
// is known.
QString SettingsFileName();

// One settings file and what happened to it at start.
class TSettingsStore {
 public:
  explicit TSettingsStore(QString fileName = SettingsFileName()) : FileName(std::move(fileName)) {}

  // Reads the file into the tree. A missing file leaves the defaults; a
  // damaged one asks whether to recreate it (No keeps the file untouched).
  void Load(TTarnimSettings& settings, const std::string& rootName = "settings");
  // Writes the tree unless the file was read-only at start or the user chose
  // to keep a damaged file. Offers Retry while the file cannot be written.
  void Save(TTarnimSettings& settings, const std::string& rootName = "settings");

  QString FileName;
  bool ReadOnly = false;  // the file had no write permission at start
  bool KeepFile = false;  // the user declined to recreate a damaged file
};

// Applies the entry to the window if the file contained it (size with flag
// woSize, position, state with woState, kept inside the work area with
// woWorkArea); false and nothing done otherwise. Throws ETarnimSettingsError
// for a name that was never registered.
bool RestoreWindow(TApplicationSettings& settings, const std::string& name, QWidget* form);
// Copies the window's state, and in its normal state its position and size,
// into the entry. Throws ETarnimSettingsError for an unregistered name.
void RetainWindow(TApplicationSettings& settings, const std::string& name, QWidget* form);
// The same on the program's settings (ApplicationSettings()).
bool RestoreWindow(const std::string& name, QWidget* form);
void RetainWindow(const std::string& name, QWidget* form);
// Direct access to an entry; nullptr when not registered.
TTarnimWindowSettings* WindowEntry(const std::string& name);
