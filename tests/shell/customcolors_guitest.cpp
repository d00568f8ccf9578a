// The custom colours both programs share: the file, its lock, two programs
// writing at once, and the colour dialog storing what the user changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include "../gui_helpers.h"
#include "shell/widgets/CustomColors.h"

namespace {

using guitest::WhenModal;

// The writer `id` (0 or 1) gives colour `index` on its `round`.
QColor WriterColor(int id, int index, int round) { return QColor(40 * id + 7, index * 9, round % 256); }

// A second program: sets its eight colours (0..7 or 8..15) one at a time,
// round after round, each change a separate locked write.
int RunWriter(const QString& file, int id, int rounds) {
  for (int round = 0; round < rounds; ++round)
    for (int i = 0; i < 8; ++i) {
      const int index = 8 * id + i;
      if (!StoreCustomColors({{index, WriterColor(id, index, round)}}, file)) return 1;
    }
  return 0;
}

}  // namespace

TEST(CustomColors, MissingOrDamagedFileGivesWhite) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Tarnim/CustomColors.conf");
  for (const QColor& c : ReadCustomColors(file)) EXPECT_EQ(c, QColor(Qt::white));
  ASSERT_TRUE(StoreCustomColors({{2, QColor(1, 2, 3)}, {15, QColor(250, 0, 9)}, {16, Qt::red}}, file));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_EQ(text.count('\n'), 16);
  EXPECT_TRUE(text.startsWith("#ffffff\n#ffffff\n#010203\n"));
  f.close();
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("#00ff00\nred\n#12345\n");
  f.close();
  const TCustomColors colors = ReadCustomColors(file);
  EXPECT_EQ(colors[0], QColor(0, 255, 0));
  EXPECT_EQ(colors[1], QColor(Qt::white));
  EXPECT_EQ(colors[2], QColor(Qt::white));
}

TEST(CustomColors, AHeldLockKeepsTheFileAsItWas) {
  QTemporaryDir dir;
  const QString file = dir.filePath("CustomColors.conf");
  ASSERT_TRUE(StoreCustomColors({{0, QColor(9, 9, 9)}}, file));
  QLockFile other(file + ".lock");
  ASSERT_TRUE(other.lock());
  EXPECT_FALSE(StoreCustomColors({{0, QColor(1, 1, 1)}}, file));
  EXPECT_EQ(ReadCustomColors(file)[0], QColor(9, 9, 9));
}

// Two programs changing colours at the same time: every change of each
// survives, so the file ends with the last round of both.
TEST(CustomColors, TwoWritersLoseNothing) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Tarnim/CustomColors.conf");
  constexpr int kRounds = 25;
  std::vector<std::unique_ptr<QProcess>> writers;
  for (int id = 0; id < 2; ++id) {
    auto p = std::make_unique<QProcess>();
    p->setProgram(QCoreApplication::applicationFilePath());
    p->setArguments({"--color-writer", file, QString::number(id), QString::number(kRounds)});
    p->start();
    writers.push_back(std::move(p));
  }
  for (auto& p : writers) {
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  }
  const TCustomColors colors = ReadCustomColors(file);
  for (int index = 0; index < kCustomColorCount; ++index)
    EXPECT_EQ(colors[size_t(index)], WriterColor(index / 8, index, kRounds - 1)) << index;
  EXPECT_FALSE(QFile::exists(file + ".lock"));
}

// The colour dialog shows the shared colours and stores the ones the user
// changed, without touching the others.
TEST(CustomColors, TheDialogStoresWhatTheUserChanged) {
  ASSERT_TRUE(StoreCustomColors({{0, QColor(10, 20, 30)}, {1, QColor(40, 50, 60)}}));
  QColor shown;
  WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QColorDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    shown = QColorDialog::customColor(1);
    QColorDialog::setCustomColor(3, QColor(200, 100, 0));  // as "Add to Custom Colors" does
    dialog->setCurrentColor(QColor(1, 2, 3));
    dialog->accept();
  }, 500);
  EXPECT_EQ(ChooseColor(Qt::black, nullptr, "Color"), QColor(1, 2, 3));
  EXPECT_EQ(shown, QColor(40, 50, 60));
  WhenModal([&](QWidget* w) {
    // Meanwhile another program changes colour 1: it keeps its change.
    StoreCustomColors({{1, QColor(7, 7, 7)}});
    QColorDialog::setCustomColor(5, QColor(0, 0, 255));
    w->close();
  }, 500);
  EXPECT_FALSE(ChooseColor(Qt::black, nullptr).isValid());  // cancelled
  const TCustomColors colors = ReadCustomColors();
  EXPECT_EQ(colors[0], QColor(10, 20, 30));
  EXPECT_EQ(colors[1], QColor(7, 7, 7));
  EXPECT_EQ(colors[3], QColor(200, 100, 0));
  EXPECT_EQ(colors[5], QColor(0, 0, 255));
}

int main(int argc, char** argv) {
  if (argc == 5 && QByteArray(argv[1]) == "--color-writer") {
    QCoreApplication app(argc, argv);
    return RunWriter(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                     QByteArray(argv[4]).toInt());
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
