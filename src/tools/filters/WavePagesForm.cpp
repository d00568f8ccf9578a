/*
 * Builds the two wave pages and animates their waves while a button is held. Both use the form's
 * generator array, and each page randomizes and moves just the range first_ to last_ it gave the
 * base class. Press queues RunAnimation, which advances the phases, lets the form recompute and
 * processes events until Release clears animating_. Compute and RecipeStep both combine the
 * controls, read through Settings, with those generators.
 */
#include "tools/filters/WavePagesForm.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <string>

#include "tools/filters/PageControls.h"

namespace {

// The least time between two frame starts, which allows about 33 frames a second; a slow
// computation gives fewer.
constexpr int kFrameMilliseconds = 30;
constexpr const char* kAnimateCaption = "Animate";
constexpr const char* kAnimateFastCaption = "Animate fast";
constexpr const char* kHoldDownCaption = "Hold down";

// One period of the shape, drawn as the shape button's icon.
QIcon ShapeIcon(int shape) {
  QPixmap pixmap(28, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QApplication::palette().color(QPalette::ButtonText), 1.6));
  TWaveTable table;
  FillWaveTable(table, shape);
  QPainterPath path;
  for (int x = 0; x <= 26; ++x) {
    // The 27 points cover the table's 4096 steps. At x 26 the index would be 4096, one past the
    // last, so it is held at 4095. A table value of 0 lies at y 8, the middle of the icon, and
    // 4096 at y 2.
    const double y = 8 - 6.0 * table[size_t(std::min(4095, x * 4096 / 26))] / 4096.0;
    if (x == 0)
      path.moveTo(1 + x, y);
    else
      path.lineTo(1 + x, y);
  }
  p.drawPath(path);
  return QIcon(pixmap);
}

}  // namespace

// ---------------------------------------------------------------- TWavePageBase

TWavePageBase::TWavePageBase(TFilterAForm* form, int pageIndex, int first, int last)
    : TFilterPage(form, pageIndex), first_(first), last_(last) {}

// 50 frames in 2000 ms give 25 a second; before the first run elapsed_ is not positive and the
// rate is 0.
double TWavePageBase::AnimationRate() const { return elapsed_ > 0 ? frames_ * 1000.0 / double(elapsed_) : 0; }

QString TWavePageBase::GeneratorText() const {
  return QString::fromStdString(FormatGenerators(Form()->Generators, first_, last_));
}

// Called by each wave page while it fills its layout. The randomizeName becomes the button's
// object name, not its caption.
void TWavePageBase::AddAnimationButtons(QBoxLayout* layout, const char* randomizeName) {
  auto* row = new QHBoxLayout();
  AnimateButton = new QPushButton(QString::fromUtf8(kAnimateCaption), this);
  // The step is the factor by which RunAnimation multiplies a generator's speed: 1 here, 5 for the
  // fast button.
  AnimateButton->setProperty("step", 1);
  FastButton = new QPushButton(QString::fromUtf8(kAnimateFastCaption), this);
  FastButton->setProperty("step", 5);
  row->addWidget(AnimateButton);
  row->addWidget(FastButton);
  layout->addLayout(row);
  RandomizeButton = new QPushButton(QStringLiteral("Randomize"), this);
  RandomizeButton->setObjectName(QString::fromUtf8(randomizeName));
  layout->addWidget(RandomizeButton);
  // The generators in use can be handed to the command line.
  auto* copy = new QAction(QStringLiteral("Copy generators for tessly-cli"), RandomizeButton);
  RandomizeButton->addAction(copy);
  // With this policy a right click lists the button's actions, while a left click still
  // randomizes.
  RandomizeButton->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(copy, &QAction::triggered, this,
          [this] { QApplication::clipboard()->setText(QStringLiteral("--generators ") + GeneratorText()); });
  connect(RandomizeButton, &QPushButton::clicked, this, [this] { RandomizeClick(); });
  for (QPushButton* b : {AnimateButton, FastButton}) {
    const int tag = b->property("step").toInt();
    // The held button keeps its caption wide enough for both texts.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QString::fromUtf8(kHoldDownCaption)) + 24);
    // The button and its step are captured by value, as the loop variables are gone when the
    // signal comes.
    connect(b, &QPushButton::pressed, this, [this, b, tag] { Press(b, tag); });
    connect(b, &QPushButton::released, this, [this, b, tag] { Release(b, tag); });
  }
}

// Sets the flag first, so a loop that is still running goes on; a new one is queued just when none
// runs.
void TWavePageBase::Press(QPushButton* button, int tag) {
  button->setText(QString::fromUtf8(kHoldDownCaption));
  animating_ = true;
  // The loop starts once the press (mouse or space key) has been handled.
  if (!looping_)
    QMetaObject::invokeMethod(
        this, [this, tag] { RunAnimation(tag); }, Qt::QueuedConnection);
}

