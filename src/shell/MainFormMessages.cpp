// The message wrappers of the main window's commands: the program's own
// message dialog, with the application title as caption.
#include "shell/DialogForm.h"
#include "shell/MainFormPrivate.h"

namespace mainform {

void Message(QWidget*, const QString& text) { ShowMessage(text); }

void Error(QWidget*, const QString& text) { ShowError(text); }

void MessageWithCaption(QWidget*, const QString& caption, const QString& text) { ShowMessage(caption, text); }

bool AskYesNo(QWidget*, const QString& text) { return ::AskYesNo(text); }

int AskYesNoCancel(QWidget*, const QString& text) {
  int r = AskButtons(text, dfYes | dfNo | dfCancel);
  return r == mrYes ? kResultYes : r == mrNo ? kResultNo : kResultCancel;
}

void Warning(QWidget*, const QString& text) { ShowWarning(text); }

}  // namespace mainform
