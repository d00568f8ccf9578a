#pragma once
// Tessly's start-up and shutdown: display check, random seed, settings read
// at start and written at exit, and the windows in between.
#include <QStringList>
#include <memory>

#include "shell/Settings.h"

class QApplication;
class QWidget;
class TMainForm;

// Everything that lives from start-up to the end of the program.
struct TTesslySession {
  std::unique_ptr<TApplicationSettings> Settings;
  std::unique_ptr<TSettingsStore> SettingsFile;
  // Closing it ends the message loop. Owned here, so it must not delete
  // itself on close (no Qt::WA_DeleteOnClose).
  std::unique_ptr<QWidget> MainWindow;
};

// The display must show at least 256 colours (8 bits per pixel); otherwise
// the user is told and false returned.
bool CheckDisplayDepth();

// Start-up up to the windows: display check, random seed, settings root with
// its windows registered and the file read, application title. False when
// the program has to stop.
bool StartTessly(TTesslySession& session);

// Creates the program's windows in their order and lets the main window take
// over its state from the settings.
void CreateWindows(TTesslySession& session, TApplicationSettings& settings);

// The files named on the command line: tool-settings files go to the tool
// frame, everything else opens as a picture; switches are skipped.
void OpenCommandLine(TMainForm* main, const QStringList& arguments);

// Shutdown after the message loop (the main window stored its state while
// closing): writes the settings, frees the windows, then the settings.
void FinishTessly(TTesslySession& session);

// All of it: start, windows, message loop, shutdown. Returns the exit code.
int RunTessly(QApplication& app);
