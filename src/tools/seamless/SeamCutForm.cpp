/*
 * Joins the controls of the seam cut to its computation, its stored settings and an overlay that
 * shows where the cuts run. The controls hold the current choice: Params reads them, and ShowSizes
 * copies them into settings_, the record registered with the frame. Calculate passes them to
 * SeamCut, which fills the result picture and paths_; DrawCuts then paints those paths over each
 * visible tile from the view's paint hook. Loading goes the other way, from the record through
 * SetParams into the controls.
 */
#include "tools/seamless/SeamCutForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <stdexcept>

#include "shell/WallPaper.h"
#include "shell/core/WallPaperRender.h"
#include "shell/widgets/NiceScrollBar.h"

namespace {

// Writes the low byte first whatever the machine's byte order, so 258 becomes the bytes 2, 1, 0,
// 0. The unsigned copy keeps the shifts well defined for negative values.
void WriteInt32(std::ostream& s, int32_t v) {
  const uint32_t u = uint32_t(v);
  const char b[4] = {char(u & 255), char((u >> 8) & 255), char((u >> 16) & 255), char(u >> 24)};
  s.write(b, 4);
}

// Both bounds are inclusive. The buffer is unsigned so that a byte above 127 is not sign-extended
// into the bytes above it.
int32_t ReadInt32(std::istream& s, int min, int max) {
  unsigned char b[4];
  if (!s.read(reinterpret_cast<char*>(b), 4)) throw std::runtime_error("short seam-cut settings");
  const int32_t v =
      int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  if (v < min || v > max) throw std::runtime_error("seam-cut setting out of range");
  return v;
}

}  // namespace

// The record has no field names, so this order must match ReadData exactly; flags are written as 0
// or 1.
void TSeamCutSettings::WriteData(std::ostream& s) const {
  WriteInt32(s, Params.CutX);
  WriteInt32(s, Params.CutY);
  WriteInt32(s, Params.Band);
  WriteInt32(s, Params.Error == TSeamError::Edges);
  WriteInt32(s, Params.Feather);
  WriteInt32(s, Params.Shading);
}

// Fills a local copy, so an exception halfway through leaves Params as it was. A flag must be
// exactly 0 or 1; a 2 is refused rather than taken as true.
void TSeamCutSettings::ReadData(std::istream& s) {
  SeamCutParams p;
  p.CutX = ReadInt32(s, 0, 1) != 0;
  p.CutY = ReadInt32(s, 0, 1) != 0;
  p.Band = ReadInt32(s, kSeamCutMinBand, kSeamCutMaxBand);
  p.Error = ReadInt32(s, 0, 1) != 0 ? TSeamError::Edges : TSeamError::Color;
  p.Feather = ReadInt32(s, 0, kSeamCutMaxFeather);
  p.Shading = ReadInt32(s, 0, 1) != 0;
  Params = p;  // only a whole, valid record replaces the settings
}

