// Tessly: an editor for seamless, tileable textures.
#include <QApplication>

#include "shell/Startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Tarnim"));
  QApplication::setApplicationName(QStringLiteral("Tessly"));
  return RunTessly(app);
}
