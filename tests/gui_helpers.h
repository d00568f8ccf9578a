#pragma once
// Answering the modal windows a GUI test opens: message boxes, file and
// colour dialogs. Each helper is armed before the call that shows the
// window and acts from the event loop the window runs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace guitest {

// Runs action on the next modal window as soon as it is shown; gives up
// after triesLeft polls of 10 ms (two seconds by default).
inline void WhenModal(std::function<void(QWidget*)> action, int triesLeft = 200) {
  QTimer::singleShot(10, [action = std::move(action), triesLeft]() mutable {
    if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible())
      action(w);
    else if (triesLeft > 0)
      WhenModal(std::move(action), triesLeft - 1);
  });
}

// Every text the window shows (labels, buttons...), joined by '|'.
inline QString ShownTexts(QWidget* w) {
  QStringList texts;
  for (QWidget* c : w->findChildren<QWidget*>())
    if (c->property("text").isValid()) texts << c->property("text").toString();
  return texts.join(QLatin1Char('|'));
}

// Closes a window by its first visible button, or closes it outright.
inline void CloseModal(QWidget* w) {
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
    if (b->isVisible()) {
      b->click();
      return;
    }
  w->close();
}

// Closes the next modal window by its first visible button and keeps the
// texts it showed in *seen.
inline void CloseWhenModal(QString* seen) {
  WhenModal([seen](QWidget* w) {
    *seen = ShownTexts(w);
    CloseModal(w);
  });
}

// Clicks the button of the next modal window whose caption (without "&") is
// `caption`; the window's texts go to *seen when given.
inline void ClickWhenModal(const QString& caption, QString* seen = nullptr) {
  WhenModal([caption, seen](QWidget* w) {
    if (seen) *seen = ShownTexts(w);
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      if (QString(b->text()).remove(QLatin1Char('&')) == caption && b->isVisible()) {
        b->click();
        return;
      }
    ADD_FAILURE() << "no button " << caption.toStdString() << " in " << w->metaObject()->className();
    w->close();
  });
}

// Accepts a file dialog with `path` typed into its name field, as a user
// would (selectFile() races the dialog's file-system model and may leave it
// open), or with the name it proposes when `path` is empty. A dialog that
// stays open is a failure and is rejected, so the test cannot hang on it.
inline void AcceptFileDialog(QFileDialog* dialog, const QString& path = {}) {
  if (!path.isEmpty()) {
    dialog->setDirectory(QFileInfo(path).absolutePath());
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit) {
      ADD_FAILURE() << "the file dialog has no name field";
      dialog->reject();
      return;
    }
    edit->setText(QFileInfo(path).fileName());
  }
  QMetaObject::invokeMethod(dialog, "accept");
  if (dialog->isVisible()) {
    ADD_FAILURE() << "the file dialog did not take " << path.toStdString();
    dialog->reject();
  }
}

// Accepts the next modal window, which must be a file dialog, as above; the
// name it proposed goes to *proposed when given.
inline void AcceptFileDialogWhenModal(const QString& path = {}, QString* proposed = nullptr) {
  WhenModal([path, proposed](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (!dialog) {
      ADD_FAILURE() << "expected a file dialog, got " << w->metaObject()->className();
      w->close();
      return;
    }
    if (proposed) *proposed = dialog->selectedFiles().value(0);
    AcceptFileDialog(dialog, path);
  });
}

// A GUI test program's main as Tessly itself starts: offscreen unless a
// display is asked for (xvfb-run with QT_QPA_PLATFORM=xcb), under Tessly's
// organisation and application names.
inline int RunTesslyGuiTests(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Tarnim"));
  QApplication::setApplicationName(QStringLiteral("Tessly"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace guitest
