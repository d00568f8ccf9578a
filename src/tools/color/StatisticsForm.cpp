/*
 * Measures a picture and shows the outcome in a modal window. ShowStatistics has Measure store the
 * histogram, colour the average panel, write the HTML text and rate the seams, then sizes and
 * centres the window and blocks in exec. The drawing widget holds only a pointer into the form's
 * histogram, so a new histogram or channel goes through ChannelComboBoxChange, which repoints and
 * repaints it.
 */
#include "tools/color/StatisticsForm.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/widgets/WindowKinds.h"

namespace {
constexpr int kBarBase = 100;  // the row the bars stand on
}

TStatPaintBox::TStatPaintBox(QWidget* parent) : QWidget(parent) { setFixedSize(256, 104); }

// A bin's percentage, clamped to 0..100, is its bar's height in pixels. For b = 30 the background
// fills rows 0..69 and the bar rows 70..100, one row more than b because it includes the base row;
// b = 0 draws no bar at all. With Bins null only the background and the ramp appear.
void TStatPaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor face = palette().color(QPalette::Button);
  for (int i = 0; i < 256; ++i) {
    const int b = Bins ? std::clamp(Bins[i], 0, 100) : 0;
    if (b < 100) p.fillRect(i, 0, 1, kBarBase - b, face);
    if (b > 0) p.fillRect(i, kBarBase - b, 1, b + 1, Qt::black);
    p.fillRect(i, 102, 1, 2, QColor(i, i, i));
  }
}

TStatisticsForm::TStatisticsForm(QWidget* parent) : QDialog(parent) {
  MakeDialog(this);
  setWindowTitle(QStringLiteral("Statistics"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(4);

  auto* top = new QHBoxLayout;
  Label1 = new QLabel(QStringLiteral("Brightness:"), this);
  ChannelComboBox = new QComboBox(this);
  // The position of an item is the index of its table in histogram_.Bins, so the order must not
  // change alone.
  ChannelComboBox->addItems({QStringLiteral("all channels"), QStringLiteral("red channel"),
                             QStringLiteral("green channel"), QStringLiteral("blue channel")});
  ChannelComboBox->setCurrentIndex(0);
  top->addWidget(Label1);
  top->addWidget(ChannelComboBox, 1);
  layout->addLayout(top);

  StatPaintBox = new TStatPaintBox(this);
  StatPaintBox->Bins = histogram_.Bins[0];
  layout->addWidget(StatPaintBox, 0, Qt::AlignHCenter);

  Label2 = new QLabel(QStringLiteral("Average color HTML tag:"), this);
  layout->addWidget(Label2);
  auto* colorRow = new QHBoxLayout;
  HTMLCodeEdit = new QLineEdit(this);
  HTMLCodeEdit->setReadOnly(true);
  ColorPanel = new QLabel(QStringLiteral("Color"), this);
  ColorPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  ColorPanel->setAlignment(Qt::AlignCenter);
  ColorPanel->setAutoFillBackground(true);
  ColorPanel->setMinimumWidth(60);
  colorRow->addWidget(HTMLCodeEdit, 1);
  colorRow->addWidget(ColorPanel);
  layout->addLayout(colorRow);

  auto* bottom = new QHBoxLayout;
  SeamlessLabel = new QLabel(this);
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setDefault(true);
  bottom->addWidget(SeamlessLabel, 1);
  bottom->addWidget(OKButton, 0, Qt::AlignBottom);
  layout->addLayout(bottom);

  connect(ChannelComboBox, &QComboBox::currentIndexChanged, this, &TStatisticsForm::ChannelComboBoxChange);
  connect(OKButton, &QPushButton::clicked, this, [this] { done(1); });
}

void TStatisticsForm::ChannelComboBoxChange() {
  // Without a selection currentIndex is -1, which the clamp turns into table 0.
  StatPaintBox->Bins = histogram_.Bins[std::clamp(ChannelComboBox->currentIndex(), 0, 3)];
  StatPaintBox->update();
}

void TStatisticsForm::Measure(const TDIB& image) {
  histogram_ = ImageHistogram(image);
  // Keeps the channel chosen earlier and redraws it from the new numbers.
  ChannelComboBoxChange();
  const TColor c = histogram_.Average;
  QPalette pal = ColorPanel->palette();
  const QColor color(GetRValue(c), GetGValue(c), GetBValue(c));
  pal.setColor(QPalette::Window, color);
  // The caption stays readable on dark and light averages.
  pal.setColor(QPalette::WindowText, qGray(color.rgb()) < 128 ? Qt::white : Qt::black);
  ColorPanel->setPalette(pal);
  HTMLCodeEdit->setText(QString::fromStdString(HtmlColorAttribute(c)));
  // Must come before the label text, which reads the Scores of this measurement.
  const bool seamless = IsSeamless(image, Scores);
  SeamlessLabel->setText(
      QStringLiteral("%1\n(%2% horiz. / %3% vert.)")
          .arg(seamless ? QStringLiteral("image is seamless") : QStringLiteral("image is not seamless"))
          .arg(Scores.Horizontal)
          .arg(Scores.Vertical));
}

void TStatisticsForm::ShowStatistics(const TDIB& image) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Measure(image);
  QApplication::restoreOverrideCursor();
  // The seam text has just changed, so the size is settled before width and height are used for
  // centring.
  adjustSize();
  // Centres on the parent's screen, or on the primary one without a parent; with no screen the
  // window is not moved.
  if (QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()) {
    const QRect wa = screen->availableGeometry();
    move(wa.center() - QPoint(width() / 2, height() / 2));
  }
  exec();
}
