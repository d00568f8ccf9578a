/*
 * Runs the fade tool's panel: it gathers the options, keeps the crop rectangle and fade bands, and
 * computes the preview. Check boxes and sliders are the source of the flags and percentages, while
 * params_ holds the bands in pixels, which the size computation may adjust and hand back. Changes
 * arrive from the panel, from the pointer on the Image window or from the crop window; each
 * updates the bands if needed, then the sizes, and then asks for a refresh. CropRect must be
 * current before bands are derived, as they are fractions of its sides.
 */
#include "tools/seamless/FadeForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "shell/SourceForm.h"
#include "shell/widgets/NiceScrollBar.h"
#include "tools/seamless/CropForm.h"

TFadeForm::TFadeForm(TSmartToolFrame* frame, QWidget* parent) : TSmartToolForm(frame, toolFade, parent) {
  setWindowTitle(QStringLiteral("Tessly"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->setSpacing(3);
  auto* grid = new QGridLayout;
  auto check = [this](const char* caption, const char* hint, bool on) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), this);
    c->setToolTip(QString::fromUtf8(hint));
    c->setChecked(on);
    return c;
  };
  XFadeCheckBox = check("fade horiz.", "apply horizontal fading", true);
  YFadeCheckBox = check("fade vert.", "apply vertical fading", true);
  XMirrorCheckBox = check("mirror horiz.", "apply horizontal reflection", false);
  YMirrorCheckBox = check("mirror vert.", "apply vertical reflection", false);
  AreaCheckBox = check("Static area", "specify an area without fading", false);
  grid->addWidget(XFadeCheckBox, 0, 0);
  grid->addWidget(YFadeCheckBox, 1, 0);
  grid->addWidget(XMirrorCheckBox, 0, 1);
  grid->addWidget(YMirrorCheckBox, 1, 1);
  layout->addLayout(grid);
  layout->addWidget(AreaCheckBox);
  StaticXNiceScrollBar = new TNiceScrollBar(this);
  StaticXNiceScrollBar->Setup(QStringLiteral("Static X: <pos>%"), 0, 100, 1, 50,
                              QStringLiteral("change width of the static area"));
  StaticYNiceScrollBar = new TNiceScrollBar(this);
  StaticYNiceScrollBar->Setup(QStringLiteral("Static Y: <pos>%"), 0, 100, 1, 50,
                              QStringLiteral("change height of the static area"));
  layout->addWidget(StaticXNiceScrollBar);
  layout->addWidget(StaticYNiceScrollBar);
  auto* cropRow = new QHBoxLayout;
  CropButton = new QPushButton(QStringLiteral("Crop image"), this);
  UncropButton = new QPushButton(QStringLiteral("Uncrop image"), this);
  cropRow->addWidget(CropButton);
  cropRow->addWidget(UncropButton);
  layout->addLayout(cropRow);
  AddOkCancel(layout);
  status_ = AddStatusBar(layout);
  setMinimumWidth(232);

  connect(XFadeCheckBox, &QCheckBox::clicked, this, &TFadeForm::FadeCheckBoxClick);
  connect(YFadeCheckBox, &QCheckBox::clicked, this, &TFadeForm::FadeCheckBoxClick);
  // Connected to toggled, unlike the others: clicked is not emitted by setChecked, and
  // SetStaticFromPoint relies on setChecked to run this handler.
  connect(AreaCheckBox, &QCheckBox::toggled, this, &TFadeForm::FadeCheckBoxClick);
  connect(XMirrorCheckBox, &QCheckBox::clicked, this, &TFadeForm::MirrorCheckBoxClick);
  connect(YMirrorCheckBox, &QCheckBox::clicked, this, &TFadeForm::MirrorCheckBoxClick);
  connect(StaticXNiceScrollBar, &TNiceScrollBar::Change, this, [this] { StaticNiceScrollBarChange(true); });
  connect(StaticYNiceScrollBar, &TNiceScrollBar::Change, this, [this] { StaticNiceScrollBarChange(false); });
  connect(StaticXNiceScrollBar, &TNiceScrollBar::Scroll, this, &TFadeForm::StaticNiceScrollBarScroll);
  connect(StaticYNiceScrollBar, &TNiceScrollBar::Scroll, this, &TFadeForm::StaticNiceScrollBarScroll);
  connect(CropButton, &QPushButton::clicked, this, &TFadeForm::CropButtonClick);
  connect(UncropButton, &QPushButton::clicked, this, &TFadeForm::UncropButtonClick);
  if (TSourceForm* image = frame->ImageWindow())
    image->InImage()->Overlay = [this](QPainter& p, QRect r) { DrawStaticArea(p, r); };
  UpdateEnabledStates();
}

FadeParams TFadeForm::Params() const {
  // Starts from params_ to carry the pixel bands along; the flags are read fresh from the check
  // boxes. The result is a copy, so bands adjusted by a computation must be written back by the
  // caller.
  FadeParams p = params_;
  p.FadeX = XFadeCheckBox->isChecked();
  p.FadeY = YFadeCheckBox->isChecked();
  p.MirrorX = XMirrorCheckBox->isChecked();
  p.MirrorY = YMirrorCheckBox->isChecked();
  p.StaticArea = AreaCheckBox->isChecked();
  return p;
}

