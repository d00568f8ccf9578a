/*
 * Answers the information switches or else sets up the application's identity and settings
 * location, then hands control to RunWimplix.
 */
#include <QApplication>

#include "common/programinfo.h"
#include "common/version.h"
#include "flag/app/Wimplix.h"
#include "shell/widgets/ProgramIcon.h"
#include "shell/widgets/UserFolders.h"

// The settings path is spelled out here, so it has to change along with the names set in main.
static const char* const kHelp =
    "Usage: wimplix [PICTURE]\n"
    "Animates a picture as a waving flag and saves it as a looping animated GIF.\n"
    "A picture named here opens instead of the built-in one.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Settings: ~/.config/Tarnim/Wimplix.ini; when a file named \"portable\" lies\n"
    "beside the program, the folder \"settings\" beside it holds them instead.\n";

int main(int argc, char** argv) {
  // A negative code means no switch was answered. This comes before QApplication, so --help works
  // without a display.
  if (const int code = AnswerInfoSwitches(argc, argv, "wimplix", kHelp); code >= 0) return code;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Wimplix");
  QApplication::setOrganizationName("Tarnim");
  QApplication::setApplicationVersion(QStringLiteral(TESSLY_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.tarnim.Wimplix"));
  UsePortableSettings();
  SetProgramIcon("org.tarnim.Wimplix");
  return RunWimplix(app);
}
