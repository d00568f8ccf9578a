#pragma once
// The about box, the maker's web addresses and the browser hand-over.
//
// The addresses are configuration values: the defaults below can be
// overridden in the [Links] group of Tarnim/Tessly.conf in the user's
// configuration folder (keys TarnimHomepage, TesslyHomepage, Support).
#include <QDialog>
#include <QString>

QString TarnimHomepage();
QString TesslyHomepage();
QString SupportAddress();
// The version shown in the about box and the system information.
QString ProgramVersion();
// Opens a web page in the user's browser.
void OpenWebPage(const QString& url);

class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* parent = nullptr);
};