TSeamCutForm::TSeamCutForm(TSmartToolFrame* frame, QWidget* parent)
    : TSmartToolForm(frame, toolSeamCut, parent) {
  setWindowTitle(QStringLiteral("Seam cut"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->setSpacing(3);
  // The controls start from the defaults of the parameter struct, so these are set in one place.
  const SeamCutParams defaults;
  auto check = [this](const char* caption, const char* hint, bool on) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), this);
    c->setToolTip(QString::fromUtf8(hint));
    c->setChecked(on);
    return c;
  };
  XCutCheckBox = check("cut horiz.", "cut between the left and the right edge", defaults.CutX);
  YCutCheckBox = check("cut vert.", "cut between the top and the bottom edge", defaults.CutY);
  EdgesCheckBox = check("follow edges",
                        "differences count less where the picture has contrast, so the cut runs "
                        "along edges",
                        defaults.Error == TSeamError::Edges);
  ShadingCheckBox = check("fade shading",
                          "cross-fade the large-scale differences of brightness and colour, so "
                          "that only the detail is cut",
                          defaults.Shading);
  ShowCutCheckBox = check("show cut", "draw the cuts over the preview while this window is open", true);
  auto* grid = new QGridLayout;
  grid->addWidget(XCutCheckBox, 0, 0);
  grid->addWidget(YCutCheckBox, 1, 0);
  grid->addWidget(EdgesCheckBox, 0, 1);
  grid->addWidget(ShadingCheckBox, 1, 1);
  layout->addLayout(grid);
  BandNiceScrollBar = new TNiceScrollBar(this);
  BandNiceScrollBar->Setup(QStringLiteral("Band: <pos>%"), kSeamCutMinBand, kSeamCutMaxBand, 1, defaults.Band,
                           QStringLiteral("width of the overlap band, percent of the picture"));
  FeatherNiceScrollBar = new TNiceScrollBar(this);
  FeatherNiceScrollBar->Setup(QStringLiteral("Feather: <pos> px"), 0, kSeamCutMaxFeather, 1, defaults.Feather,
                              QStringLiteral("pixels blended on each side of the cut"));
  layout->addWidget(BandNiceScrollBar);
  layout->addWidget(FeatherNiceScrollBar);
  layout->addWidget(ShowCutCheckBox);
  AddOkCancel(layout);
  status_ = AddStatusBar(layout);
  setMinimumWidth(232);

  // The clicked signal comes from user action and not from setChecked, so SetParams can set the
  // four boxes without starting a preview for each. The show cut box is left out because it
  // affects the overlay alone and needs just a repaint.
  for (QCheckBox* c : {XCutCheckBox, YCutCheckBox, EdgesCheckBox, ShadingCheckBox})
    connect(c, &QCheckBox::clicked, this, &TSeamCutForm::ChoiceChanged);
  connect(ShowCutCheckBox, &QCheckBox::clicked, this, [this] { Main()->View()->update(); });
  for (TNiceScrollBar* s : {BandNiceScrollBar, FeatherNiceScrollBar}) {
    connect(s, &TNiceScrollBar::Change, this, [this] {
      ShowSizes();
      ChangeRefresh();
    });
    connect(s, &TNiceScrollBar::Scroll, this, [this](int code) { ScrollRefresh(code); });
  }
  // The table gets a pointer to a member of this form: the form keeps ownership, and the entry is
  // valid only as long as the form lives.
  frame->SettingsTable[size_t(toolSeamCut)] = &settings_;
}

SeamCutParams TSeamCutForm::Params() const {
  SeamCutParams p;
  p.CutX = XCutCheckBox->isChecked();
  p.CutY = YCutCheckBox->isChecked();
  p.Band = BandNiceScrollBar->Position();
  p.Error = EdgesCheckBox->isChecked() ? TSeamError::Edges : TSeamError::Color;
  p.Feather = FeatherNiceScrollBar->Position();
  p.Shading = ShadingCheckBox->isChecked();
  return p;
}

void TSeamCutForm::SetParams(const SeamCutParams& p) {
  XCutCheckBox->setChecked(p.CutX);
  YCutCheckBox->setChecked(p.CutY);
  EdgesCheckBox->setChecked(p.Error == TSeamError::Edges);
  ShadingCheckBox->setChecked(p.Shading);
  // The silent setters matter when p is settings_.Params, as in SettingsLoaded: a Change would run
  // ShowSizes, which overwrites that record from half-updated controls, and the loaded feather
  // would be lost before it is read.
  BandNiceScrollBar->SetPositionSilently(p.Band);
  FeatherNiceScrollBar->SetPositionSilently(p.Feather);
  ShowSizes();
}

TToolSettingsObject* TSeamCutForm::GetSettings() { return &settings_; }

// Takes the values from the controls and returns a new heap object to which the form keeps no
// pointer.
TToolSettingsObject* TSeamCutForm::CloneSettings() {
  auto* copy = new TSeamCutSettings;
  copy->Params = Params();
  return copy;
}

void TSeamCutForm::SettingsLoaded() { SetParams(settings_.Params); }

// The record is updated before the early return, so it follows the controls even while the tool is
// inactive or no output size can be computed; in those cases the status text is cleared.
void TSeamCutForm::ShowSizes() {
  // Every change of a control passes here, which keeps the settings record
  // the controls' own.
  settings_.Params = Params();
  const TDIB& s = Source();
  SeamCutSizes sizes;
  if (!IsActiveTool() || !ComputeSeamCutSizes(s.Width(), s.Height(), Params(), sizes)) {
    status_->clear();
    return;
  }
  const QString size = QStringLiteral("%1 x %2").arg(sizes.OutputWidth).arg(sizes.OutputHeight);
  ShowStatus(0, size);
  status_->setText(size);
}