void TFadeForm::UpdateEnabledStates() {
  // A static area has meaning only while at least one direction fades. Both sliders follow this
  // one condition, whichever direction it is.
  const bool area = XFadeCheckBox->isChecked() || YFadeCheckBox->isChecked();
  AreaCheckBox->setEnabled(area);
  StaticXNiceScrollBar->setEnabled(area && AreaCheckBox->isChecked());
  StaticYNiceScrollBar->setEnabled(area && AreaCheckBox->isChecked());
}

void TFadeForm::ComputeSizes() {
  const int w = CropRect.Width(), h = CropRect.Height();
  if (!IsActiveTool()) {
    // While another tool is active the crop passes through unchanged, so input and output sizes
    // are the same.
    sizes_ = {w, h, w, h};
    ShowStatus(0, QStringLiteral("%1 x %2").arg(w).arg(h));
    return;
  }
  FadeParams p = Params();
  if (!ComputeFadeSizes(w, h, p, sizes_)) return;
  // The computation may have changed the bands in its copy; storing them keeps the outline on the
  // Image window in step with the sizes. After a failure the old bands and status text stay.
  params_.FadeWidth = p.FadeWidth;
  params_.FadeHeight = p.FadeHeight;
  const QString size = QStringLiteral("%1 x %2").arg(sizes_.OutputWidth).arg(sizes_.OutputHeight);
  ShowStatus(0, size);
  status_->setText(size);
}

void TFadeForm::BandsFromSliders() {
  // The percentages stay fixed and the pixel bands are derived again, so a static area keeps its
  // proportion when the crop changes size.
  params_.FadeWidth = FadeBandFromPercent(StaticXNiceScrollBar->Position(), CropRect.Width());
  params_.FadeHeight = FadeBandFromPercent(StaticYNiceScrollBar->Position(), CropRect.Height());
}

void TFadeForm::Calculate() {
  if (!IsActiveTool()) return;
  TimedPreview([this] {
    FadeParams p = Params();
    const bool done = ComputeFade(Source(), CropRect, p, Result(), [this](double f) { SetProgress(f); });
    // Stored before ComputeSizes, which builds its own parameters from params_. This happens even
    // when the computation reports false.
    params_.FadeWidth = p.FadeWidth;
    params_.FadeHeight = p.FadeHeight;
    ComputeSizes();
    return done;
  });
}

bool TFadeForm::SourceCrop(TRect& crop) const {
  crop = CropRect;
  return true;
}

void TFadeForm::HideCompanionWindows() {
  if (crop_) crop_->hide();
}

void TFadeForm::ToolSourceChanged() {
  const TDIB& s = Source();
  // A new source discards the old crop. The rectangle comes first, because the bands and an open
  // crop window, which calls back into CropChanged, both read it.
  CropRect = Rect(0, 0, s.Width(), s.Height());
  BandsFromSliders();
  if (TCropForm* crop = crop_; crop && crop->isVisible()) crop->ShowSource();
  ComputeSizes();
}

// Asks for no refresh itself: the crop window does that after this call and can hold it back while
// a handle is dragged.
void TFadeForm::CropChanged() {
  BandsFromSliders();
  ComputeSizes();
}

void TFadeForm::RepaintThumbnail() {
  if (TSourceForm* image = Frame()->ImageWindow()) image->InImage()->update();
}

void TFadeForm::FadeCheckBoxClick() {
  UpdateEnabledStates();
  ComputeSizes();
  // The outline of the static area appears or goes with these boxes. The mirror boxes do not
  // decide whether it is shown, so their handler skips this.
  RepaintThumbnail();
  Frame()->RefreshResult();
}

void TFadeForm::MirrorCheckBoxClick() {
  ComputeSizes();
  Frame()->RefreshResult();
}

void TFadeForm::StaticNiceScrollBarChange(bool horizontal) {
  // Only the moved slider's band is derived again. The other may have been set by the pointer to a
  // pixel value that whole percentages cannot express.
  if (horizontal)
    params_.FadeWidth = FadeBandFromPercent(StaticXNiceScrollBar->Position(), CropRect.Width());
  else
    params_.FadeHeight = FadeBandFromPercent(StaticYNiceScrollBar->Position(), CropRect.Height());
  ComputeSizes();
  RepaintThumbnail();
  ChangeRefresh();
}

void TFadeForm::StaticNiceScrollBarScroll(int code) { ScrollRefresh(code); }

void TFadeForm::CropButtonClick() {
  if (TCropForm* crop = crop_) crop->ShowCrop();
}

void TFadeForm::UncropButtonClick() {
  TCropForm* crop = crop_;
  // Hidden first, so that ToolSourceChanged, where the crop is reset to the whole picture, finds
  // it invisible and does not resize and place it again.
  if (crop) crop->hide();
  Frame()->SourceChanged();
  if (crop) crop->update();
  Frame()->RefreshResult();
}

