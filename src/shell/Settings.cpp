/*
 * Ties the settings tree to its file on disk and to live Qt windows. Load leaves two flags in the
 * store that tell whether the file may be overwritten, and Save obeys them, so Load has to run
 * first for that protection to work. RestoreWindow applies a registered entry to a window, and
 * RetainWindow copies the window's geometry back into the same entry, from where a later Save
 * writes it out. The Options of an entry decide in both directions whether its size includes the
 * frame.
 */
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "shell/DialogForm.h"
#include "shell/core/placement.h"
#include "shell/core/settingsfile.h"
#include "shell/widgets/UserFolders.h"
#include "shell/widgets/WindowPlacement.h"

namespace {

const char* const kRecreateQuestion =
    " Do you want to recreate a new file overriding your settings with default values?";

std::string StdString(const QString& s) { return s.toStdString(); }

// Returns a reference into the tree itself, so what RetainWindow changes is what Save later
// writes. The use argument is the verb of the message, "restoring" or "retaining".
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
  // A missing file does not count as read-only, so a first run can still create it.
  const QFileInfo info(FileName);
  // The write permission stands for the read-only attribute (root may write anyway).
  ReadOnly = info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
  QString caption, message;
  try {
    LoadSettingsFile(settings, StdString(FileName), rootName);
    return;
  } catch (const ETarnimXmlError& e) {
    // This handler stands before the general one so that the line number reaches the caption.
    caption = QStringLiteral("Error loading settings in line %1").arg(e.Line());
    message = QString::fromStdString(e.what());
  } catch (const std::exception& e) {
    caption = QStringLiteral("Error loading settings");
    message = QString::fromStdString(e.what());
  }
  // Nothing but Yes allows a later Save to replace the damaged file; another answer sets KeepFile.
  KeepFile = AskButtons(caption, message + QLatin1String(kRecreateQuestion), dfYes | dfNo,
                        TMessageKind::Error) != mrYes;
}

void TSettingsStore::Save(TTarnimSettings& settings, const std::string& rootName) {
  if (ReadOnly || KeepFile) return;
  // Repeats while the user answers Retry. Success, another answer or a different kind of error
  // ends the loop.
  for (;;) {
    try {
      SaveSettingsFile(settings, StdString(FileName), rootName);
      return;
    } catch (const ETarnimSettingsWriteError&) {
      const QString text =
          QStringLiteral("Settings could not be saved to %1. Probably the file is in use or write protected.")
              .arg(FileName);
      if (AskButtons(QStringLiteral("Error saving settings"), text, dfRetry | dfCancel,
                     TMessageKind::Error) != mrRetry)
        return;
    } catch (const std::exception& e) {
      ShowError(QStringLiteral("Error saving settings"), QString::fromStdString(e.what()));
      return;
    }
  }
}

bool RestoreWindow(TApplicationSettings& settings, const std::string& name, QWidget* form) {
  TTarnimWindowSettings& entry = Entry(settings, name, "restoring");
  if (!entry.WasRead || !form) return false;
  // The position is the frame's top-left corner. Before the window manager
  // has framed the window its frame is estimated (FrameMargins), which only
  // matters for keeping it inside the work area: the size applied is the
  // one stored, so placements round-trip exactly.
  const QMargins m = FrameMargins(form);
  const QSize frameExtra(m.left() + m.right(), m.top() + m.bottom());
  QSize client = form->size();
  // Both dimensions must be positive; otherwise the window keeps its present size and is just
  // positioned.
  const bool sized = (entry.Options & woSize) && entry.Size.X > 0 && entry.Size.Y > 0;
  if (sized) {
    client = QSize(entry.Size.X, entry.Size.Y);
    // With margins of 8 left, right and bottom and 31 on top, a stored frame of 816 x 639 gives a
    // client area of 800 x 600.
    if (!(entry.Options & woClientSize)) client -= frameExtra;
  }
  QRect frame(QPoint(entry.Position.X, entry.Position.Y), client.expandedTo(QSize(1, 1)) + frameExtra);
  if (entry.Options & woWorkArea) {
    const TRect area = ToTRect(WorkAreaAt(frame));
    frame = ToQRect(sized ? FitIntoWorkArea(ToTRect(frame), area) : KeepInWorkArea(ToTRect(frame), area));
    if (sized) client = frame.size() - frameExtra;
  }
  if (sized) form->resize(client.expandedTo(QSize(1, 1)));
  MoveFrameTo(form, frame.topLeft());
  if (entry.Options & woState) {
    const Qt::WindowStates state = entry.State == wsMaximized   ? Qt::WindowMaximized
                                   : entry.State == wsMinimized ? Qt::WindowMinimized
                                                                : Qt::WindowNoState;
    // Replaces the minimised and maximised bits and leaves other state bits as they are. It
    // follows the resize and move, so that the window has its normal geometry to return to.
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
  // A minimised, maximised or full-screen window keeps the position and size stored earlier, so
  // its normal geometry is not lost. Full screen alone is recorded as wsNormal.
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

// Tests for application settings first, so it can be called before they exist.
TTarnimWindowSettings* WindowEntry(const std::string& name) {
  return HasApplicationSettings() ? ApplicationSettings().WindowEntry(name) : nullptr;
}
