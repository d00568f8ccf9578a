/*
 * Builds the decoration tool's window and the small window of the second light, and repaints the
 * picture when their controls change. Params gathers the controls of both windows into one
 * DecoParams, and DecorateImage hands it to ComputeDecoration together with the program's random
 * generator, seeded with DecoSeed. Because the seed stays until "Randomize" draws another, a new
 * colour or transparence leaves the items where they are. The index of DecoComboBox serves as the
 * kind, as the Notebook page and as the saved setting, so these must keep one order.
 */
#include "tools/decoration/DecoForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/random.h"
#include "shell/core/settings.h"
#include "shell/widgets/ColorChoice.h"
#include "shell/widgets/NiceScrollBar.h"

namespace {

// The texts go through fromUtf8 because some captions hold a degree sign. The bar belongs to
// parent, so callers keep the pointer without deleting it.
TNiceScrollBar* Slider(QWidget* parent, const char* caption, const TSliderRange& r, const char* hint) {
  auto* bar = new TNiceScrollBar(parent);
  bar->Setup(QString::fromUtf8(caption), r.Min, r.Max, r.Step, r.Default, QString::fromUtf8(hint));
  return bar;
}

QCheckBox* Check(QWidget* parent, const char* caption) {
  return new QCheckBox(QString::fromUtf8(caption), parent);
}

}  // namespace

// ---------------------------------------------------------------- TSmallBubbleForm

TSmallBubbleForm::TSmallBubbleForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  // Qt::Tool makes this a window of its own even though it has a parent, which still owns it.
  setWindowTitle(QStringLiteral("Second light source"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(3);
  SecondLightCheckBox = Check(this, "Enabled");
  SecondColorChoice = new TColorChoice(QStringLiteral("Color"), this);
  SecondColorChoice->SetColor(DecoParams().SecondColor);
  AngleNiceScrollBar = Slider(this, "Angle: <pos>°", kSecondLightAngle, "direction of the second light");
  InclinationNiceScrollBar =
      Slider(this, "Inclination: <pos>°", kSecondLightInclination, "height of the second light");
  layout->addWidget(SecondLightCheckBox);
  layout->addWidget(SecondColorChoice);
  layout->addWidget(AngleNiceScrollBar);
  layout->addWidget(InclinationNiceScrollBar);
  setMinimumWidth(250);  // room for its caption in the title bar

  // Passed on for checking and unchecking alike, since switching the light off changes the picture
  // too. The clicked signal comes only from the user, not from setChecked in code.
  connect(SecondLightCheckBox, &QCheckBox::clicked, this, &TSmallBubbleForm::EnabledClick);
  // While the light is off its colour and angles have no effect on the drops, so changes to them
  // are swallowed here and cost no computation. The new values are still read once the light is
  // enabled.
  auto changed = [this] {
    if (SecondLightCheckBox->isChecked()) emit Change();
  };
  auto scrolled = [this](int code) {
    if (SecondLightCheckBox->isChecked()) emit Scroll(code);
  };
  connect(SecondColorChoice, &TColorChoice::Change, this, changed);
  for (TNiceScrollBar* bar : {AngleNiceScrollBar, InclinationNiceScrollBar}) {
    connect(bar, &TNiceScrollBar::Change, this, changed);
    connect(bar, &TNiceScrollBar::Scroll, this, scrolled);
  }
}

// ActivationChange arrives on gaining and on losing activation, hence the test of isActiveWindow.
// Hiding keeps the controls and their values, which TDecoForm::Params goes on reading.
void TSmallBubbleForm::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) hide();
  QWidget::changeEvent(e);
}

// ---------------------------------------------------------------- TDecoForm

