#include "flag/app/Wimplix.h"

#include <QApplication>

#include "flag/app/FlagForm.h"

int RunWimplix(QApplication& app) {
  TFlagForm form;
  form.InitAnimator();
  // A file manager's "Open with" hands over one picture.
  for (const QString& arg : app.arguments().mid(1))
    if (!arg.startsWith('-')) {
      form.LoadFlagPicture(arg);
      break;
    }
  // Closing the control window ends the program, whatever other window
  // (the flag window, a dialog left open) is still around.
  QObject::connect(&form, &TFlagForm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  return app.exec();
}