void TSeamCutForm::ChoiceChanged() {
  ShowSizes();
  ChoiceRefresh();
}

void TSeamCutForm::Calculate() {
  if (!IsActiveTool()) return;
  TimedPreview([this] {
    ShowSizes();
    // The paths are stored along with the picture, so that DrawCuts shows the cuts of this very
    // preview.
    return SeamCut(Source(), Params(), Result(), &paths_, [this](double f) { SetProgress(f); });
  });
}

// The old cuts belong to the previous picture and must not be drawn over the new one.
void TSeamCutForm::ToolSourceChanged() {
  paths_ = {};
  ShowSizes();
}

void TSeamCutForm::ToolActivated() {
  Main()->View()->OnPaint = [this](TWallPaper* view, QPainter& p) { DrawCuts(view, p); };
}

// Removes the paint hook, which captures this form, before the final update, so that the repaint
// shows the picture without cuts.
void TSeamCutForm::ToolDeactivated() {
  Main()->View()->OnPaint = nullptr;
  paths_ = {};
  Main()->View()->update();
}

void TSeamCutForm::DrawCuts(TWallPaper* view, QPainter& p) const {
  if (!IsActiveTool() || !ShowCutCheckBox->isChecked() || view->Empty()) return;
  const QImage& shown = view->Bitmap();
  const int w = shown.width(), h = shown.height();
  const SeamCutPaths& c = paths_;
  // The paths must belong to the picture shown.
  if (!c.Y.empty() && int(c.Y.size()) != w) return;
  // X holds one column per row and the loop below reads h entries, so a shorter path would be read
  // past its end.
  if (!c.X.empty() && int(c.X.size()) < h) return;
  const int zoom = view->Zoom();
  // Picture pixels to view pixels, with zoom in percent: 10 at zoom 200 gives 20.
  auto at = [zoom](int v) { return double(v) * zoom / 100.0; };
  // One tile's cuts, drawn at each tile the view shows.
  QPainterPath tile;
  // Each row adds a line ending at its lower border, so with 4 rows the path runs from 0 to 4 and
  // meets the tile below. The half pixel puts the line in the middle of a view pixel.
  if (!c.X.empty()) {
    tile.moveTo(at(c.X[0]) + 0.5, 0);
    for (int v = 0; v < h; ++v) tile.lineTo(at(c.X[size_t(v)]) + 0.5, at(v + 1));
  }
  if (!c.Y.empty()) {
    tile.moveTo(0, at(c.Y[0]) + 0.5);
    for (int u = 0; u < w; ++u) tile.lineTo(at(u + 1), at(c.Y[size_t(u)]) + 0.5);
  }
  const int area = view->Rulers() ? kRulerSize : 0;
  const int cw = view->CellWidth(), ch = view->CellHeight();
  // A step of zero or less would keep the loops below from ending.
  if (cw <= 0 || ch <= 0) return;
  p.save();
  p.setClipRect(QRect(area, area, view->width() - area, view->height() - area));
  p.setRenderHint(QPainter::Antialiasing, false);
  QPen dark(QColor(0, 0, 0), 1), light(QColor(255, 255, 0), 1, Qt::DashLine);
  // Starts at the tile cut off by the top border. With no rulers, StartY 30, cells 100 high and a
  // view of 250, tiles are drawn at -30, 70 and 170.
  for (int y0 = area - view->StartY(); y0 < view->height(); y0 += ch)
    for (int x0 = area - view->StartX(); x0 < view->width(); x0 += cw) {
      const QPainterPath placed = tile.translated(x0, y0);
      // Yellow dashes over a solid black line stay visible on both bright and dark pictures.
      p.setPen(dark);
      p.drawPath(placed);
      p.setPen(light);
      p.drawPath(placed);
    }
  p.restore();
}

// The show cut box is not part of the step, since it does not change the result.
bool TSeamCutForm::RecipeStep(TToolStep& step) const {
  const SeamCutParams p = Params();
  auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
  step.Tool = "seam-cut";
  step.Options = {{"cut-horiz", flag(p.CutX)},
                  {"cut-vert", flag(p.CutY)},
                  {"band", std::to_string(p.Band)},
                  {"follow-edges", flag(p.Error == TSeamError::Edges)},
                  {"fade-shading", flag(p.Shading)},
                  {"feather", std::to_string(p.Feather)}};
  return true;
}
