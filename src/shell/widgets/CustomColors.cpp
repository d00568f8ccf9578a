#include "shell/widgets/CustomColors.h"

#include <QColorDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include "shell/widgets/WindowKinds.h"

namespace {

constexpr int kLockWaitMs = 3000;
// A lock older than this belongs to a program that died while writing.
constexpr int kStaleLockMs = 10000;

}  // namespace

QString CustomColorsFileName() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Tarnim/CustomColors.conf");
}

TCustomColors ReadCustomColors(const QString& fileName) {
  TCustomColors colors;
  colors.fill(QColor(Qt::white));
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return colors;
  static const QRegularExpression kColor(QStringLiteral("^#[0-9a-fA-F]{6}$"));
  const QList<QByteArray> lines = file.read(4096).split('\n');
  for (int i = 0; i < kCustomColorCount && i < lines.size(); ++i) {
    const QString line = QString::fromLatin1(lines[i]).trimmed();
    if (kColor.match(line).hasMatch()) colors[size_t(i)] = QColor::fromString(line);
  }
  return colors;
}

bool StoreCustomColors(const std::map<int, QColor>& changed, const QString& fileName) {
  if (!QDir().mkpath(QFileInfo(fileName).absolutePath())) return false;
  QLockFile lock(fileName + QStringLiteral(".lock"));
  lock.setStaleLockTime(kStaleLockMs);
  // Short steady retries: QLockFile's own waiting doubles its pauses, which
  // lets a busy writer starve a waiting one.
  QElapsedTimer waited;
  waited.start();
  while (!lock.tryLock(0)) {
    if (lock.error() != QLockFile::LockFailedError || waited.elapsed() > kLockWaitMs) return false;
    QThread::msleep(5);
  }
  // Read again under the lock: another program may have changed other
  // colours since this one read them.
  TCustomColors colors = ReadCustomColors(fileName);
  for (const auto& [index, color] : changed)
    if (index >= 0 && index < kCustomColorCount && color.isValid()) colors[size_t(index)] = color;
  QByteArray text;
  for (const QColor& c : colors) text += c.name(QColor::HexRgb).toLatin1() + '\n';
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(text);
  return file.commit();
}

QColor ChooseColor(const QColor& initial, QWidget* parent, const QString& title) {
  const TCustomColors before = ReadCustomColors();
  for (int i = 0; i < kCustomColorCount; ++i) QColorDialog::setCustomColor(i, before[size_t(i)]);
  QColorDialog dialog(initial, parent);
  MakeDialog(&dialog);
  // Qt's own dialog: it is the one that shows the custom colours.
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  dialog.setWindowTitle(title.isEmpty() ? QColorDialog::tr("Select Color") : title);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  std::map<int, QColor> changed;
  for (int i = 0; i < kCustomColorCount; ++i)
    if (QColorDialog::customColor(i).rgb() != before[size_t(i)].rgb())
      changed[i] = QColorDialog::customColor(i);
  if (!changed.empty()) StoreCustomColors(changed);
  return accepted ? dialog.selectedColor() : QColor();
}
