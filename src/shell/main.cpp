// Tessly: an editor for seamless, tileable textures.
#include <QApplication>

#include "common/programinfo.h"
#include "common/version.h"
#include "shell/Startup.h"
#include "shell/widgets/ProgramIcon.h"
#include "shell/widgets/UserFolders.h"

static const char* const kHelp =
    "Usage: tessly [PICTURE]...\n"
    "An editor for seamless, tileable textures. Every picture named opens in a\n"
    "tab of its own; a tool-settings file (.tsx) is opened into its tool.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Settings: ~/.config/Tarnim/Tessly/Settings.xml; when a file named \"portable\"\n"
    "lies beside the program, the folder \"settings\" beside it holds them instead.\n";

int main(int argc, char** argv) {
  // A result of zero or more is the exit code and ends the program before QApplication exists, so
  // this path needs no display. A negative one lets the start go on.
  if (const int code = AnswerInfoSwitches(argc, argv, "tessly", kHelp); code >= 0) return code;
  QApplication app(argc, argv);
  // Qt builds its settings and data paths from these two names, so they are set before the later
  // calls that may ask for such paths.
  QApplication::setOrganizationName(QStringLiteral("Tarnim"));
  QApplication::setApplicationName(QStringLiteral("Tessly"));
  QApplication::setApplicationVersion(QStringLiteral(TESSLY_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.tarnim.Tessly"));
  UsePortableSettings();
  SetProgramIcon("org.tarnim.Tessly");
  return RunTessly(app);
}
