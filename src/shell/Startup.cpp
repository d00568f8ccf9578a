#include "shell/Startup.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <cstdlib>
#include <ctime>

#include "shell/DialogForm.h"
#include "shell/MainForm.h"
#include "shell/SmartToolForm.h"

bool CheckDisplayDepth() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen && screen->depth() < 8) {
    ShowError(QStringLiteral("Tarnim Tessly"),
              QStringLiteral("Tessly requires at least a 256 color display mode to run."));
    return false;
  }
  return true;
}

bool StartTessly(TTesslySession& session) {
  if (!CheckDisplayDepth()) return false;
  std::srand(unsigned(std::time(nullptr)));
  // The root registers the windows "main", "image" and "tools" on construction.
  session.Settings = std::make_unique<TApplicationSettings>();
  RegisterTesslyWindows(*session.Settings);
  SetApplicationSettings(session.Settings.get());
  session.SettingsFile = std::make_unique<TSettingsStore>();
  session.SettingsFile->Load(*session.Settings);
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Tessly"));
  return true;
}

void CreateWindows(TTesslySession& session, TApplicationSettings& settings) {
  (void)settings;
  // The windows are created here, in this order: main window, then the
  // "Image" window and the tool windows (created by the tool frame).
  auto* main = new TMainForm;
  session.MainWindow.reset(main);
  InstallToolFrame(main);
  main->RestoreState();
  main->show();
  OpenCommandLine(main, QCoreApplication::arguments().mid(1));
}

void OpenCommandLine(TMainForm* main, const QStringList& arguments) {
  // Switches ("-uninstall", "-remove") belong to the installer. A file
  // manager hands over tool-settings files too (Tessly is their handler):
  // they are known by their magic, whatever their name, and open after the
  // pictures, since their tool works on the current one.
  QStringList pictures, toolSettings;
  for (const QString& arg : arguments) {
    if (arg.startsWith(QLatin1Char('-'))) continue;
    QFile file(arg);
    // Only regular files are peeked at: reading a FIFO would block.
    const bool isToolSettings =
        QFileInfo(arg).isFile() && file.open(QIODevice::ReadOnly) && file.read(4) == "TTSX";
    (isToolSettings ? toolSettings : pictures) << arg;
  }
  main->OpenFiles(pictures);
  for (const QString& f : toolSettings)
    if (ToolFrame()) ToolFrame()->OpenToolSettings({f});
}

void FinishTessly(TTesslySession& session) {
  // The main window stored its state when it closed; the file is written
  // before the windows are freed so that nothing in their teardown can keep
  // the settings from being saved.
  if (session.Settings && session.SettingsFile) session.SettingsFile->Save(*session.Settings);
  session.MainWindow.reset();
  SetApplicationSettings(nullptr);
  session.Settings.reset();
  session.SettingsFile.reset();
}

int RunTessly(QApplication& app) {
  TTesslySession session;
  if (!StartTessly(session)) return 1;
  CreateWindows(session, *session.Settings);
  // Closing the main window ends the program whatever other windows are
  // still open; the loop returns once the close has been handled.
  QObject::connect(static_cast<TMainForm*>(session.MainWindow.get()), &TMainForm::Closed, &app,
                   &QCoreApplication::quit, Qt::QueuedConnection);
  const int code = app.exec();
  FinishTessly(session);
  return code;
}