// Does not stop the loop itself: RunAnimation sees the cleared flag after the frame in hand.
void TWavePageBase::Release(QPushButton* button, int tag) {
  animating_ = false;
  button->setText(QString::fromUtf8(tag == 1 ? kAnimateCaption : kAnimateFastCaption));
}

void TWavePageBase::RunAnimation(int tag) {
  // Two quick presses can queue two calls, and processEvents below may deliver the second inside
  // the first. This test keeps the loops from nesting.
  if (looping_) return;
  looping_ = true;
  frames_ = 0;
  QElapsedTimer clock;
  clock.start();
  // Makes the first wait end at once: 0 - (-30) is 30, which is not below the limit.
  qint64 previous = -kFrameMilliseconds;
  // At least one frame, so a short click steps the waves once.
  do {
    // Waits by handling events, so the release of the button gets through, and sleeps 1 ms at a
    // time to spare the processor.
    while (clock.elapsed() - previous < kFrameMilliseconds) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (clock.elapsed() - previous < kFrameMilliseconds) QThread::msleep(1);
    }
    // Taken before the computation, whose time therefore counts: after a preview of 20 ms about 10
    // ms are waited, after one of 50 ms none.
    previous = clock.elapsed();
    for (int i = first_; i <= last_; ++i) {
      TWaveGenerator& g = Form()->Generators[size_t(i)];
      // The mask keeps the phase in 0..4095: phase 4090 with speed 3 and step 5 gives 4105, which
      // wraps to 9.
      g.Phase = (g.Phase + tag * g.Speed) & 4095;
    }
    Form()->UpdatePreview();
    ++frames_;
    // Needed even though the wait handles events: if a frame takes longer than the limit, the wait
    // is skipped and the release would not be seen.
    QCoreApplication::processEvents();
  } while (animating_ && Form()->IsActiveTool() && isVisible());
  elapsed_ = clock.elapsed();
  // The loop also ends when the tool or page is left with the button still down, so the flag is
  // cleared here too.
  animating_ = false;
  looping_ = false;
}

// Draws new values for this page's range; the sliders and boxes stay as they are.
void TWavePageBase::RandomizeClick() {
  RandomizeGenerators(Form()->Generators, first_, last_, ProgramRandom());
  Refresh();
}

// ---------------------------------------------------------------- TWavePage

TWavePage::TWavePage(TFilterAForm* form) : TWavePageBase(form, 1, kWave2DVertical, kWave2DHorizontal + 19) {
  // The range given to the base includes its last index, so it takes in twenty generators from
  // kWave2DHorizontal on.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  WaveFreqNiceScrollBar = AddRangeSlider(this, layout, kWaveFrequency);
  WaveAmpNiceScrollBar = AddRangeSlider(this, layout, kWaveAmplitude);
  WaveSmoothNiceScrollBar = AddSlider(this, layout, kWaveSmoothness);
  auto* shapes = new QHBoxLayout();
  // A QButtonGroup is exclusive by default, so one shape stays chosen.
  auto* group = new QButtonGroup(this);
  QToolButton* buttons[3];
  for (int i = 0; i < 3; ++i) {
    buttons[i] = new QToolButton(this);
    buttons[i]->setCheckable(true);
    buttons[i]->setIcon(ShapeIcon(i));
    buttons[i]->setIconSize(QSize(28, 16));
    buttons[i]->setToolTip(QString::fromUtf8(kWaveShapeHints[size_t(i)]));
    // The id is the shape number used by ShapeIcon, and idClicked hands it back to become shape_.
    group->addButton(buttons[i], i);
    shapes->addWidget(buttons[i]);
  }
  shapes->addStretch(1);
  SineWaveSpeedButton = buttons[0], ZigZagWaveSpeedButton = buttons[1], RectWaveSpeedButton = buttons[2];
  SineWaveSpeedButton->setChecked(true);
  layout->addLayout(shapes);
  auto* checks = new QHBoxLayout();
  WaveXCheckBox = new QCheckBox(QStringLiteral("horizontal"), this);
  WaveXCheckBox->setToolTip(QStringLiteral("lines are shifted horizontal"));
  WaveXCheckBox->setChecked(true);
  WaveYCheckBox = new QCheckBox(QStringLiteral("vertical"), this);
  WaveYCheckBox->setToolTip(QStringLiteral("rows are shifted vertical"));
  WaveYCheckBox->setChecked(true);
  checks->addWidget(WaveXCheckBox);
  checks->addWidget(WaveYCheckBox);
  checks->addStretch(1);
  layout->addLayout(checks);
  AddAnimationButtons(layout, "Button1");
  layout->addStretch(1);

  WatchSlider(WaveFreqNiceScrollBar);
  WatchSlider(WaveAmpNiceScrollBar);
  WatchSlider(WaveSmoothNiceScrollBar);
  connect(WaveFreqNiceScrollBar, &TNiceRangeBar::Change, this, [this] { WaveFreqNiceScrollBarChange(); });
  // Called once by hand, since the start values were set before the connection and sent no signal
  // to it.
  WaveFreqNiceScrollBarChange();
  connect(group, &QButtonGroup::idClicked, this, [this](int id) {
    shape_ = id;
    Refresh();
  });
  for (QCheckBox* c : {WaveXCheckBox, WaveYCheckBox})
    connect(c, &QCheckBox::clicked, this, [this] { Refresh(); });
}