TDecoForm::TDecoForm(TSmartToolFrame* frame, QWidget* parent, TSmallBubbleForm* bubble)
    : TSmartToolForm(frame, toolDecoration, parent), bubble_(bubble) {
  setWindowTitle(QStringLiteral("Decoration"));
  // Supplies the starting colour and the starting ends of the two range bars; the single sliders
  // take theirs from the Default of their TSliderRange.
  const DecoParams d;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->setSpacing(3);

  auto* top = new QHBoxLayout;
  DecoComboBox = new QComboBox(this);
  // The position in this list becomes DecoParams::Kind and the page of Notebook. A new kind
  // therefore needs its entry, its page and its constant at the same index, and a wider clamp
  // where the setting is restored.
  DecoComboBox->addItems({QStringLiteral("Stars"), QStringLiteral("Water drops"), QStringLiteral("Spots")});
  DecoComboBox->setToolTip(QStringLiteral("kind of decoration"));
  DecoSpeedButton = new QToolButton(this);
  DecoSpeedButton->setText(QStringLiteral("..."));
  DecoSpeedButton->setToolTip(QStringLiteral("Second light source"));
  top->addWidget(DecoComboBox, 1);
  top->addWidget(DecoSpeedButton);
  layout->addLayout(top);

  QuantityNiceScrollBar = Slider(this, "Quantity: <pos>", kDecoQuantity, "number of items");
  SizeNiceScrollBar = new TNiceRangeBar(this);
  SizeNiceScrollBar->Setup(QStringLiteral("Size: <min>-<max>"), kDecoSize.Min, kDecoSize.Max, d.SizeMin,
                           d.SizeMax, QStringLiteral("smallest and largest size"));
  TransparenceNiceScrollBar =
      Slider(this, "Transparence: <pos>%", kDecoTransparence, "transparence of the items");
  // The angle (stars, drops) and the inner size (spots) share one place.
  AngleNiceScrollBar = Slider(this, "Angle: <pos>°", kDecoAngle, "direction of the rays or of the light");
  InnerSizeNiceScrollBar = new TNiceRangeBar(this);
  InnerSizeNiceScrollBar->Setup(QStringLiteral("Inner size: <min>-<max>%"), kDecoInnerSize.Min,
                                kDecoInnerSize.Max, d.InnerMin, d.InnerMax,
                                QStringLiteral("size of the hole"));
  layout->addWidget(QuantityNiceScrollBar);
  layout->addWidget(SizeNiceScrollBar);
  layout->addWidget(TransparenceNiceScrollBar);
  auto* shared = new QStackedWidget(this);
  shared->addWidget(AngleNiceScrollBar);
  shared->addWidget(InnerSizeNiceScrollBar);
  layout->addWidget(shared);

  auto* colourRow = new QHBoxLayout;
  DecoColorChoice = new TColorChoice(QStringLiteral("Color"), this);
  DecoColorChoice->SetColor(d.Color);
  OverlapCheckBox = Check(this, "Overlapping");
  OverlapCheckBox->setToolTip(QStringLiteral("items may overlap"));
  colourRow->addWidget(DecoColorChoice);
  colourRow->addStretch(1);
  colourRow->addWidget(OverlapCheckBox, 0, Qt::AlignBottom);
  layout->addLayout(colourRow);

  // The page builders also create the check boxes and sliders of their kind and store them in the
  // members. They must run before the connections below, which would otherwise use pointers that
  // were not set yet.
  Notebook = new QStackedWidget(this);
  Notebook->addWidget(StarsPage());
  Notebook->addWidget(DropsPage());
  Notebook->addWidget(SpotsPage());
  layout->addWidget(Notebook);

  DiceNiceButton = new QPushButton(QStringLiteral("Randomize"), this);
  DiceNiceButton->setToolTip(QStringLiteral("new positions and sizes"));
  layout->addWidget(DiceNiceButton);
  AddOkCancel(layout);
  status_ = AddStatusBar(layout);
  setMinimumWidth(232);

  // Restored before any signal is connected, so this neither starts a computation nor writes the
  // settings back. The price is that the pages and the "..." button must be matched to the combo
  // box by hand further down. A stored kind outside the list is pulled in: 7 becomes 2, the spots.
  if (HasApplicationSettings()) {
    const TFilterSettings& s = ApplicationSettings().Filter;
    DecoComboBox->setCurrentIndex(std::clamp(s.DecoType, 0, 2));
    OverlapCheckBox->setChecked(s.DecoOverlapMode);
  }
  connect(DecoComboBox, &QComboBox::currentIndexChanged, this, &TDecoForm::DecoComboBoxChange);
  connect(DecoComboBox, &QComboBox::currentIndexChanged, shared,
          [this, shared](int i) { shared->setCurrentIndex(i == decoSpots ? 1 : 0); });
  // Same choice as in the handler above, for the index that was set before it was connected: stars
  // and drops show page 0 with the angle, spots page 1 with the inner size.
  shared->setCurrentIndex(DecoComboBox->currentIndex() == decoSpots ? 1 : 0);
  for (TNiceScrollBar* bar : {QuantityNiceScrollBar, TransparenceNiceScrollBar, AngleNiceScrollBar,
                              InclinationNiceScrollBar, SpotSizeNiceScrollBar, SpotBrightnessNiceScrollBar})
    ConnectSlider(bar);
  for (TNiceRangeBar* bar : {SizeNiceScrollBar, InnerSizeNiceScrollBar}) {
    connect(bar, &TNiceRangeBar::Change, this, &TSmartToolForm::ChangeRefresh);
    connect(bar, &TNiceRangeBar::Scroll, this, &TSmartToolForm::ScrollRefresh);
  }
  connect(DecoColorChoice, &TColorChoice::Change, this, &TDecoForm::DecorateImage);
  for (QCheckBox* box : {DoubleRayCheckBox, StarCircleCheckBox, StarEqualCheckBox, SpotFadeCheckBox})
    connect(box, &QCheckBox::toggled, this, &TDecoForm::DecorateImage);
  // The choice is saved even when the tool is inactive and DecorateImage returns without
  // computing.
  connect(OverlapCheckBox, &QCheckBox::toggled, this, [this](bool on) {
    if (HasApplicationSettings()) ApplicationSettings().Filter.DecoOverlapMode = on;
    DecorateImage();
  });
  connect(DiceNiceButton, &QPushButton::clicked, this, &TDecoForm::RandomizeButtonClick);
  connect(DecoSpeedButton, &QToolButton::clicked, this, [this] { DecoSpeedButtonClick(QCursor::pos()); });
  // Enabling the second light recomputes directly, while its sliders and colour take the same
  // refresh route as the sliders of this window.
  connect(bubble_, &TSmallBubbleForm::EnabledClick, this, &TDecoForm::DecorateImage);
  connect(bubble_, &TSmallBubbleForm::Change, this, &TSmartToolForm::ChangeRefresh);
  connect(bubble_, &TSmallBubbleForm::Scroll, this, &TSmartToolForm::ScrollRefresh);
  // Completes the start state for the restored kind, as DecoComboBoxChange would, but without a
  // computation.
  Notebook->setCurrentIndex(DecoComboBox->currentIndex());
  DecoSpeedButton->setVisible(DecoComboBox->currentIndex() == decoWaterDrops);
}

