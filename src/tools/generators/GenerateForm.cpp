/*
 * Lets the user set up a texture and previews it in two stages: GeneratorNoise fills a cached
 * buffer, then ComposeTexture colours that noise and blends it over the picture. Params gathers
 * the controls into one value, KeyOf picks out the settings the noise depends on, and
 * GenerateTexture compares that key and the picture's size with the cache. Noise sliders empty the
 * cache before recomputing, while the other sliders go to the base class's refresh slots and leave
 * it alone. The relief window is passed in and its controls are read directly, so it must not be
 * null and must stay alive while this form uses it.
 */
#include "tools/generators/GenerateForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/random.h"
#include "shell/core/settings.h"
#include "shell/gradients/GradientBox.h"
#include "shell/gradients/GradientData.h"
#include "shell/widgets/NiceScrollBar.h"
#include "tools/generators/SmallReliefForm.h"

namespace {

TNiceScrollBar* Slider(QWidget* parent, const TSliderSpec& s) {
  auto* bar = new TNiceScrollBar(parent);
  bar->Setup(QString::fromUtf8(s.Caption), s.Min, s.Max, s.Step, s.Default, QString::fromUtf8(s.Hint));
  return bar;
}

// The stripe direction buttons show their stripes.
QIcon DirectionIcon(int direction) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QApplication::palette().color(QPalette::ButtonText), 1.6));
  for (int i = 0; i < 3; ++i) {
    // The strokes sit at 3.5, 8 and 12.5, so the middle one runs through the centre of the
    // 16-pixel icon. The slanted ones reach 6 to either side and are cut off at the icon's edge.
    const double c = 3.5 + 4.5 * i;
    switch (direction) {
      case sdHorizontal:
        p.drawLine(QPointF(1, c), QPointF(15, c));
        break;
      case sdVertical:
        p.drawLine(QPointF(c, 1), QPointF(c, 15));
        break;
      case sdSlash:
        p.drawLine(QPointF(c - 6, 15), QPointF(c + 6, 1));
        break;
      default:
        p.drawLine(QPointF(c - 6, 1), QPointF(c + 6, 15));
        break;
    }
  }
  return QIcon(pixmap);
}

// Indexed by the direction value itself, so the order has to follow the sd constants, not the
// order of the buttons.
constexpr const char* kDirectionHints[] = {"horizontal stripes", "diagonal stripes (/)", "vertical stripes",
                                           "diagonal stripes (\\)"};

// A noise slider's scroll codes that recompute (line steps, thumb released,
// end of scroll); dragging does not.
bool NoiseScrollRecomputes(int code) { return IsFinishingScroll(code); }

}  // namespace

