/*
 * Lets QSettings work on a temporary copy of a settings file and carries changes back when the
 * settings object is destroyed. OpenIniSettings reads the target's text and decides whether it may
 * be written, TIniCopy puts that text in a temporary folder, and the TIniSettings destructor
 * writes the copy to the real path, so edits don't reach it earlier.
 */
#include "flag/app/IniSettings.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <string>

#include "common/file_access.h"

namespace {

// The private copy, made before QSettings reads it (a base constructed
// before QSettings).
struct TIniCopy {
  QTemporaryDir Dir;
  QString Path;
  std::string Original;

  TIniCopy(const std::string& text, bool writable) : Path(Dir.path() + "/settings.ini"), Original(text) {
    QFile f(Path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.data(), qint64(text.size()));
    f.close();
    if (!writable) f.setPermissions(QFile::ReadOwner);
  }
};

class TIniSettings : private TIniCopy, public QSettings {
 public:
  TIniSettings(const QString& target, const std::string& text, bool writable)
      : TIniCopy(text, writable), QSettings(TIniCopy::Path, QSettings::IniFormat), target_(target) {}
  ~TIniSettings() override {
    // Flushes pending values into the copy first, because the text read back below is compared
    // with Original; equal text leaves the target untouched.
    sync();
    std::string text, why;
    if (!isWritable() || !ReadRegularFile(TIniCopy::Path.toStdString(), text, why) || text == Original)
      return;
    std::string target;
    if (!ResolveLinks(target_.toStdString(), target, why)) return;
    QDir().mkpath(QFileInfo(QString::fromStdString(target)).absolutePath());
    WriteFileAtomically(target, text, why);
  }

 private:
  QString target_;
};

}  // namespace

std::unique_ptr<QSettings> OpenIniSettings(const QString& path) {
  const std::string name = path.toStdString();
  std::string text, why;
  if (!ReadRegularFile(name, text, why) && ::access(name.c_str(), F_OK) == 0) {
    // QSettings over a folder reads nothing and writes nothing.
    return std::make_unique<QSettings>(QDir::tempPath(), QSettings::IniFormat);
  }
  // A name that doesn't exist yet counts as writable, so the file can be created on destruction.
  const bool writable = ::access(name.c_str(), F_OK) != 0 || ::access(name.c_str(), W_OK) == 0;
  return std::make_unique<TIniSettings>(path, text, writable);
}
