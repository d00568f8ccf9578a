/*
 * Shows the about box and supplies the web addresses, version text and browser hand-over. Each
 * address is looked up in the user's settings by Link, with a built-in default, and the form puts
 * the results into a rich-text label beside a logo painted in code.
 */
#include "shell/AboutForm.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

#include "common/version.h"
#include "shell/WallPaper.h"
#include "shell/core/WallPaperRender.h"
#include "shell/widgets/QtDIB.h"
#include "shell/widgets/WindowKinds.h"

namespace {

// The fallback applies only when the key is absent; a key present with an empty value yields an
// empty string.
QString Link(const char* key, const char* fallback) {
  QSettings conf(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarnim"),
                 QStringLiteral("Tessly"));
  return conf.value(QStringLiteral("Links/%1").arg(QLatin1String(key)), QString::fromLatin1(fallback))
      .toString();
}

// The logo: a small seamless tile repeated 2 x 2, drawn here.
QPixmap Logo() {
  TDIB tile = ColorizeTile(MakeBackgroundTile(48), RGB(70, 120, 200), 220);
  QImage img = ToQImage(tile);
  // Twice the 48-pixel tile each way; the tiling covers every pixel, so the pixmap needs no fill
  // beforehand.
  QPixmap pm(96, 96);
  QPainter p(&pm);
  p.drawTiledPixmap(pm.rect(), QPixmap::fromImage(img));
  // The dotted lines mark the seams where the four tiles meet.
  p.setPen(QPen(Qt::white, 1, Qt::DotLine));
  p.drawLine(48, 0, 48, 96);
  p.drawLine(0, 48, 96, 48);
  return pm;
}

}  // namespace

QString TarnimHomepage() { return Link("TarnimHomepage", "https://www.tarnim.example/"); }
QString TesslyHomepage() { return Link("TesslyHomepage", "https://www.tarnim.example/tessly/"); }
QString SupportAddress() { return Link("Support", "support@tarnim.example"); }

QString ProgramVersion() { return QStringLiteral(TESSLY_VERSION); }

void OpenWebPage(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Tessly"));
  setObjectName(QStringLiteral("AboutForm"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* logo = new QLabel(this);
  logo->setPixmap(Logo());
  row->addWidget(logo);
  auto* text = new QLabel(this);
  text->setTextFormat(Qt::RichText);
  text->setOpenExternalLinks(true);
  // Configured addresses are escaped because they land in HTML. The single arg call replaces all
  // markers in one pass, so a "%3" inside an address is not taken for a marker.
  text->setText(
      QStringLiteral("<h2>Tessly</h2><p>the texture maker</p>"
                     "<p>Version %1</p>"
                     "<p><a href=\"%2\">%2</a><br><a href=\"mailto:%3\">%3</a></p>")
          .arg(ProgramVersion(), TesslyHomepage().toHtmlEscaped(), SupportAddress().toHtmlEscaped()));
  row->addWidget(text, 1);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  MakeFixedDialog(this);
  KeepTitleVisible(this);
}