TGenerateForm::TGenerateForm(TSmartToolFrame* frame, QWidget* parent, TSmallReliefForm* relief)
    : TSmartToolForm(frame, toolGenerate, parent), relief_(relief) {
  setWindowTitle(QStringLiteral("Generate"));
  // Seeds in the order clouds, marble, wood, skin; X before Y.
  for (int type : {genClouds, genMarble, genWood, genSkin})
    for (int& seed : Seeds[size_t(type)]) seed = ProgramRandom().Next(kSeedBound);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(3);
  FilterComboBox = new QComboBox(this);
  for (const char* name : kGeneratorNames) FilterComboBox->addItem(QString::fromUtf8(name));
  FilterComboBox->setToolTip(QStringLiteral("kind of texture"));
  layout->addWidget(FilterComboBox);

  FilterNotebook = new QStackedWidget(this);
  // Notebook order: clouds, marble, wood, skin (GeneratorPageTable).
  for (int type = 0; type < kGeneratorCount; ++type) pages_[size_t(type)] = MakePage(type);
  // The table gives the page number for a type; these loops look it up the other way round,
  // because a stacked widget numbers its pages in the order they are added.
  for (int page = 0; page < kGeneratorCount; ++page)
    for (int type = 0; type < kGeneratorCount; ++type)
      if (GeneratorPageTable[size_t(type)] == page) FilterNotebook->addWidget(pages_[size_t(type)].Page);
  layout->addWidget(FilterNotebook);

  TransNiceScrollBar = Slider(this, kGenTransparence);
  layout->addWidget(TransNiceScrollBar);
  auto* modeRow = new QHBoxLayout;
  auto* modeLabel = new QLabel(QStringLiteral("Mode:"), this);
  ModeComboBox = new QComboBox(this);
  for (const char* name : BlendModeNames) ModeComboBox->addItem(QString::fromUtf8(name));
  ModeComboBox->setToolTip(QStringLiteral("how the texture is laid over the picture"));
  modeLabel->setBuddy(ModeComboBox);
  modeRow->addWidget(modeLabel);
  modeRow->addWidget(ModeComboBox, 1);
  layout->addLayout(modeRow);
  auto* reliefRow = new QHBoxLayout;
  ReliefNiceScrollBar = Slider(this, kGenRelief);
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setArrowType(Qt::RightArrow);
  SpeedButton1->setToolTip(QStringLiteral("relief settings"));
  reliefRow->addWidget(ReliefNiceScrollBar, 1);
  reliefRow->addWidget(SpeedButton1, 0, Qt::AlignBottom);
  layout->addLayout(reliefRow);
  DiceNiceButton = new QPushButton(QStringLiteral("Randomize"), this);
  DiceNiceButton->setToolTip(QStringLiteral("new random noise"));
  layout->addWidget(DiceNiceButton);
  AddOkCancel(layout);
  setMinimumWidth(240);

  // The stored number is clamped, so a value outside the list still selects an existing generator.
  if (HasApplicationSettings())
    FilterComboBox->setCurrentIndex(
        std::clamp(ApplicationSettings().Filter.GeneratorType, 0, kGeneratorCount - 1));
  // The list's signal is not connected yet, so selecting the stored generator above neither
  // changes the page nor starts a preview. The page is therefore shown by hand.
  ShowPage();

  connect(FilterComboBox, &QComboBox::currentIndexChanged, this, &TGenerateForm::FilterComboBoxChange);
  WatchSlider(TransNiceScrollBar);
  WatchSlider(ReliefNiceScrollBar);
  connect(ModeComboBox, &QComboBox::currentIndexChanged, this, &TGenerateForm::GenerateTexture);
  connect(DiceNiceButton, &QPushButton::clicked, this, &TGenerateForm::DiceNiceButtonClick);
  // The position is read at the moment of the click, so the relief window opens at the mouse.
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(QCursor::pos()); });
  // The channel recomputes at once like the blend mode, while the relief window's sliders use the
  // same refresh slots as the sliders on this form.
  connect(relief_, &TSmallReliefForm::ChannelChange, this, &TGenerateForm::GenerateTexture);
  connect(relief_, &TSmallReliefForm::Change, this, &TSmartToolForm::ChangeRefresh);
  connect(relief_, &TSmallReliefForm::Scroll, this, &TSmartToolForm::ScrollRefresh);
}

// Builds one page with its default values and connects its controls. Controls the type does not
// use stay null, which is how Params knows to skip them. The page widget is the parent of its
// controls, so they are destroyed with it.
TGeneratorPage TGenerateForm::MakePage(int type) {
  TGeneratorPage g;
  const TGeneratorParams d = DefaultGeneratorParams(type);
  g.Page = new QWidget(this);
  g.Page->setObjectName(QString::fromUtf8(kGeneratorNames[size_t(type)]));
  auto* l = new QVBoxLayout(g.Page);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(3);
  g.Freq = new TNiceRangeBar(g.Page);
  g.Freq->Setup(QString::fromUtf8(kFrequencyCaption), kNoiseMinOctave, kNoiseMaxOctave, d.FreqMin, d.FreqMax,
                QStringLiteral("coarsest and finest noise"));
  g.Smooth = Slider(g.Page, kGenSmoothness);
  l->addWidget(g.Freq);
  l->addWidget(g.Smooth);
  WatchNoiseSlider(g.Freq);
  WatchNoiseSlider(g.Smooth);
  if (type == genMarble || type == genSkin) {
    g.Stripes = Slider(g.Page, kGenStripes);
    g.Amp = Slider(g.Page, kGenIntertwist);
    l->addWidget(g.Stripes);
    l->addWidget(g.Amp);
    WatchSlider(g.Stripes);
    WatchSlider(g.Amp);
  }
  if (type == genMarble) {
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    g.Direction = new QButtonGroup(g.Page);
    // Each button's id is its direction, which Params reads back through checkedId. The group is
    // exclusive by default, so checking one button releases the others.
    for (int dir : {sdHorizontal, sdSlash, sdVertical, sdBackslash}) {
      auto* b = new QToolButton(g.Page);
      b->setCheckable(true);
      b->setIcon(DirectionIcon(dir));
      b->setToolTip(QString::fromUtf8(kDirectionHints[dir]));
      b->setChecked(dir == d.Direction);
      g.Direction->addButton(b, dir);
      row->addWidget(b);
    }
    row->addStretch(1);
    l->addLayout(row);
    connect(g.Direction, &QButtonGroup::idClicked, this, &TGenerateForm::GenerateTexture);
  }
  if (type == genWood) {
    g.Rings = Slider(g.Page, kGenRings);
    l->addWidget(g.Rings);
    // The ring count goes into the wood noise itself, so this slider has to remake the noise.
    // Stripes and intertwist are applied later, when the noise is mapped to colours.
    WatchNoiseSlider(g.Rings);
  }
  g.Gradient = new TColorGradientBox(g.Page);
  g.Gradient->SetLibrary(&ColorGradientLibrary(), kGeneratorLibraryGroup[size_t(type)]);
  DefaultGeneratorGradient(type, g.Gradient->Gradient());
  g.Gradient->setToolTip(QStringLiteral("colours of the texture (click: the library, right click: more)"));
  l->addWidget(g.Gradient);
  l->addStretch(1);
  // Connected after the default gradient is filled in, so building the page does not ask for a
  // refresh.
  connect(g.Gradient, &TColorGradientBox::Changed, this, &TSmartToolForm::ChangeRefresh);
  return g;
}