QWidget* TDecoForm::StarsPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Stars"));
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  DoubleRayCheckBox = Check(page, "Double ray");
  StarCircleCheckBox = Check(page, "Circle");
  StarEqualCheckBox = Check(page, "Equal brightness");
  for (QCheckBox* c : {DoubleRayCheckBox, StarCircleCheckBox, StarEqualCheckBox}) l->addWidget(c);
  l->addStretch(1);
  return page;
}

// The drawing takes 90 minus the inclination as its tilt, so a higher slider value moves the
// highlight closer to the middle of the drop.
QWidget* TDecoForm::DropsPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("WaterDrops"));
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(3);
  InclinationNiceScrollBar = Slider(page, "Inclination: <pos>°", kDecoInclination, "height of the light");
  SpotSizeNiceScrollBar = Slider(page, "Spot Size: <pos>%", kDecoSpotSize, "size of the highlight's spot");
  SpotBrightnessNiceScrollBar =
      Slider(page, "Spot Brightness: <pos>%", kDecoSpotBrightness, "brightness of the highlight's spot");
  for (QWidget* w : {InclinationNiceScrollBar, SpotSizeNiceScrollBar, SpotBrightnessNiceScrollBar})
    l->addWidget(w);
  return page;
}

QWidget* TDecoForm::SpotsPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Spots"));
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  SpotFadeCheckBox = Check(page, "Fade");
  l->addWidget(SpotFadeCheckBox);
  l->addStretch(1);
  return page;
}

void TDecoForm::ConnectSlider(TNiceScrollBar* bar) {
  connect(bar, &TNiceScrollBar::Change, this, &TSmartToolForm::ChangeRefresh);
  connect(bar, &TNiceScrollBar::Scroll, this, &TSmartToolForm::ScrollRefresh);
}

