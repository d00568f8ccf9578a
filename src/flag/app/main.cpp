#include <QApplication>

#include "flag/app/FlagForm.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Wimplix");
  QApplication::setOrganizationName("Tarnim");
  TFlagForm form;
  form.InitAnimator();
  return app.exec();
}