// Takes a QObject because the two slider classes have separate Scroll signals; an object of
// another class is left unconnected.
void TGenerateForm::WatchNoiseSlider(QObject* slider) {
  auto scrolled = [this](int code) {
    if (!NoiseScrollRecomputes(code)) return;
    DiscardNoise();
    GenerateTexture();
  };
  if (auto* bar = qobject_cast<TNiceScrollBar*>(slider))
    connect(bar, &TNiceScrollBar::Scroll, this, scrolled);
  else if (auto* range = qobject_cast<TNiceRangeBar*>(slider))
    connect(range, &TNiceRangeBar::Scroll, this, scrolled);
}

void TGenerateForm::WatchSlider(TNiceScrollBar* slider) {
  connect(slider, &TNiceScrollBar::Change, this, &TSmartToolForm::ChangeRefresh);
  connect(slider, &TNiceScrollBar::Scroll, this, &TSmartToolForm::ScrollRefresh);
}

int TGenerateForm::GeneratorType() const {
  // An empty list reports index -1; the clamp keeps the result usable as an index into pages_ and
  // Seeds.
  return std::clamp(FilterComboBox->currentIndex(), 0, kGeneratorCount - 1);
}

TGeneratorParams TGenerateForm::Params() const {
  const int type = GeneratorType();
  const TGeneratorPage& g = pages_[size_t(type)];
  // Starting from the defaults gives the settings without a control on this page a defined value,
  // such as the stripes of clouds.
  TGeneratorParams p = DefaultGeneratorParams(type);
  p.FreqMin = g.Freq->Low();
  p.FreqMax = g.Freq->High();
  p.Smoothness = g.Smooth->Position();
  if (g.Rings) p.Rings = g.Rings->Position();
  if (g.Stripes) p.Stripes = g.Stripes->Position();
  if (g.Amp) p.Intertwist = g.Amp->Position();
  // checkedId is -1 when no button is checked, which becomes direction 0.
  if (g.Direction) p.Direction = std::max(0, g.Direction->checkedId());
  p.SeedX = Seeds[size_t(type)][0];
  p.SeedY = Seeds[size_t(type)][1];
  p.Transparence = TransNiceScrollBar->Position();
  p.Mode = ModeComboBox->currentIndex();
  p.Relief = ReliefNiceScrollBar->Position();
  p.ReliefChannel = relief_->Channel();
  p.ReliefAngle = relief_->AngleNiceScrollBar->Position();
  p.ReliefColors = relief_->ColorsNiceScrollBar->Position();
  return p;
}

// Rings count only for wood, the one type whose noise uses them. The picture's size is not part of
// the key; GenerateTexture checks it against the buffer. A new setting that alters the noise must
// be added here, or old noise would be reused.
TGenerateForm::TNoiseKey TGenerateForm::KeyOf(const TGeneratorParams& p) const {
  return {p.Type, p.FreqMin, p.FreqMax, p.Smoothness, p.Type == genWood ? p.Rings : 0, p.SeedX, p.SeedY};
}