void TFadeForm::showEvent(QShowEvent* e) {
  UpdateEnabledStates();
  TSmartToolForm::showEvent(e);
}

void TFadeForm::SourcePointer(int code, QPoint p, QRect r) {
  // Code 2 moves nothing; it only runs the preview when previews are slow. Other codes set the
  // static area from the point.
  if (code == 2) {
    if (Frame()->LastPreviewSlow()) Calculate();
    return;
  }
  SetStaticFromPoint(p, r);
}

void TFadeForm::SetStaticFromPoint(QPoint p, QRect r) {
  if (!AreaCheckBox->isEnabled() || r.width() <= 0 || r.height() <= 0) return;
  const int w = CropRect.Width(), h = CropRect.Height();
  if (w <= 0 || h <= 0) return;
  // Scales from the displayed rectangle to crop pixels: 30 pixels into a rectangle 200 wide, with
  // a crop 1000 wide, gives 30 * 1000 / 200 = 150. The product is taken in 64 bits so that large
  // pictures do not overflow it.
  params_.FadeWidth = int(int64_t(p.x() - r.left()) * w / r.width());
  params_.FadeHeight = int(int64_t(p.y() - r.top()) * h / r.height());
  // The size computation folds a point in the right or lower half and
  // clamps; it needs "Static area" in force to do so.
  FadeParams q = Params();
  q.StaticArea = true;
  FadeSizes s;
  // The sizes in s are dropped; the call is made for the bands it corrects in q.
  ComputeFadeSizes(w, h, q, s);
  params_.FadeWidth = q.FadeWidth;
  params_.FadeHeight = q.FadeHeight;
  // Set silently, since the Change handler would replace the exact pixel band with one computed
  // from the rounded percentage.
  StaticXNiceScrollBar->SetPositionSilently(PercentFromFadeBand(params_.FadeWidth, w));
  StaticYNiceScrollBar->SetPositionSilently(PercentFromFadeBand(params_.FadeHeight, h));
  if (AreaCheckBox->isChecked()) {
    ComputeSizes();
    RepaintThumbnail();
    ChangeRefresh();
  } else {
    AreaCheckBox->setChecked(true);  // its handler recomputes and refreshes
  }
}

void TFadeForm::DrawStaticArea(QPainter& p, QRect r) {
  if (!IsActiveTool() || !AreaCheckBox->isEnabled() || !AreaCheckBox->isChecked()) return;
  const int w = CropRect.Width(), h = CropRect.Height();
  if (w <= 0 || h <= 0) return;
  const int fw = params_.FadeWidth, fh = params_.FadeHeight;
  // The inverse of the mapping in SetStaticFromPoint. With a crop 1000 wide, a band of 150 and a
  // rectangle 200 wide starting at 10, the outline runs from 10 + 30 = 40 to 10 + 170 = 180.
  const QPoint a(r.left() + int(int64_t(r.width()) * fw / w), r.top() + int(int64_t(r.height()) * fh / h));
  const QPoint b(r.left() + int(int64_t(r.width()) * (w - fw) / w),
                 r.top() + int(int64_t(r.height()) * (h - fh) / h));
  QPen pen(Qt::white, 1, Qt::DotLine);
  // Combining white by exclusive or inverts the picture below, which keeps the dots visible on
  // light and dark areas.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(pen);
  p.drawRect(QRect(a, b).adjusted(0, 0, -1, -1));
}

bool TFadeForm::RecipeStep(TToolStep& step) const {
  const FadeParams p = Params();
  auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
  step.Tool = "fade";
  step.Options = {{"fade-horiz", flag(p.FadeX)},
                  {"fade-vert", flag(p.FadeY)},
                  {"mirror-horiz", flag(p.MirrorX)},
                  {"mirror-vert", flag(p.MirrorY)},
                  {"static-area", flag(p.StaticArea)},
                  {"static-x", std::to_string(StaticXNiceScrollBar->Position())},
                  {"static-y", std::to_string(StaticYNiceScrollBar->Position())}};
  // A crop of part of the picture travels as it is; the whole picture
  // stays "the whole picture" for pictures of other sizes.
  const TDIB& source = Source();
  // For a 640 x 480 source, a crop of 0, 0, 640, 480 adds nothing, while moving the right side to
  // 600 adds all four sides. An empty rectangle is left out too.
  if (!CropRect.IsEmpty() && (CropRect.Left != 0 || CropRect.Top != 0 || CropRect.Right != source.Width() ||
                              CropRect.Bottom != source.Height()))
    step.Options.insert(step.Options.end(), {{"crop-left", std::to_string(CropRect.Left)},
                                             {"crop-top", std::to_string(CropRect.Top)},
                                             {"crop-right", std::to_string(CropRect.Right)},
                                             {"crop-bottom", std::to_string(CropRect.Bottom)}});
  return true;
}
