/*
 * Builds the ten option pages of the colour tool and turns their controls into one TRecolorParams,
 * which ComputeRecolor applies to the source. The combo box gives the mode, kRecolorPages maps it
 * to a notebook page, and control changes end in Calculate, which takes a new snapshot through
 * Params. Some results flow back into the controls: the average colours, the balanced grey weights
 * and the curve vertex numbers. Those updates are made silently or with signals blocked where they
 * would otherwise set off another round. RecipeStep writes the same snapshot as named text
 * options.
 */
#include "tools/color/RecolorForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <string>

#include "shell/SourceForm.h"
#include "shell/colors/ChannelSelector.h"
#include "shell/colors/CurveGrid.h"
#include "shell/gradients/GradientBox.h"
#include "shell/gradients/GradientData.h"
#include "shell/widgets/ColorChoice.h"
#include "shell/widgets/NiceScrollBar.h"

// The hue page's strip: above, the hue circle; below, where each hue goes.
class THuePaintBox : public QWidget {
 public:
  explicit THuePaintBox(QWidget* parent) : QWidget(parent) { setFixedHeight(20); }
  int Hue = 0;  // degrees
  bool Colorize = false, InvertHue = false;

 protected:
  // Paints 64 slices whose edges come from integer division of the whole width, so each slice
  // starts where the last one ended. At a width of 200 the first two cover 0 to 3 and 3 to 6, and
  // no gap is left by rounding.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int w = width(), h = height(), a = HueFromDegrees(Hue);
    for (int i = 0; i < 64; ++i) {
      const int x0 = i * w / 64, x1 = (i + 1) * w / 64;
      p.fillRect(x0, 0, x1 - x0, h / 2, ToQColor(HueColor(uint16_t(65535 - 1024 * i))));
      // The cast to uint16_t wraps the hue around its circle of 65536 steps. With a = 0 and no
      // inversion the value is -1 - 1024 * i, which wraps to 65535 - 1024 * i, the same hue as
      // above it. Inverted, the hues run the other way.
      const int below = InvertHue ? a + 1024 * i + 1 : a - 1024 * i - 1;
      if (!Colorize) p.fillRect(x0, h / 2, x1 - x0, h - h / 2, ToQColor(HueColor(uint16_t(below))));
    }
    // Colorizing gives the picture a single hue, so the lower half is one colour and InvertHue has
    // no effect on it. With a = 0 the value wraps to 32768, half way round the circle.
    if (Colorize) p.fillRect(0, h / 2, w, h - h / 2, ToQColor(HueColor(uint16_t(-a - 32768))));
    p.setPen(palette().mid().color());
    p.drawRect(0, 0, w - 1, h - 1);
  }
};

namespace {

// The spec that sets caption, range and default here also holds the option name that RecipeStep
// writes.
TNiceScrollBar* Slider(QWidget* parent, const TSliderSpec& s) {
  auto* bar = new TNiceScrollBar(parent);
  bar->Setup(QString::fromUtf8(s.Caption), s.Min, s.Max, s.Step, s.Default, QString::fromUtf8(s.Hint));
  return bar;
}

// The state is set before the caller connects anything, so the initial value starts no
// computation.
QCheckBox* Check(QWidget* parent, const char* caption, const char* hint = nullptr, bool on = false) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  if (hint) box->setToolTip(QString::fromUtf8(hint));
  box->setChecked(on);
  return box;
}

QVBoxLayout* PageLayout(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(3);
  return layout;
}

QPushButton* Swatch(QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setFixedSize(40, 24);
  return b;
}

void PaintSwatch(QPushButton* b, TColor c) {
  b->setStyleSheet(QString("background:%1;border:1px solid black").arg(ToQColor(c).name()));
  b->setToolTip(ToQColor(c).name());
}

}  // namespace

