#pragma once
// Wimplix's settings files: INI text in QSettings' layout, read and written
// through the project's file access rather than by QSettings itself.
#include <QSettings>
#include <QString>
#include <memory>

// Settings kept in the INI file `path`. QSettings works on a private copy of
// the file; when the object is destroyed, a changed copy replaces the file
// through WriteFileAtomically (a link is written through, the file keeps its
// mode). A path that exists but is not a regular file, or cannot be read, is
// left alone: the settings then report QSettings::AccessError and are not
// writable, as a registry key that cannot be opened. A file we may not write
// gives settings that are not writable.
std::unique_ptr<QSettings> OpenIniSettings(const QString& path);
