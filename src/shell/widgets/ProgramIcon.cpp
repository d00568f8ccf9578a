/*
 * Collects the PNG icons for the desktop id from the size folders beside the data folder and sets
 * them as the fallback for the icon theme's own icon.
 */
#include "shell/widgets/ProgramIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>

#include "common/paths.h"

void SetProgramIcon(const char* desktopId) {
  const QString id = QString::fromLatin1(desktopId);
  QIcon icon;
  const QString data = QString::fromStdString(DataFolder());
  if (!data.isEmpty()) {
    // PNGs need no image plugin, unlike the scalable SVG.
    const QDir hicolor(data + QStringLiteral("/../icons/hicolor"));
    for (const QString& size : hicolor.entryList({QStringLiteral("*x*")}, QDir::Dirs)) {
      const QString png = hicolor.filePath(size + QStringLiteral("/apps/") + id + QStringLiteral(".png"));
      if (QFile::exists(png)) icon.addFile(png);
    }
  }
  // The collected PNGs count only where the theme has no icon of this id.
  QGuiApplication::setWindowIcon(QIcon::fromTheme(id, icon));
}
