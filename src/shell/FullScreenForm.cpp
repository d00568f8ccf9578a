/*
 * Covers the window with one child view showing the bitmap and lets the view's paint hook draw
 * four sample lines over it. The context menu switches or recolours that text, and both paths end
 * in SetTextShown, which keeps text_, the menu's check mark and the repaint in step.
 */
#include "shell/FullScreenForm.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "shell/WallPaper.h"
#include "shell/widgets/CustomColors.h"

const char* const TFullScreenForm::kSampleText = "The quick brown fox jumps over the lazy dog.";

TFullScreenForm::TFullScreenForm(const QImage& bitmap, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // Qt deletes the window once it closes, so it must be created with new, and a holder needs a
  // guarded pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("FullScreenForm"));
  setWindowTitle(QStringLiteral("Tessly"));
  view_ = new TWallPaper(this);
  view_->SetScrollable(true);
  view_->SetBitmap(bitmap);
  view_->ScrollTo(0, 0);
  view_->OnPaint = [this](TWallPaper*, QPainter& p) {
    if (!text_) return;
    // Four lines, largest first, the first 100 pixels above the bottom.
    int y = height() - 100;
    for (int px : {21, 18, 15, 12}) {
      QFont font(QStringLiteral("Arial"));
      font.setPixelSize(px);
      p.setFont(font);
      p.setPen(color_);
      QFontMetrics fm(font);
      int w = fm.horizontalAdvance(QString::fromLatin1(kSampleText));
      // drawText takes the baseline, so the ascent is added to y, which is the top of the line.
      p.drawText((width() - w) / 2, y + fm.ascent(), QString::fromLatin1(kSampleText));
      y += fm.height();
    }
  };
  menu_ = new QMenu(this);
  menu_->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
  textAction_ = menu_->addAction(QStringLiteral("&Text"), this, [this] { SetTextShown(!text_); });
  textAction_->setCheckable(true);
  menu_->addAction(QStringLiteral("Text &color..."), this, [this] {
    QColor c = ChooseColor(color_, this, QStringLiteral("Color selection"));
    // An invalid colour leaves both the colour and the text's visibility as they were.
    if (c.isValid()) SetTextColor(c);
  });
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { menu_->popup(view_->mapToGlobal(at)); });
}

void TFullScreenForm::SetTextShown(bool on) {
  text_ = on;
  textAction_->setChecked(on);
  view_->update();
}

void TFullScreenForm::SetTextColor(const QColor& color) {
  color_ = color;
  SetTextShown(true);
}

void TFullScreenForm::keyPressEvent(QKeyEvent*) { close(); }

void TFullScreenForm::mouseDoubleClickEvent(QMouseEvent*) { close(); }

// No layout manages the view, so it has to follow each resize here.
void TFullScreenForm::resizeEvent(QResizeEvent*) { view_->setGeometry(rect()); }
