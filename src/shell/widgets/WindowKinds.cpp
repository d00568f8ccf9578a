#include "shell/widgets/WindowKinds.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFontMetrics>
#include <QLayout>

void MakeDialog(QDialog* dialog) { dialog->setWindowFlags(kDialogFlags); }

void MakeFixedDialog(QDialog* dialog) {
  MakeDialog(dialog);
  if (QLayout* layout = dialog->layout()) layout->setSizeConstraint(QLayout::SetFixedSize);
}

void KeepTitleVisible(QWidget* window) {
  QString title = window->windowTitle();
  const QString program = QGuiApplication::applicationDisplayName();
  // The desktop shows "Title — Program" unless the title ends with it.
  if (!program.isEmpty() && !title.endsWith(program)) title += QStringLiteral(" \u2014 ") + program;
  QFont font = QApplication::font();
  font.setBold(true);
  // Title bars put an icon and up to three buttons beside the title.
  constexpr int kDecorations = 4 * 22 + 16;
  const int needed = QFontMetrics(font).horizontalAdvance(title) + kDecorations;
  // A layout that fixes the window's size to its own hint overrides the
  // window's minimum: a strut widens the hint instead.
  if (auto* box = qobject_cast<QBoxLayout*>(window->layout());
      box && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop)) {
    const QMargins margins = box->contentsMargins();
    box->addStrut(needed - margins.left() - margins.right());
  }
  if (window->minimumWidth() < needed) window->setMinimumWidth(needed);
}