void TGenerateForm::DiscardNoise() { noise_.Clear(); }

void TGenerateForm::GenerateTexture() {
  if (!IsActiveTool()) return;
  TMainForm* main = Main();
  // The progress bar and the status panel go back to rest, also when the
  // computation fails.
  struct TRestore {
    TMainForm* main;
    ~TRestore() {
      main->ShowStatus(2, QString());
      main->ProgressScale = 100;
      main->ProgressOffset = 0;
      main->SetProgress(1);
    }
  };
  TimedPreview([&] {
    TRestore restore{main};
    const TDIB& source = Source();
    const TGeneratorParams p = Params();
    const auto progress = [this](double f) { SetProgress(f); };
    // Moving the stripes slider leaves the key equal, so the buffer is reused and only
    // ComposeTexture runs. A different smoothness, seed or picture size makes new noise first.
    if (noise_.Empty() || noise_.Width != source.Width() || noise_.Height != source.Height() ||
        !(noiseKey_ == KeyOf(p))) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      // Noise takes 90 of the bar's 100 parts and composing the last 10, starting at 90. When the
      // noise is reused, this block is skipped and composing has the whole bar.
      main->ProgressScale = 90;
      ShowStatus(2, QStringLiteral("calculating texture..."));
      try {
        GeneratorNoise(p, source.Width(), source.Height(), noise_, progress);
      } catch (...) {
        // GeneratorNoise sets the buffer's size before filling it, and noiseKey_ still holds the
        // former settings. Without clearing, going back to those settings could accept half-made
        // noise as valid.
        noise_.Clear();
        QApplication::restoreOverrideCursor();
        throw;
      }
      QApplication::restoreOverrideCursor();
      // Recorded only after success, so the key describes the noise actually in the buffer.
      noiseKey_ = KeyOf(p);
      ++NoiseComputations;
      main->ProgressOffset = 90;
      main->ProgressScale = 10;
      // The noise is made once; only what follows decides whether sliders
      // stay live.
      RestartPreviewClock();
    }
    ShowStatus(2, TextureHasRelief(p) ? QStringLiteral("adding relief...")
                                      : QStringLiteral("transforming texture..."));
    const TGeneratorPage& g = pages_[size_t(p.Type)];
    ComposeTexture(source, noise_, g.Gradient->Gradient(), p, Result(), progress);
    return true;
  });
}

void TGenerateForm::ShowPage() {
  // Chosen by widget, not by number, because page order and type order differ.
  FilterNotebook->setCurrentWidget(pages_[size_t(GeneratorType())].Page);
  if (HasApplicationSettings()) ApplicationSettings().Filter.GeneratorType = GeneratorType();
}

void TGenerateForm::SetSubCommand(int sub) {
  // Subcommands count from 1, the reverse of SubCommand: 3 selects index 2. Values outside the
  // list, including 0, change nothing.
  if (sub < 1 || sub > kGeneratorCount) return;
  // The frame computes once the tool is open.
  const QSignalBlocker block(FilterComboBox);
  // With the list's signals blocked FilterComboBoxChange does not run, so discarding the noise and
  // showing the page are done here.
  if (FilterComboBox->currentIndex() != sub - 1) DiscardNoise();
  FilterComboBox->setCurrentIndex(sub - 1);
  ShowPage();
}

void TGenerateForm::FilterComboBoxChange() {
  ShowPage();
  // One past the live limit, so a short time measured for the previous generator does not count
  // for this one.
  Frame()->LastPreviewDuration = TSmartToolFrame::LivePreviewLimit + 1;
  DiscardNoise();
  GenerateTexture();
}

void TGenerateForm::DiceNiceButtonClick() {
  DiscardNoise();
  // Only the shown generator gets new seeds, X before Y; the others keep theirs, so returning to
  // one of them gives its former pattern.
  for (int& seed : Seeds[size_t(GeneratorType())]) seed = ProgramRandom().Next(kSeedBound);
  GenerateTexture();
}

void TGenerateForm::SpeedButton1Click(QPoint at) { relief_->ShowAt(at); }

void TGenerateForm::HideCompanionWindows() { relief_->hide(); }
