// The message wrappers of the main window's commands.
#include <QMessageBox>

#include "shell/MainFormPrivate.h"

namespace mainform {

namespace {
QString Title() { return QStringLiteral("Tessly"); }
}  // namespace

void Message(QWidget* parent, const QString& text) { QMessageBox::information(parent, Title(), text); }

void MessageWithCaption(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::information(parent, caption, text);
}

bool AskYesNo(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, Title(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

int AskYesNoCancel(QWidget* parent, const QString& text) {
  auto r =
      QMessageBox::question(parent, Title(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  return r == QMessageBox::Yes ? kResultYes : r == QMessageBox::No ? kResultNo : kResultCancel;
}

void Warning(QWidget* parent, const QString& text) { QMessageBox::warning(parent, QString(), text); }

}  // namespace mainform
