/*
 * Prefers the portable settings folder when there is one; otherwise the generic config location is
 * returned and the paths QSettings uses stay as they are.
 */
#include "shell/widgets/UserFolders.h"

#include <QSettings>
#include <QStandardPaths>

#include "common/paths.h"

QString UserConfigFolder() {
  const QString portable = QString::fromStdString(PortableSettingsFolder());
  if (!portable.isEmpty()) return portable;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

void UsePortableSettings() {
  const QString portable = QString::fromStdString(PortableSettingsFolder());
  if (!portable.isEmpty()) QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, portable);
}
