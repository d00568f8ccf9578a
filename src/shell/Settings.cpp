#include "shell/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "shell/DialogForm.h"
#include "shell/core/settingsfile.h"
#include "shell/widgets/UserFolders.h"

namespace {

const char* const kRecreateQuestion =
    " Do you want to recreate a new file overriding your settings with default values?";

std::string StdString(const QString& s) { return s.toStdString(); }

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
TRect ToTRect(const QRect& r) { return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

TTarnimWindowSettings& Entry(TApplicationSettings& settings, const std::string& name, const char* use) {
  TTarnimWindowSettings* entry = settings.WindowEntry(name);
  if (!entry)
    throw ETarnimSettingsError(name + " has to be defined before " + use + " a form with this name.");
  return *entry;
}

}  // namespace

QString SettingsFileName() {
  const QString config = UserConfigFolder();
  if (config.isEmpty())
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Settings.xml"));
  return QDir(config).filePath(QStringLiteral("Tarnim/Tessly/Settings.xml"));
}

void TSettingsStore::Load(TTarnimSettings& settings, const std::string& rootName) {
  const QFileInfo info(FileName);
  // The write permission stands for the read-only attribute (root may write anyway).
  ReadOnly = info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
  QString caption, message;
  try {
    LoadSettingsFile(settings, StdString(FileName), rootName);
    return;
  } catch (const ETarnimXmlError& e) {
    caption = QStringLiteral("Error loading settings in line %1").arg(e.Line());
    message = QString::fromStdString(e.what());
  } catch (const std::exception& e) {
    caption = QStringLiteral("Error loading settings");
    message = QString::fromStdString(e.what());
  }
  KeepFile = AskButtons(caption, message + QLatin1String(kRecreateQuestion), dfYes | dfNo) != mrYes;
}

void TSettingsStore::Save(TTarnimSettings& settings, const std::string& rootName) {
  if (ReadOnly || KeepFile) return;
  for (;;) {
    try {
      SaveSettingsFile(settings, StdString(FileName), rootName);
      return;
    } catch (const ETarnimSettingsWriteError&) {
      const QString text =
          QStringLiteral("Settings could not be saved to %1. Probably the file is in use or write protected.")
              .arg(FileName);
      if (AskButtons(QStringLiteral("Error saving settings"), text, dfRetry | dfCancel) != mrRetry) return;
    } catch (const std::exception& e) {
      AskButtons(QStringLiteral("Error saving settings"), QString::fromStdString(e.what()), dfOK);
      return;
    }
  }
}

bool RestoreWindow(TApplicationSettings& settings, const std::string& name, QWidget* form) {
  TTarnimWindowSettings& entry = Entry(settings, name, "restoring");
  if (!entry.WasRead || !form) return false;
  if ((entry.Options & woSize) && entry.Size.X > 0 && entry.Size.Y > 0) {
    QSize size(entry.Size.X, entry.Size.Y);
    // Without woClientSize the stored size includes the window frame.
    if (!(entry.Options & woClientSize)) size -= form->frameGeometry().size() - form->size();
    form->resize(size.expandedTo(QSize(1, 1)));
  }
  form->move(entry.Position.X, entry.Position.Y);
  if (entry.Options & woWorkArea) {
    const QRect frame(QPoint(entry.Position.X, entry.Position.Y), form->frameGeometry().size());
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = form->screen();
    if (screen)
      form->move(ToQRect(KeepInWorkArea(ToTRect(frame), ToTRect(screen->availableGeometry()))).topLeft());
  }
  if (entry.Options & woState) {
    const Qt::WindowStates state = entry.State == wsMaximized   ? Qt::WindowMaximized
                                   : entry.State == wsMinimized ? Qt::WindowMinimized
                                                                : Qt::WindowNoState;
    form->setWindowState((form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) | state);
  }
  return true;
}

void RetainWindow(TApplicationSettings& settings, const std::string& name, QWidget* form) {
  TTarnimWindowSettings& entry = Entry(settings, name, "retaining");
  if (!form) return;
  const Qt::WindowStates state = form->windowState();
  entry.State = state & Qt::WindowMinimized   ? wsMinimized
                : state & Qt::WindowMaximized ? wsMaximized
                                              : wsNormal;
  if (entry.State != wsNormal || (state & Qt::WindowFullScreen)) return;
  const QRect frame = form->frameGeometry();
  entry.Position.X = frame.left();
  entry.Position.Y = frame.top();
  const QSize size = (entry.Options & woClientSize) ? form->size() : frame.size();
  entry.Size.X = size.width();
  entry.Size.Y = size.height();
}

bool RestoreWindow(const std::string& name, QWidget* form) {
  return RestoreWindow(ApplicationSettings(), name, form);
}

void RetainWindow(const std::string& name, QWidget* form) { RetainWindow(ApplicationSettings(), name, form); }

TTarnimWindowSettings* WindowEntry(const std::string& name) {
  return HasApplicationSettings() ? ApplicationSettings().WindowEntry(name) : nullptr;
}
