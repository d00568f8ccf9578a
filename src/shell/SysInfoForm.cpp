/*
 * Collects facts about the program, the system and the screen as plain text and shows them in a
 * read-only dialog. InfoText builds the text line by line, with MemInfo reading the memory figures
 * from the proc file system; the constructor calls it once, so an open dialog does not follow
 * later changes.
 */
#include "shell/SysInfoForm.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QVBoxLayout>

#include "common/paths.h"
#include "shell/AboutForm.h"
#include "shell/Settings.h"
#include "shell/widgets/WindowKinds.h"

namespace {

// "MemTotal" and friends from /proc/meminfo, in MB; empty when unknown.
QString MemInfo(const char* key) {
  QFile f(QStringLiteral("/proc/meminfo"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  // The colon makes the whole name match: "Active" alone would also fit a line starting with
  // "Active(anon)".
  const QByteArray k = QByteArray(key) + ':';
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(k)) {
      // From "MemTotal:   16384256 kB" the part after the colon is trimmed and cut at the first
      // space, leaving 16384256; divided by 1024 this gives 16000 MB, the fraction dropped. Text
      // that is no number counts as 0.
      qint64 kb = line.mid(k.size()).trimmed().split(' ').value(0).toLongLong();
      return QStringLiteral("%1 MB").arg(kb / 1024);
    }
  return {};
}

}  // namespace

// Static and free of widgets, so it works without a dialog, but the platform and screen lines need
// a running QGuiApplication. Without a primary screen the screen line is left out.
QString TSysInfoForm::InfoText() {
  QStringList lines;
  lines << QStringLiteral("Program: Tessly %1").arg(ProgramVersion());
  lines << QStringLiteral("Qt: %1").arg(QString::fromLatin1(qVersion()));
  lines << QStringLiteral("Operating system: %1").arg(QSysInfo::prettyProductName());
  lines << QStringLiteral("Kernel: %1 %2").arg(QSysInfo::kernelType(), QSysInfo::kernelVersion());
  lines << QStringLiteral("Processor: %1, %2 threads")
               .arg(QSysInfo::currentCpuArchitecture())
               .arg(QThread::idealThreadCount());
  // Each call opens and reads the file again, so the two figures are taken at slightly different
  // moments.
  lines << QStringLiteral("Memory: %1 (available %2)").arg(MemInfo("MemTotal"), MemInfo("MemAvailable"));
  lines << QStringLiteral("Display platform: %1").arg(QGuiApplication::platformName());
  if (QScreen* s = QGuiApplication::primaryScreen())
    lines << QStringLiteral("Screen: %1 x %2, %3 bits per pixel")
                 .arg(s->size().width())
                 .arg(s->size().height())
                 .arg(s->depth());
  lines << QStringLiteral("Settings folder: %1").arg(QFileInfo(SettingsFileName()).absolutePath());
  lines << QStringLiteral("Data folder: %1")
               .arg(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
  lines << QStringLiteral("Program data: %1").arg(QString::fromStdString(DataFolder()));
  return lines.join(QLatin1Char('\n'));
}

TSysInfoForm::TSysInfoForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("System information"));
  setObjectName(QStringLiteral("SysInfoForm"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QPlainTextEdit(InfoText(), this);
  text->setReadOnly(true);
  text->setMinimumSize(460, 220);
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  MakeFixedDialog(this);
}