TRecolorForm::TRecolorForm(TSmartToolFrame* frame, QWidget* parent) : TSmartToolForm(frame, toolRecolor, parent) {
  setWindowTitle(QStringLiteral("Colors"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  RecolorComboBox = new QComboBox(this);
  for (const char* caption : kRecolorModeCaptions) RecolorComboBox->addItem(QString::fromUtf8(caption));
  RecolorComboBox->setMaxVisibleItems(kRecolorModeCount);
  layout->addWidget(RecolorComboBox);
  // The pages are all built at once, whatever mode is shown, because Params reads controls from
  // all of them. Their position in the list becomes the index that kRecolorPages refers to, so the
  // two must be changed together.
  RecolorNotebook = new QStackedWidget(this);
  // In the order of the page numbers.
  for (QWidget* page : {BrightnessContrastPage(), HueSatBriPage(), GradientPage(), ReplaceColorPage(),
                        ChannelMixerPage(), ColorizePage(), RgbCmyPage(), DesaturatePage(), AverageColorPage(),
                        CurvesPage()})
    RecolorNotebook->addWidget(page);
  layout->addWidget(RecolorNotebook);
  layout->addStretch(1);
  AddOkCancel(layout);
  setMinimumWidth(232);
  // Connected only now, because filling an empty combo box already changes its current index, and
  // the handler needs the finished notebook. The direct call after it then sets up the first page.
  connect(RecolorComboBox, &QComboBox::currentIndexChanged, this, &TRecolorForm::RecolorComboBoxChange);
  RecolorComboBoxChange();
}

// ------------------------------------------------------------------ pages

QWidget* TRecolorForm::BrightnessContrastPage() {
  // The page has no parent yet; the notebook takes ownership when the constructor adds it.
  auto* page = new QWidget;
  auto* l = PageLayout(page);
  GammaNiceScrollBar = Slider(page, kGammaSlider);
  BrightnessNiceScrollBar = Slider(page, kBrightnessSlider);
  ContrastNiceScrollBar = Slider(page, kContrastSlider);
  for (TNiceScrollBar* s : {GammaNiceScrollBar, BrightnessNiceScrollBar, ContrastNiceScrollBar}) {
    l->addWidget(s);
    connect(s, &TNiceScrollBar::Change, this, &TRecolorForm::Calculate);
  }
  auto* ignore = new QHBoxLayout;
  ignore->addWidget(new QLabel(QStringLiteral("Ignore channels:"), page));
  BrightnessChannelSelector = new TChannelSelector(page);
  BrightnessChannelSelector->AllowMultiSelect = true;
  BrightnessChannelSelector->SetChannelsVisible(kColorChannels);
  // The selection names the channels to skip, so an empty one means that no channel is left out.
  BrightnessChannelSelector->SetChannelsSelected(0);
  BrightnessChannelSelector->setToolTip(QStringLiteral("channels left as they are"));
  ignore->addWidget(BrightnessChannelSelector);
  ignore->addStretch(1);
  l->addLayout(ignore);
  auto* boxes = new QHBoxLayout;
  InversCheckBox = Check(page, "Invert", "invert selected channels");
  GrayCheckBox = Check(page, "Desaturate", "desaturate all channels");
  boxes->addWidget(InversCheckBox);
  boxes->addWidget(GrayCheckBox);
  boxes->addStretch(1);
  l->addLayout(boxes);
  connect(BrightnessChannelSelector, &TChannelSelector::Change, this, &TRecolorForm::Calculate);
  // The clicked signal comes from the user's action and not from setChecked, so code can set a box
  // without starting a computation.
  for (QCheckBox* b : {InversCheckBox, GrayCheckBox}) connect(b, &QCheckBox::clicked, this, &TRecolorForm::Calculate);
  return page;
}

QWidget* TRecolorForm::HueSatBriPage() {
  auto* page = new QWidget;
  auto* l = PageLayout(page);
  HueNiceScrollBar = Slider(page, kHueSlider);
  SaturationNiceScrollBar = Slider(page, kSaturationSlider);
  BrightNiceScrollBar = Slider(page, kBrightnessSlider);
  // The strip holds its own copies of hue, colorize and invert. HueChange, ColorizeCheckBoxClick
  // and the handler of the invert box must keep them in step with the controls.
  HuePaintBox = new THuePaintBox(page);
  l->addWidget(HueNiceScrollBar);
  l->addWidget(HuePaintBox);
  l->addWidget(SaturationNiceScrollBar);
  l->addWidget(BrightNiceScrollBar);
  InvertHueCheckBox = Check(page, "Invert hue", "invert hue only");
  InvertBriCheckBox = Check(page, "Invert brightness", "invert brightness only");
  ColorizeCheckBox = Check(page, "Colorize");
  auto* boxes = new QGridLayout;
  boxes->addWidget(InvertHueCheckBox, 0, 0);
  boxes->addWidget(ColorizeCheckBox, 0, 1);
  boxes->addWidget(InvertBriCheckBox, 1, 0, 1, 2);
  l->addLayout(boxes);
  // Only this page keeps to the live-preview limit: its pass is the costly one.
  for (TNiceScrollBar* s : {HueNiceScrollBar, SaturationNiceScrollBar, BrightNiceScrollBar}) {
    connect(s, &TNiceScrollBar::Change, this, &TRecolorForm::HueChange);
    connect(s, &TNiceScrollBar::Scroll, this, [this](int code) { ScrollRefresh(code); });
  }
  connect(InvertHueCheckBox, &QCheckBox::clicked, this, [this] {
    HuePaintBox->InvertHue = InvertHueCheckBox->isChecked();
    HuePaintBox->update();
    Calculate();
  });
  connect(InvertBriCheckBox, &QCheckBox::clicked, this, &TRecolorForm::Calculate);
  connect(ColorizeCheckBox, &QCheckBox::clicked, this, &TRecolorForm::ColorizeCheckBoxClick);
  return page;
}

QWidget* TRecolorForm::GradientPage() {
  auto* page = new QWidget;
  auto* l = PageLayout(page);
  GradientColorGradientBox = new TColorGradientBox(page);
  GradientColorGradientBox->SetLibrary(&ColorGradientLibrary(), 0);
  // Params takes just the colour part of the gradient, so opacity has no say in the result.
  GradientColorGradientBox->SetIgnoreOpacity(true);
  GradientColorGradientBox->setToolTip(QStringLiteral("click: choose a gradient; right click: edit, open, save"));
  AdjustLevelsCheckBox = Check(page, "Adjust levels", "stretch the brightness over the whole gradient");
  l->addWidget(new QLabel(QStringLiteral("Colours by brightness:"), page));
  l->addWidget(GradientColorGradientBox);
  l->addWidget(AdjustLevelsCheckBox);
  connect(GradientColorGradientBox, &TColorGradientBox::Changed, this, &TRecolorForm::Calculate);
  connect(AdjustLevelsCheckBox, &QCheckBox::clicked, this, &TRecolorForm::Calculate);
  return page;
}

QWidget* TRecolorForm::ReplaceColorPage() {
  auto* page = new QWidget;
  auto* l = PageLayout(page);
  auto* colours = new QHBoxLayout;
  OriginalColorChoice = new TColorChoice(QStringLiteral("Original color"), page);
  NewColorChoice = new TColorChoice(QStringLiteral("New color"), page);
  // The click arrives in SourcePointer, which sets this control.
  OriginalColorChoice->setToolTip(QStringLiteral("or click into the Image window"));
  colours->addWidget(OriginalColorChoice);
  colours->addWidget(NewColorChoice);
  l->addLayout(colours);
  ToleranceNiceScrollBar = Slider(page, kToleranceSlider);
  FuzzinessNiceScrollBar = Slider(page, kFuzzinessSlider);
  l->addWidget(ToleranceNiceScrollBar);
  l->addWidget(FuzzinessNiceScrollBar);
  for (TColorChoice* c : {OriginalColorChoice, NewColorChoice})
    connect(c, &TColorChoice::Change, this, &TRecolorForm::Calculate);
  for (TNiceScrollBar* s : {ToleranceNiceScrollBar, FuzzinessNiceScrollBar})
    connect(s, &TNiceScrollBar::Change, this, &TRecolorForm::Calculate);
  return page;
}

QWidget* TRecolorForm::ChannelMixerPage() {
  auto* page = new QWidget;
  auto* l = PageLayout(page);
  const char* groups[3] = {"Red channel", "Green channel", "Blue channel"};
  for (int g = 0; g < 3; ++g) {
    auto* box = new QGroupBox(QString::fromUtf8(groups[g]), page);
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(4, 2, 4, 2);
    bl->setSpacing(1);
    for (int k = 0; k < 3; ++k) {
      // The reference makes the assignment fill the member array slot itself. Slot 3 * g + k is
      // shared by the slider specs, Params and RecipeStep: the third slider of the green group, g
      // = 1 and k = 2, is slot 5 in each.
      TNiceScrollBar*& s = MixerNiceScrollBars[3 * g + k];
      s = Slider(box, kMixerSliders[3 * g + k]);
      bl->addWidget(s);
      connect(s, &TNiceScrollBar::Change, this, &TRecolorForm::Calculate);
    }
    l->addWidget(box);
  }
  return page;
}

QWidget* TRecolorForm::ColorizePage() {
  auto* page = new QWidget;
  auto* l = PageLayout(page);
  ColorizeColorChoice = new TColorChoice(QStringLiteral("Colorize"), page);
  // Taken from a default TRecolorParams, so the window and the computation start from the same
  // colour.
  ColorizeColorChoice->SetColor(TRecolorParams().ColorizeColor);
  ColorizeTypeComboBox = new QComboBox(page);
  // The index in this list is used directly as ColorizeType, so the captions must stay in the
  // order of the ct constants that RecipeStep compares with.
  for (const char* c : kColorizeTypeCaptions) ColorizeTypeComboBox->addItem(QString::fromUtf8(c));
  l->addWidget(ColorizeColorChoice, 0, Qt::AlignLeft);
  l->addWidget(ColorizeTypeComboBox);
  connect(ColorizeColorChoice, &TColorChoice::Change, this, &TRecolorForm::Calculate);
  connect(ColorizeTypeComboBox, &QComboBox::currentIndexChanged, this, &TRecolorForm::Calculate);
  return page;
}

QWidget* TRecolorForm::RgbCmyPage() {
  auto* page = new QWidget;
  auto* l = PageLayout(page);
  CMYCheckBox = Check(page, "Cyan / magenta / yellow");
  l->addWidget(CMYCheckBox);
  RedNiceScrollBar = Slider(page, kOffsetSliders[0]);
  GreenNiceScrollBar = Slider(page, kOffsetSliders[1]);
  BlueNiceScrollBar = Slider(page, kOffsetSliders[2]);
  for (TNiceScrollBar* s : {RedNiceScrollBar, GreenNiceScrollBar, BlueNiceScrollBar}) {
    l->addWidget(s);
    // The thumb colour depends on the slider's position, so it is renewed on each change, before
    // the picture is computed.
    connect(s, &TNiceScrollBar::Change, this, [this] {
      ColorOffsetButtons();
      Calculate();
    });
  }
  connect(CMYCheckBox, &QCheckBox::clicked, this, &TRecolorForm::CMYCheckBoxClick);
  // Has to come after the check box and the three sliders are created, since it reads them all.
  ColorOffsetButtons();
  return page;
}

QWidget* TRecolorForm::DesaturatePage() {
  auto* page = new QWidget;
  auto* l = PageLayout(page);
  GrayIntensityNiceScrollBar = Slider(page, kIntensitySlider);
  GrayRedNiceScrollBar = Slider(page, kGrayWeightSliders[0]);
  GrayGreenNiceScrollBar = Slider(page, kGrayWeightSliders[1]);
  GrayBlueNiceScrollBar = Slider(page, kGrayWeightSliders[2]);
  l->addWidget(GrayIntensityNiceScrollBar);
  // The intensity is not one of the balanced weights and goes straight to Calculate.
  connect(GrayIntensityNiceScrollBar, &TNiceScrollBar::Change, this, &TRecolorForm::Calculate);
  int channel = 0;
  for (TNiceScrollBar* s : {GrayRedNiceScrollBar, GrayGreenNiceScrollBar, GrayBlueNiceScrollBar}) {
    l->addWidget(s);
    // The channel number is captured by value, so the three handlers keep 0, 1 and 2 although the
    // counter moves on and ends with this function.
    connect(s, &TNiceScrollBar::Change, this, [this, channel] { GrayWeightChange(channel); });
    ++channel;
  }
  return page;
}

QWidget* TRecolorForm::AverageColorPage() {
  auto* page = new QWidget;
  auto* l = PageLayout(page);
  AverageColorChoice = new TColorChoice(QStringLiteral("Average color"), page);
  AverageColorChoice->SetColor(TRecolorParams().AverageColor);
  l->addWidget(AverageColorChoice, 0, Qt::AlignLeft);
  AllowLessContrastCheckBox = Check(page, "Allow less contr.", "the contrast may be lowered to reach the colour", true);
  AllowRGBShiftCheckBox = Check(page, "Allow RGB shift", "the channels may be shifted one by one", true);
  AllowHueShiftCheckBox = Check(page, "Allow hue shift", "the hue may be turned to the colour's");
  auto* grid = new QGridLayout;
  grid->addWidget(AllowLessContrastCheckBox, 0, 0);
  grid->addWidget(AllowRGBShiftCheckBox, 1, 0);
  grid->addWidget(AllowHueShiftCheckBox, 2, 0);
  CurrentUserColor = Swatch(page);
  NearestUserColor = Swatch(page);
  CurrentUserColor->setToolTip(QStringLiteral("the picture's average colour"));
  NearestLabel = new QLabel(QStringLiteral("New Color:"), page);
  grid->addWidget(new QLabel(QStringLiteral("Recent color:"), page), 0, 1);
  grid->addWidget(CurrentUserColor, 1, 1);
  grid->addWidget(NearestLabel, 2, 1);
  grid->addWidget(NearestUserColor, 3, 1);
  l->addLayout(grid);
  PaintSwatch(CurrentUserColor, currentUser_);
  PaintSwatch(NearestUserColor, nearestUser_);
  connect(AverageColorChoice, &TColorChoice::Change, this, &TRecolorForm::Calculate);
  for (QCheckBox* b : {AllowLessContrastCheckBox, AllowRGBShiftCheckBox, AllowHueShiftCheckBox})
    connect(b, &QCheckBox::clicked, this, &TRecolorForm::Calculate);
  connect(CurrentUserColor, &QPushButton::clicked, this, &TRecolorForm::CurrentUserColorClick);
  connect(NearestUserColor, &QPushButton::clicked, this, &TRecolorForm::NearestUserColorClick);
  return page;
}

QWidget* TRecolorForm::CurvesPage() {
  auto* page = new QWidget;
  auto* l = new QHBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QFrame(page);  // a single border around the 128 x 128 grid
  frame->setFrameShape(QFrame::Box);
  ChannelCurveGrid = new TCurveGrid(frame);
  ChannelCurveGrid->setFixedSize(128, 128);
  // Curve 0 (grey) comes with the grid; red, green and blue start hidden.
  const TCurveSet defaults = DefaultCurves();
  // AddCurve returns a reference to the new curve, which the default is written into. The
  // resulting order grey, red, green, blue is relied on by Params, by RecipeStep and by
  // CurvesChannelSelectorChanging.
  for (int k = 1; k < 4; ++k) ChannelCurveGrid->AddCurve() = defaults[size_t(k)];
  auto* fl = new QVBoxLayout(frame);
  fl->setContentsMargins(1, 1, 1, 1);
  fl->addWidget(ChannelCurveGrid);
  l->addWidget(frame, 0, Qt::AlignTop);
  auto* side = new QVBoxLayout;
  side->addWidget(new QLabel(QStringLiteral("Color cannels:"), page));
  CurvesChannelSelector = new TChannelSelector(page);
  CurvesChannelSelector->AllowMultiSelect = true;
  CurvesChannelSelector->SetChannelsVisible(kColorChannels | ChannelBit(ccGray));
  // Matches the grid's starting state, in which the grey curve is the visible one.
  CurvesChannelSelector->SetChannelsSelected(ChannelBit(ccGray));
  CurvesChannelSelector->setFixedWidth(80);
  // The proposed selection comes by reference, so the handler can correct it. Computing is left to
  // the separate Change connection below.
  CurvesChannelSelector->OnChanging = [this](TColorChannels o, TColorChannels& n) {
    CurvesChannelSelectorChanging(o, n);
  };
  side->addWidget(CurvesChannelSelector);
  CurveInputIntegerEdit = new QSpinBox(page);
  CurveOutputIntegerEdit = new QSpinBox(page);
  for (QSpinBox* box : {CurveInputIntegerEdit, CurveOutputIntegerEdit}) {
    // The boxes show the grid's 0 to 1 coordinates as 0 to 255. They stay disabled until
    // ChannelCurveGridMove reports a vertex they can stand for.
    box->setRange(0, 255);
    box->setEnabled(false);
  }
  side->addWidget(new QLabel(QStringLiteral("Input"), page));
  side->addWidget(CurveInputIntegerEdit);
  side->addWidget(new QLabel(QStringLiteral("Output"), page));
  side->addWidget(CurveOutputIntegerEdit);
  side->addStretch(1);
  l->addLayout(side);
  connect(CurvesChannelSelector, &TChannelSelector::Change, this, &TRecolorForm::Calculate);
  // The two integer arguments of the signal are dropped; the handler works with the fractional
  // position alone.
  connect(ChannelCurveGrid, &TCurveGrid::Move, this,
          [this](int mode, int, int, double x, double y) { ChannelCurveGridMove(mode, x, y); });
  connect(CurveInputIntegerEdit, &QSpinBox::valueChanged, this, &TRecolorForm::CurveInputIntegerEditChange);
  connect(CurveOutputIntegerEdit, &QSpinBox::valueChanged, this, &TRecolorForm::CurveOutputIntegerEditChange);
  return page;
}

// ------------------------------------------------------------ behaviour

TRecolorParams TRecolorForm::Params() const {
  // Collects the settings of all pages, not just the visible one; Mode tells the computation which
  // of them count. The gradient colours are the exception and are filled in only for the gradient
  // mode.
  TRecolorParams p;
  p.Mode = RecolorComboBox->currentIndex();
  p.Gamma = GammaNiceScrollBar->Position();
  p.Brightness = BrightnessNiceScrollBar->Position();
  p.Contrast = ContrastNiceScrollBar->Position();
  p.IgnoreChannels = BrightnessChannelSelector->ChannelsSelected() & kColorChannels;
  p.Invert = InversCheckBox->isChecked();
  p.Desaturate = GrayCheckBox->isChecked();
  p.Hue = HueNiceScrollBar->Position();
  p.Saturation = SaturationNiceScrollBar->Position();
  p.HueBrightness = BrightNiceScrollBar->Position();
  // The invert box is merely disabled while colorizing and may still be checked, so its state is
  // masked here. Calculate and RecipeStep both get the masked value.
  p.InvertHue = InvertHueCheckBox->isChecked() && !ColorizeCheckBox->isChecked();
  p.InvertBrightness = InvertBriCheckBox->isChecked();
  p.Colorize = ColorizeCheckBox->isChecked();
  p.Cmy = CMYCheckBox->isChecked();
  p.Offsets[0] = RedNiceScrollBar->Position();
  p.Offsets[1] = GreenNiceScrollBar->Position();
  p.Offsets[2] = BlueNiceScrollBar->Position();
  p.OriginalColor = OriginalColorChoice->Color();
  p.NewColor = NewColorChoice->Color();
  p.Tolerance = ToleranceNiceScrollBar->Position();
  p.Fuzziness = FuzzinessNiceScrollBar->Position();
  if (p.Mode == rmGradient) GradientColorGradientBox->Gradient().Color().GetColors(p.GradientColors);
  p.AdjustLevels = AdjustLevelsCheckBox->isChecked();
  p.ColorizeColor = ColorizeColorChoice->Color();
  p.ColorizeType = ColorizeTypeComboBox->currentIndex();
  p.Intensity = GrayIntensityNiceScrollBar->Position();
  p.GrayWeights[0] = GrayRedNiceScrollBar->Position();
  p.GrayWeights[1] = GrayGreenNiceScrollBar->Position();
  p.GrayWeights[2] = GrayBlueNiceScrollBar->Position();
  // The grid must hold at least four curves by now, which CurvesPage provides for.
  for (int k = 0; k < 4; ++k) p.Curves[size_t(k)] = ChannelCurveGrid->Curves()[size_t(k)];
  p.CurveChannels = CurvesChannelSelector->ChannelsSelected();
  for (int k = 0; k < 9; ++k) p.Mix[k] = MixerNiceScrollBars[k]->Position();
  p.AverageColor = AverageColorChoice->Color();
  p.AllowLessContrast = AllowLessContrastCheckBox->isChecked();
  p.AllowRgbShift = AllowRGBShiftCheckBox->isChecked();
  p.AllowHueShift = AllowHueShiftCheckBox->isChecked();
  return p;
}

void TRecolorForm::Calculate() {
  // The constructor also gets here, through RecolorComboBoxChange; nothing is computed unless this
  // is the active tool.
  if (!IsActiveTool()) return;
  const TRecolorParams p = Params();
  if (p.Mode == rmHueSaturation && !HuePageActive(p)) {
    // Nothing to do: the result is the source, and the time of the last
    // real computation still rules the live preview.
    Result() = Source();
    ShowResult();
    return;
  }
  TimedPreview([&] {
    SetProgress(0);
    // ComputeRecolor fills this in, so it can be shown only afterwards, and only the average mode
    // has swatches to show it in.
    TAverageMatch match;
    ComputeRecolor(Source(), p, Result(), &match, [this](double f) { SetProgress(f); });
    if (p.Mode == rmAverageColor) ShowAverageMatch(match, p.AverageColor);
    SetProgress(1);
    return true;
  });
}

// Asks for the page, not the mode. SourcePointer uses the same test, so the pick cursor appears
// just where a click is taken.
bool TRecolorForm::WantsPickCursor() const { return RecolorNotebook->currentIndex() == kRecolorPages[rmReplaceColor]; }

// Takes the colour under a press in the Image window as the original colour; codes other than 0
// are ignored. The rectangle is tested for being empty before its width and height are used as
// divisors, and the picture for being null before a pixel is read.
void TRecolorForm::SourcePointer(int code, QPoint p, QRect r) {
  if (code != 0 || !WantsPickCursor() || r.isEmpty() || !Frame()->ImageWindow()) return;
  const QImage& picture = Frame()->ImageWindow()->InImage()->Picture();
  if (picture.isNull()) return;
  // QRect::right() is left + width - 1, so after clamping the offset stays below the width and the
  // scaled index stays inside the picture.
  const int px = std::clamp(p.x(), r.left(), r.right()), py = std::clamp(p.y(), r.top(), r.bottom());
  // Scales from window to picture: with left 10, width 200 and a picture 800 wide, x = 60 gives 50
  // * 800 / 200 = 200, and the last column gives 199 * 800 / 200 = 796. The product is formed in
  // 64 bits so that it cannot overflow an int.
  const int u = int(int64_t(px - r.left()) * picture.width() / r.width());
  const int v = int(int64_t(py - r.top()) * picture.height() / r.height());
  // There is no call to Calculate here; the new preview depends on the Change connection made in
  // ReplaceColorPage.
  OriginalColorChoice->SetColor(FromQColor(picture.pixelColor(u, v)));
}

void TRecolorForm::RecolorComboBoxChange() {
  // A combo box without a selection reports -1, which would read before the start of the table, so
  // it is treated as mode 0.
  const int page = kRecolorPages[std::max(RecolorComboBox->currentIndex(), 0)];
  // The notebook takes the height of the page shown, not of its tallest page.
  for (int i = 0; i < RecolorNotebook->count(); ++i)
    RecolorNotebook->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                              i == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  // The size policies above must be set first, as the two adjustSize calls measure by them, the
  // notebook before the window around it.
  RecolorNotebook->setCurrentIndex(page);
  RecolorNotebook->adjustSize();
  adjustSize();
  // A taller page must not cover the Image window.
  KeepClearOfOthers();
  // Must follow setCurrentIndex, because WantsPickCursor looks at the page now shown.
  if (IsActiveTool() && Frame()->ImageWindow()) Frame()->ImageWindow()->SetPickCursor(WantsPickCursor());
  Calculate();
}

void TRecolorForm::HueChange() {
  // The strip is updated at once, while the picture goes through ChangeRefresh instead of a direct
  // Calculate, in line with this page's live-preview limit.
  HuePaintBox->Hue = HueNiceScrollBar->Position();
  HuePaintBox->update();
  ChangeRefresh();
}

// Colorizing shows the hue as 0..360 degrees (the position + 180) and is
// typed so too.
void TRecolorForm::ColorizeCheckBoxClick() {
  const bool on = ColorizeCheckBox->isChecked();
  // The box keeps its check mark while disabled, so the earlier choice is back when colorizing is
  // switched off.
  InvertHueCheckBox->setEnabled(!on);
  if (on)
    HueNiceScrollBar->SetValueDisplay([](int position) { return position + 180; });
  else
    HueNiceScrollBar->SetValueDisplay({});
  // Only the displayed number was shifted, for example -180 to 0 and 90 to 270; Params and the
  // strip go on using the plain position.
  HuePaintBox->Colorize = on;
  HuePaintBox->update();
  Calculate();
}

void TRecolorForm::CMYCheckBoxClick() {
  // Switching renames the sliders and recolours their thumbs but leaves their positions alone.
  // Params passes the same offsets with the Cmy flag changed, so a new computation is needed.
  const bool cmy = CMYCheckBox->isChecked();
  TNiceScrollBar* bars[3] = {RedNiceScrollBar, GreenNiceScrollBar, BlueNiceScrollBar};
  for (int k = 0; k < 3; ++k)
    bars[k]->SetCaption(QString::fromUtf8(cmy ? kCmyCaptions[k] : kOffsetSliders[k].Caption));
  ColorOffsetButtons();
  Calculate();
}

// Each slider's thumb in the colour it adds: black at -255, the channel's
// colour at 0, white at +255.
void TRecolorForm::ColorOffsetButtons() {
  const bool cmy = CMYCheckBox->isChecked();
  // Hues lie on a circle of 65536 steps, with red, green and blue a third apart. Each CMY hue is
  // its partner's plus 32768, wrapped: 21845 becomes 54613, and 43691 becomes 76459 - 65536 =
  // 10923.
  const uint16_t hues[3] = {uint16_t(cmy ? 32768 : 0), uint16_t(cmy ? 54613 : 21845),
                            uint16_t(cmy ? 10923 : 43691)};
  TNiceScrollBar* bars[3] = {RedNiceScrollBar, GreenNiceScrollBar, BlueNiceScrollBar};
  for (int k = 0; k < 3; ++k) {
    bars[k]->SetThumbColor(ToQColor(ChannelSliderColor(hues[k], bars[k]->Position())));
  }
}

void TRecolorForm::GrayWeightChange(int channel) {
  // All three weights are read, then BalanceGrayWeights adjusts them, told which one the user
  // moved. They are written back silently, since a Change from any of them would lead into this
  // method again, and one Calculate covers the lot.
  int w[3] = {GrayRedNiceScrollBar->Position(), GrayGreenNiceScrollBar->Position(),
              GrayBlueNiceScrollBar->Position()};
  BalanceGrayWeights(w, channel, grayLast_, grayBefore_);
  GrayRedNiceScrollBar->SetPositionSilently(w[0]);
  GrayGreenNiceScrollBar->SetPositionSilently(w[1]);
  GrayBlueNiceScrollBar->SetPositionSilently(w[2]);
  Calculate();
}

void TRecolorForm::ShowAverageMatch(const TAverageMatch& m, TColor target) {
  // The label tells whether the wanted colour was reached exactly or the swatch shows just the
  // closest one.
  NearestLabel->setText(m.Achievable == target ? QStringLiteral("New Color:") : QStringLiteral("Nearest possible:"));
  // Kept in members because the click handlers of the two swatches use them later.
  currentUser_ = m.Before, nearestUser_ = m.Achievable;
  PaintSwatch(CurrentUserColor, currentUser_);
  PaintSwatch(NearestUserColor, nearestUser_);
}

void TRecolorForm::CurrentUserColorClick() {
  // Relies on the Change connection of the colour control to recompute, and does nothing if that
  // colour is already the target.
  if (currentUser_ != AverageColorChoice->Color()) AverageColorChoice->SetColor(currentUser_);
}

void TRecolorForm::NearestUserColorClick() {
  // The picture on show already has this average, so the colour becomes the target with signals
  // blocked and nothing is recomputed. ShowAverageMatch therefore does not run, and the label has
  // to be set by hand.
  NearestLabel->setText(QStringLiteral("New Color:"));
  const QSignalBlocker quiet(AverageColorChoice);
  AverageColorChoice->SetColor(nearestUser_);
}

void TRecolorForm::GrayNumberBoxes() {
  // Both boxes stay off until the grid next reports a vertex that was not removed.
  for (QSpinBox* box : {CurveInputIntegerEdit, CurveOutputIntegerEdit}) box->setEnabled(false);
}

void TRecolorForm::CurvesChannelSelectorChanging(TColorChannels oldChannels, TColorChannels& newChannels) {
  // The corrected selection is written back through the reference before the curves are switched,
  // so the selector and the grid agree on what is visible.
  newChannels = CurvesChannelSelection(oldChannels, newChannels);
  std::vector<TGridCurve>& curves = ChannelCurveGrid->Curves();
  curves[0].Active = (newChannels & ChannelBit(ccGray)) != 0;
  curves[1].Active = (newChannels & ChannelBit(ccRed)) != 0;
  curves[2].Active = (newChannels & ChannelBit(ccGreen)) != 0;
  curves[3].Active = (newChannels & ChannelBit(ccBlue)) != 0;
  ChannelCurveGrid->update();
  // The vertex the numbers belonged to may be on a curve that has just been hidden.
  GrayNumberBoxes();
}

void TRecolorForm::ChannelCurveGridMove(int mode, double x, double y) {
  // After a removal there is no vertex for the numbers to describe. The picture is still
  // recomputed below, as the curve has changed shape.
  if (mode == cmVertexRemoved) {
    GrayNumberBoxes();
  } else {
    for (QSpinBox* box : {CurveInputIntegerEdit, CurveOutputIntegerEdit}) box->setEnabled(true);
    // Without the blockers setValue would call the edit handlers, which move the vertex to the
    // rounded position and so lose the exact one.
    const QSignalBlocker a(CurveInputIntegerEdit), b(CurveOutputIntegerEdit);
    // A box with the keyboard focus is left alone, so that typing is not overwritten by the move
    // it causes itself. The other is rounded to the nearest step: 0.5 * 255 = 127.5 shows as 128.
    if (!CurveInputIntegerEdit->hasFocus()) CurveInputIntegerEdit->setValue(int(std::lround(x * 255)));
    if (!CurveOutputIntegerEdit->hasFocus()) CurveOutputIntegerEdit->setValue(int(std::lround(y * 255)));
  }
  Calculate();
}

void TRecolorForm::CurveInputIntegerEditChange(int value) {
  double x, y;
  // Only x is replaced: typing 51 gives 51 / 255 = 0.2, while y goes back exactly as the grid
  // reported it. Note that y is passed before x. With no vertex selected the number changes
  // nothing.
  if (ChannelCurveGrid->SelectedVertexPosition(x, y)) ChannelCurveGrid->MoveSelectedVertex(1.0 / 255, y, value / 255.0);
}

void TRecolorForm::CurveOutputIntegerEditChange(int value) {
  double x, y;
  // The mirror case: y comes from the box and x is handed back unrounded.
  if (ChannelCurveGrid->SelectedVertexPosition(x, y)) ChannelCurveGrid->MoveSelectedVertex(1.0 / 255, value / 255.0, x);
}

// Describes the current settings as a command step. A false return means that they cannot be
// expressed so; the default branch returns it after Tool and the mode were already written, so
// callers must go by the return value and not by the contents of step.
bool TRecolorForm::RecipeStep(TToolStep& step) const {
  const TRecolorParams p = Params();
  // The gradient page's gradient comes from the library, not from a file
  // the command could name.
  if (p.Mode == rmGradient) return false;
  auto number = [](int v) { return std::to_string(v); };
  auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
  auto color = [](TColor c) {
    // Eight bytes hold the # sign, six hex digits and the closing zero; red 255, green 128, blue 0
    // gives #FF8000.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return std::string(text);
  };
  step.Tool = "recolor";
  auto& o = step.Options;
  // The assignment drops any options left in step; the cases below append to this list, so the
  // mode stays first.
  o = {{"mode", kRecolorModeNames[p.Mode]}};
  switch (p.Mode) {
    case rmBrightnessContrast: {
      // Joins the ignored channels with commas, so red and blue give "red,blue". With none ignored
      // the option is still written, with an empty value.
      std::string ignored;
      for (int k = 0; k < 3; ++k)
        if (p.IgnoreChannels & ChannelBit(TColorChannel(k)))
          ignored += (ignored.empty() ? "" : ",") + std::string(k == 0 ? "red" : k == 1 ? "green" : "blue");
      o.insert(o.end(), {{kGammaSlider.Option, number(p.Gamma)},
                         {kBrightnessSlider.Option, number(p.Brightness)},
                         {kContrastSlider.Option, number(p.Contrast)},
                         {"ignore-channels", ignored},
                         {"invert", flag(p.Invert)},
                         {"desaturate", flag(p.Desaturate)}});
      break;
    }
    case rmHueSaturation:
      // The brightness option has the same name as in the brightness and contrast mode, because
      // both pages use kBrightnessSlider; the mode option tells them apart.
      o.insert(o.end(), {{kHueSlider.Option, number(p.Hue)},
                         {kSaturationSlider.Option, number(p.Saturation)},
                         {kBrightnessSlider.Option, number(p.HueBrightness)},
                         {"invert-hue", flag(p.InvertHue)},
                         {"invert-brightness", flag(p.InvertBrightness)},
                         {"colorize", flag(p.Colorize)}});
      break;
    case rmRgbCmy:
      o.push_back({"cmy", flag(p.Cmy)});
      for (int k = 0; k < 3; ++k) o.push_back({kOffsetSliders[k].Option, number(p.Offsets[k])});
      break;
    case rmReplaceColor:
      o.insert(o.end(), {{"original-color", color(p.OriginalColor)},
                         {"new-color", color(p.NewColor)},
                         {kToleranceSlider.Option, number(p.Tolerance)},
                         {kFuzzinessSlider.Option, number(p.Fuzziness)}});
      break;
    case rmColorize:
      o.push_back({"colorize-color", color(p.ColorizeColor)});
      // Any type other than dark or bright is written as "all".
      o.push_back({"colorize-type", p.ColorizeType == ctDarkColors ? "dark" : p.ColorizeType == ctBrightColors ? "bright" : "all"});
      break;
    case rmDesaturate:
      o.push_back({kIntensitySlider.Option, number(p.Intensity)});
      for (int k = 0; k < 3; ++k) o.push_back({kGrayWeightSliders[k].Option, number(p.GrayWeights[k])});
      break;
    case rmCurves: {
      static const char* const kCurves[4] = {"curve-gray", "curve-red", "curve-green", "curve-blue"};
      for (int k = 0; k < 4; ++k) {
        // Curves of unselected channels are left out. Grey comes first here, so the others are
        // shifted by one: k = 2 is TColorChannel(1), green.
        if (!(p.CurveChannels & ChannelBit(k == 0 ? ccGray : TColorChannel(k - 1)))) continue;
        std::string vertices;
        for (const TCurveVertex& v : p.Curves[size_t(k)].Vertices) {
          char pair[64];
          // Vertices are written as input:output pairs on the 0 to 255 scale, so a straight line
          // from corner to corner gives "0:0,255:255". Seventeen significant digits let a double
          // be read back exactly, and two such numbers with the colon fit into 64 bytes.
          std::snprintf(pair, sizeof pair, "%.17g:%.17g", v.X * 255, v.Y * 255);
          vertices += (vertices.empty() ? "" : ",") + std::string(pair);
        }
        o.push_back({kCurves[k], vertices});
      }
      break;
    }
    case rmChannelMixer:
      // Uses the slot order of ChannelMixerPage, so names and values belong together.
      for (int k = 0; k < 9; ++k) o.push_back({kMixerSliders[k].Option, number(p.Mix[k])});
      break;
    case rmAverageColor:
      o.insert(o.end(), {{"average-color", color(p.AverageColor)},
                         {"allow-less-contrast", flag(p.AllowLessContrast)},
                         {"allow-rgb-shift", flag(p.AllowRgbShift)},
                         {"allow-hue-shift", flag(p.AllowHueShift)}});
      break;
    // A mode without a case here is refused instead of being written with its mode name alone.
    default:
      return false;
  }
  return true;
}