// Reads the controls of all kinds, also those on hidden pages, so their values survive a change of
// kind and ComputeDecoration uses just what the chosen kind needs. The second light comes from the
// other window, which must exist but need not be visible.
DecoParams TDecoForm::Params() const {
  DecoParams p;
  p.Kind = DecoComboBox->currentIndex();
  p.Quantity = QuantityNiceScrollBar->Position();
  p.SizeMin = SizeNiceScrollBar->Low();
  p.SizeMax = SizeNiceScrollBar->High();
  p.Transparence = TransparenceNiceScrollBar->Position();
  p.Color = DecoColorChoice->Color();
  p.Angle = AngleNiceScrollBar->Position();
  p.InnerMin = InnerSizeNiceScrollBar->Low();
  p.InnerMax = InnerSizeNiceScrollBar->High();
  p.Overlapping = OverlapCheckBox->isChecked();
  p.DoubleRay = DoubleRayCheckBox->isChecked();
  p.Circle = StarCircleCheckBox->isChecked();
  p.EqualBrightness = StarEqualCheckBox->isChecked();
  p.Inclination = InclinationNiceScrollBar->Position();
  p.SpotSize = SpotSizeNiceScrollBar->Position();
  p.SpotBrightness = SpotBrightnessNiceScrollBar->Position();
  p.SpotFade = SpotFadeCheckBox->isChecked();
  p.SecondLight = bubble_->SecondLightCheckBox->isChecked();
  p.SecondColor = bubble_->SecondColorChoice->Color();
  p.SecondAngle = bubble_->AngleNiceScrollBar->Position();
  p.SecondInclination = bubble_->InclinationNiceScrollBar->Position();
  return p;
}

void TDecoForm::DecorateImage() {
  // Controls can change while another tool is active; their values are then kept for the next
  // computation.
  if (!IsActiveTool()) return;
  TimedPreview([this] {
    // Must stay alive until ComputeDecoration has returned, because the placement draws from this
    // same generator. Equal seeds and equal parameters give equal positions and sizes.
    TSeededRandomScope seeded(ProgramRandom(), DecoSeed);
    const DecoParams p = Params();
    // Gets the number of items placed. Without overlapping, the placement stops at the first item
    // that finds no room in 100 tries, so 40 asked and 25 placed shows "Items: 25 of 40".
    const int n =
        ComputeDecoration(Source(), p, ProgramRandom(), Result(), [this](double f) { SetProgress(f); });
    // Without overlapping, crowded pictures take fewer items than asked.
    status_->setText(n < p.Quantity ? QStringLiteral("Items: %1 of %2").arg(n).arg(p.Quantity)
                                    : QStringLiteral("Items: %1").arg(n));
    return true;
  });
}

void TDecoForm::DecoComboBoxChange() {
  const int kind = DecoComboBox->currentIndex();
  if (HasApplicationSettings()) ApplicationSettings().Filter.DecoType = kind;
  Notebook->setCurrentIndex(kind);
  DecoSpeedButton->setVisible(kind == decoWaterDrops);
  // The second light applies to drops alone, so its window must not stay open once its button is
  // gone.
  if (kind != decoWaterDrops) bubble_->hide();
  DecorateImage();
}

// The draw continues the program's own random sequence, because DecorateImage gives the generator
// its state back after each run. Otherwise each new seed would follow from the one before.
void TDecoForm::RandomizeButtonClick() {
  DecoSeed = uint32_t(ProgramRandom().Next(kDecoSeedBound));
  DecorateImage();
}

void TDecoForm::DecoSpeedButtonClick(QPoint at) {
  // The button is hidden for the other kinds; this also covers direct calls.
  if (DecoComboBox->currentIndex() != decoWaterDrops) return;
  // Lays the window out first, so that the size measured next is the one it will have.
  bubble_->adjustSize();
  const QSize size = bubble_->frameGeometry().size();
  // Finds no screen when the point lies outside all of them; the screen of this window then serves
  // instead.
  QScreen* screen = QGuiApplication::screenAt(at);
  if (!screen) screen = this->screen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    // Moves the window to the other side of the pointer instead of pushing it along the edge. With
    // a right edge at 1919, a click at 1800 and a width of 260, 2060 is too far, so the window
    // starts at 1540.
    if (at.x() + size.width() > area.right()) at.rx() -= size.width();
    if (at.y() + size.height() > area.bottom()) at.ry() -= size.height();
  }
  bubble_->move(at);
  bubble_->show();
  bubble_->raise();
  // The window closes itself on losing activation, so it has to become active first for a click
  // elsewhere to dismiss it.
  bubble_->activateWindow();
}

// Only hides the window: the second light stays enabled and keeps its values for the next
// computation.
void TDecoForm::HideCompanionWindows() { bubble_->hide(); }

QString TDecoForm::StatusText() const { return status_->text(); }
