#include <QApplication>

#include "flag/app/Wimplix.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Wimplix");
  QApplication::setOrganizationName("Tarnim");
  return RunWimplix(app);
}