void TWavePage::WaveFreqNiceScrollBarChange() {
  // One frequency has no higher ones to fade.
  WaveSmoothNiceScrollBar->setEnabled(WaveFreqNiceScrollBar->High() > WaveFreqNiceScrollBar->Low());
}

TWave2DSettings TWavePage::Settings() const {
  TWave2DSettings s;
  s.FreqMin = WaveFreqNiceScrollBar->Low();
  s.FreqMax = WaveFreqNiceScrollBar->High();
  s.AmpMin = WaveAmpNiceScrollBar->Low();
  s.AmpMax = WaveAmpNiceScrollBar->High();
  s.Smoothness = WaveSmoothNiceScrollBar->Position();
  s.Shape = shape_;
  s.Horizontal = WaveXCheckBox->isChecked();
  s.Vertical = WaveYCheckBox->isChecked();
  return s;
}

// The generators carry the phases that RunAnimation moves, so the picture changes from frame to
// frame while Settings stays the same.
int TWavePage::Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) {
  ComputeWave2DPage(source, result, wrap, Settings(), Form()->Generators, progress);
  return 0;
}

// ---------------------------------------------------------------- TWave3DPage

TWave3DPage::TWave3DPage(TFilterAForm* form) : TWavePageBase(form, 4, kWave3DX, kWaveGeneratorCount - 1) {
  // This page's range runs from kWave3DX to the last generator in the array.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  Wave3DFreqNiceScrollBar = AddRangeSlider(this, layout, kWave3DFrequency);
  Wave3DAmpNiceScrollBar = AddRangeSlider(this, layout, kWave3DAmplitude);
  Wave3DLightNiceScrollBar = AddSlider(this, layout, kWave3DLight);
  Wave3DSmoothNiceScrollBar = AddSlider(this, layout, kWave3DSmoothness);
  AddAnimationButtons(layout, "Button2");
  layout->addStretch(1);
  WatchSlider(Wave3DFreqNiceScrollBar);
  WatchSlider(Wave3DAmpNiceScrollBar);
  WatchSlider(Wave3DLightNiceScrollBar);
  WatchSlider(Wave3DSmoothNiceScrollBar);
}

TWave3DSettings TWave3DPage::Settings() const {
  TWave3DSettings s;
  s.FreqMin = Wave3DFreqNiceScrollBar->Low();
  s.FreqMax = Wave3DFreqNiceScrollBar->High();
  s.AmpMin = Wave3DAmpNiceScrollBar->Low();
  s.AmpMax = Wave3DAmpNiceScrollBar->High();
  s.Light = Wave3DLightNiceScrollBar->Position();
  s.Smoothness = Wave3DSmoothNiceScrollBar->Position();
  return s;
}

int TWave3DPage::Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) {
  ComputeWave3DPage(source, result, wrap, Settings(), Form()->Generators, progress);
  return 0;
}

namespace {
std::string Number(int v) { return std::to_string(v); }
std::string Flag(bool on) { return on ? "1" : "0"; }
}  // namespace

bool TWavePage::RecipeStep(TToolStep& step) const {
  const TWave2DSettings s = Settings();
  // A range slider has one option name, which becomes two options with "-min" and "-max" added.
  const std::string freq = kWaveFrequency.Option, amp = kWaveAmplitude.Option;
  step.Tool = "wave2d";
  // The generators are written out because they were drawn at random; the slider values alone
  // could not repeat the picture.
  step.Options = {{freq + "-min", Number(s.FreqMin)},     {freq + "-max", Number(s.FreqMax)},
                  {amp + "-min", Number(s.AmpMin)},       {amp + "-max", Number(s.AmpMax)},
                  {kWaveSmoothness.Option, Number(s.Smoothness)},
                  {"shape", kWaveShapeNames[size_t(s.Shape)]},
                  {"horizontal", Flag(s.Horizontal)},     {"vertical", Flag(s.Vertical)},
                  {"generators", GeneratorText().toStdString()}};
  return true;
}

// Works like the 2D page's step, with GeneratorText giving this page's own range of generators.
bool TWave3DPage::RecipeStep(TToolStep& step) const {
  const TWave3DSettings s = Settings();
  const std::string freq = kWave3DFrequency.Option, amp = kWave3DAmplitude.Option;
  step.Tool = "wave3d";
  step.Options = {{freq + "-min", Number(s.FreqMin)}, {freq + "-max", Number(s.FreqMax)},
                  {amp + "-min", Number(s.AmpMin)},   {amp + "-max", Number(s.AmpMax)},
                  {kWave3DLight.Option, Number(s.Light)},
                  {kWave3DSmoothness.Option, Number(s.Smoothness)},
                  {"generators", GeneratorText().toStdString()}};
  return true;
}
