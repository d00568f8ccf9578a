/*
 * Builds the tool window that turns the current picture into a set of material maps, previews one
 * of them in the image view and writes them to disk. The controls hold the working values: Params
 * and ExportSettings read them afresh, and settings_ mirrors them for the frame, which keeps a
 * pointer to it. A moved slider or changed choice asks the base class for a refresh; Calculate
 * then has builder_ bring the maps up to date, copies the shown one into the result and passes the
 * thumbnails and the open 3D window their pictures. Export reuses the same builder, so its maps
 * come from the same source and parameters. SetSettings runs the other way, from a stored record
 * into the controls, with their signals held back.
 */
#include "tools/material/MaterialForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdint>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "image/userimage.h"
#include "shell/DialogForm.h"
#include "shell/widgets/NiceScrollBar.h"
#include "shell/widgets/QtDIB.h"
#include "shell/widgets/WindowPlacement.h"
#include "tools/material/Material3DForm.h"

namespace {

// Writes the low byte first whatever the machine's own byte order. The cast to unsigned makes the
// shifts well defined for negative values too: 300 becomes the bytes 44, 1, 0, 0 and -1 becomes
// four times 255.
void WriteInt32(std::ostream& s, int32_t v) {
  const uint32_t u = uint32_t(v);
  const char b[4] = {char(u & 255), char((u >> 8) & 255), char((u >> 16) & 255), char(u >> 24)};
  s.write(b, 4);
}

// Counterpart of WriteInt32: the bytes 44, 1, 0, 0 give 44 + 1 * 256 = 300. Both bounds are
// inclusive. A stream that ends early or a value outside the bounds throws, so a caller may cast
// the result to an enum or use it as an index without checking again.
int32_t ReadInt32(std::istream& s, int min, int max) {
  // The bytes are unsigned because a signed char of 128 or more would extend its sign into the
  // higher bytes when widened.
  unsigned char b[4];
  if (!s.read(reinterpret_cast<char*>(b), 4)) throw std::runtime_error("short material settings");
  const int32_t v =
      int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  if (v < min || v > max) throw std::runtime_error("material setting out of range");
  return v;
}

// Used both for the buttons' icon size and for the thumbnails made for them, so the two must
// change together.
constexpr int kThumbnailSide = 84;
// Indexed by TMaterialMap, as are the hints below. The same index is the button's id in the group,
// so the order here must follow the enum.
constexpr const char* kMapCaptions[kMaterialMapCount] = {"Base color", "Height",    "Normal",
                                                         "Roughness",  "Occlusion", "ORM"};
constexpr const char* kMapHints[kMaterialMapCount] = {
    "the colour, evenly lit", "the height: white high, black low (16 bits when exported)",
    "the normal map: red right, green up (OpenGL) or down (DirectX), blue out",
    "the roughness: white matt, black glossy", "the ambient occlusion: dark where light hardly reaches",
    "the packed map engines take: red occlusion, green roughness, blue metallic"};

QString Caption(const char* c) { return QString::fromUtf8(c); }

}  // namespace

// The record is a bare run of 32-bit numbers with no names, count or version in it: the sliders in
// enum order, then the ten values below. ReadData must take them in exactly this order, and
// adding, removing or reordering a slider changes the format.
void TMaterialSettings::WriteData(std::ostream& s) const {
  // MaterialSliderValue gives access that can also be assigned through, as ReadData does, so it
  // works on a copy while this method stays const.
  TMaterialParams p = Params;
  for (int i = 0; i < kMaterialSliderCount; ++i) WriteInt32(s, MaterialSliderValue(p, TMaterialSlider(i)));
  WriteInt32(s, Params.Height.Invert);
  WriteInt32(s, Params.Roughness.Invert);
  WriteInt32(s, int(Params.Normal.Kernel));
  WriteInt32(s, int(Params.Normal.Convention));
  WriteInt32(s, int(Export.Names));
  WriteInt32(s, Export.BitDepth);
  WriteInt32(s, Export.HeightBitDepth);
  WriteInt32(s, Export.Packed);
  WriteInt32(s, Shown);
  WriteInt32(s, Repeat);
}

// Reads into locals and assigns the members at the very end. A throw halfway, from a short stream
// or a bad value, therefore leaves the settings as they were.
void TMaterialSettings::ReadData(std::istream& s) {
  TMaterialParams p;
  for (int i = 0; i < kMaterialSliderCount; ++i) {
    // The limits are those the slider itself is set up with, so narrowing a slider's range also
    // makes older records with values outside it unreadable.
    const TSliderSpec& spec = kMaterialSliders[size_t(i)];
    MaterialSliderValue(p, TMaterialSlider(i)) = ReadInt32(s, spec.Min, spec.Max);
  }
  p.Height.Invert = ReadInt32(s, 0, 1) != 0;
  p.Roughness.Invert = ReadInt32(s, 0, 1) != 0;
  p.Normal.Kernel = TNormalKernel(ReadInt32(s, 0, 1));
  p.Normal.Convention = TNormalConvention(ReadInt32(s, 0, 1));
  TMaterialExport e;
  e.Names = TMaterialNames(ReadInt32(s, 0, kMaterialNamesCount - 1));
  e.BitDepth = ReadInt32(s, 8, 16);
  e.HeightBitDepth = ReadInt32(s, 8, 16);
  // The range check above still lets 9 to 15 through: 12, for example, passes it and is refused
  // here.
  if ((e.BitDepth != 8 && e.BitDepth != 16) || (e.HeightBitDepth != 8 && e.HeightBitDepth != 16))
    throw std::runtime_error("material bit depth neither 8 nor 16");
  e.Packed = ReadInt32(s, 0, 1) != 0;
  const int shown = ReadInt32(s, 0, kMaterialMapCount - 1);
  const int repeat = ReadInt32(s, 1, 4);
  // Only a whole, valid record replaces the settings.
  Params = p, Export = e, Shown = shown, Repeat = repeat;
}

// Creates the controls with their defaults first and connects them last, so that filling them in
// triggers no refresh while other controls are still missing. The closing lines read the finished
// controls into settings_.
TMaterialForm::TMaterialForm(TSmartToolFrame* frame, QWidget* parent)
    : TSmartToolForm(frame, toolMaterial, parent) {
  setWindowTitle(QStringLiteral("Material"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->setSpacing(4);

  // The maps side by side; the one pressed is shown tiled in the image view.
  auto* maps = new QHBoxLayout;
  maps->setSpacing(2);
  mapGroup_ = new QButtonGroup(this);
  for (int i = 0; i < kMaterialMapCount; ++i) {
    auto* b = new QToolButton(this);
    b->setText(Caption(kMapCaptions[i]));
    b->setToolTip(Caption(kMapHints[i]) + QStringLiteral("; click to show it tiled in the image view"));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    b->setCheckable(true);
    b->setAutoRaise(true);
    // The id is the map's number, which idClicked hands back to Show. The group is exclusive by
    // default, so checking one button releases the other.
    mapGroup_->addButton(b, i);
    maps->addWidget(b);
    MapButtons[size_t(i)] = b;
  }
  MapButtons[size_t(shown_)]->setChecked(true);
  layout->addLayout(maps);

  const TMaterialParams defaults;
  // Takes caption, range, step and default from the table entry and files the bar under the same
  // index. Every slider of the enum has to pass through here once, because the connecting loop and
  // Params go through the whole of Sliders.
  auto slider = [this](QWidget* page, QBoxLayout* l, TMaterialSlider s) {
    const TSliderSpec& spec = kMaterialSliders[size_t(s)];
    auto* bar = new TNiceScrollBar(page);
    bar->Setup(Caption(spec.Caption), spec.Min, spec.Max, spec.Step, spec.Default, Caption(spec.Hint));
    l->addWidget(bar);
    Sliders[size_t(s)] = bar;
  };
  auto check = [](QWidget* page, QBoxLayout* l, const TMaterialChoiceSpec& c, bool on) {
    auto* box = new QCheckBox(Caption(c.Caption), page);
    box->setToolTip(Caption(c.Hint));
    box->setChecked(on);
    l->addWidget(box);
    return box;
  };
  // The position of an item is its value: callers pass an enum value or a bool as the current
  // index, and Params and ExportSettings cast or compare the index when reading back. Items must
  // therefore stay in enum order.
  auto combo = [](QWidget* page, QGridLayout* g, int row, const TMaterialChoiceSpec& c, const QStringList& items,
                  int current) {
    auto* box = new QComboBox(page);
    box->addItems(items);
    box->setCurrentIndex(current);
    box->setToolTip(Caption(c.Hint));
    auto* label = new QLabel(Caption(c.Caption), page);
    label->setBuddy(box);
    g->addWidget(label, row, 0);
    g->addWidget(box, row, 1);
    return box;
  };

  slider(this, layout, msShadingSize);
  Pages = new QTabWidget(this);
  layout->addWidget(Pages);

  QWidget* page = AddPage(QStringLiteral("Height"));
  auto* l = static_cast<QVBoxLayout*>(page->layout());
  for (TMaterialSlider s : {msHeightFine, msHeightMedium, msHeightCoarse, msHeightContrast}) slider(page, l, s);
  HeightInvertCheckBox = check(page, l, kHeightInvert, defaults.Height.Invert);

  page = AddPage(QStringLiteral("Normal"));
  l = static_cast<QVBoxLayout*>(page->layout());
  auto* grid = new QGridLayout;
  KernelComboBox = combo(page, grid, 0, kNormalKernel, {Caption(kNormalKernelCaptions[0]), Caption(kNormalKernelCaptions[1])},
                         int(defaults.Normal.Kernel));
  ConventionComboBox =
      combo(page, grid, 1, kNormalConvention,
            {Caption(kNormalConventionCaptions[0]), Caption(kNormalConventionCaptions[1])}, int(defaults.Normal.Convention));
  grid->setColumnStretch(1, 1);
  l->addLayout(grid);
  for (TMaterialSlider s : {msNormalStrength, msNormalFine, msNormalMedium, msNormalCoarse}) slider(page, l, s);

  page = AddPage(QStringLiteral("Roughness"));
  l = static_cast<QVBoxLayout*>(page->layout());
  for (TMaterialSlider s : {msRoughnessLevel, msRoughnessDetail, msRoughnessContrast}) slider(page, l, s);
  RoughnessInvertCheckBox = check(page, l, kRoughnessInvert, defaults.Roughness.Invert);

  page = AddPage(QStringLiteral("Occlusion"));
  l = static_cast<QVBoxLayout*>(page->layout());
  for (TMaterialSlider s : {msOcclusionStrength, msOcclusionSpread}) slider(page, l, s);

  page = AddPage(QStringLiteral("Base color"));
  l = static_cast<QVBoxLayout*>(page->layout());
  slider(page, l, msDelight);

  page = AddPage(QStringLiteral("Export"));
  l = static_cast<QVBoxLayout*>(page->layout());
  grid = new QGridLayout;
  QStringList names;
  for (int i = 0; i < kMaterialNamesCount; ++i) names << Caption(MaterialNamesCaption(TMaterialNames(i)));
  const TMaterialExport exportDefaults;
  NamesComboBox = combo(page, grid, 0, kExportNames, names, int(exportDefaults.Names));
  const QStringList depths = {QStringLiteral("8 bits"), QStringLiteral("16 bits")};
  // The comparison serves as the index into depths: a default of 16 gives 1, the second item, and
  // 8 gives 0.
  BitDepthComboBox = combo(page, grid, 1, kExportBitDepth, depths, exportDefaults.BitDepth == 16);
  HeightBitDepthComboBox = combo(page, grid, 2, kExportHeightBitDepth, depths, exportDefaults.HeightBitDepth == 16);
  grid->setColumnStretch(1, 1);
  l->addLayout(grid);
  PackedCheckBox = check(page, l, kExportPacked, exportDefaults.Packed);
  slider(page, l, msMetallic);
  ExportButton = new QPushButton(QStringLiteral("&Export..."), page);
  ExportButton->setToolTip(QStringLiteral("writes the maps as PNG files named for the chosen engine"));
  auto* exportRow = new QHBoxLayout;
  exportRow->addStretch(1);
  exportRow->addWidget(ExportButton);
  l->addLayout(exportRow);

  // Each page keeps its controls at the top however tall the tallest is.
  for (int i = 0; i < Pages->count(); ++i) static_cast<QVBoxLayout*>(Pages->widget(i)->layout())->addStretch(1);

  PreviewButton = new QPushButton(QStringLiteral("&3D preview"), this);
  PreviewButton->setToolTip(QStringLiteral("shows the material on a lit plane, sphere or cube"));
  PreviewButton->setCheckable(true);
  auto* row = new QHBoxLayout;
  row->addWidget(PreviewButton);
  row->addStretch(1);
  layout->addLayout(row);
  AddOkCancel(layout);
  OkButton->setToolTip(QStringLiteral("puts the map shown in the image view into the picture"));
  status_ = AddStatusBar(layout);

  // The preview receives the form's parent, not the form itself, so it is a companion window that
  // HideCompanionWindows has to hide explicitly.
  preview3d_ = new TMaterial3DForm(parent);
  // Set before its Change signal is connected further down, so this does not write back into
  // settings_.
  preview3d_->RepeatNiceScrollBar->SetPosition(settings_.Repeat);

  // Change stores the new values before asking for a refresh, so whoever looks at settings_ during
  // the refresh sees the current ones. Scroll passes its code on to the base class separately.
  for (TNiceScrollBar* s : Sliders) {
    connect(s, &TNiceScrollBar::Change, this, [this] {
      settings_.Params = Params();
      ChangeRefresh();
    });
    connect(s, &TNiceScrollBar::Scroll, this, [this](int code) { ScrollRefresh(code); });
  }
  for (QCheckBox* c : {HeightInvertCheckBox, RoughnessInvertCheckBox})
    connect(c, &QCheckBox::clicked, this, &TMaterialForm::ChoiceChanged);
  for (QComboBox* c : {KernelComboBox, ConventionComboBox})
    connect(c, &QComboBox::currentIndexChanged, this, &TMaterialForm::ChoiceChanged);
  // A second connection on the same combo box, beside ChoiceChanged: the maps are recalculated and
  // the 3D view is told how to read the normal map's green. SetSettings blocks this signal and so
  // has to call SetConvention itself.
  connect(ConventionComboBox, &QComboBox::currentIndexChanged, this,
          [this](int i) { preview3d_->SetConvention(i == int(TNormalConvention::DirectX)); });
  // These choices affect the written files and not the maps, so they are recorded without a
  // refresh.
  for (QComboBox* c : {NamesComboBox, BitDepthComboBox, HeightBitDepthComboBox})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { settings_.Export = ExportSettings(); });
  connect(PackedCheckBox, &QCheckBox::clicked, this, [this] { settings_.Export = ExportSettings(); });
  connect(mapGroup_, &QButtonGroup::idClicked, this, [this](int id) { Show(TMaterialMap(id)); });
  connect(ExportButton, &QPushButton::clicked, this, &TMaterialForm::ExportClicked);
  // clicked carries the state after the click and is not emitted by setChecked. Show3D and the
  // Hidden handler can thus set the button without coming back here.
  connect(PreviewButton, &QPushButton::clicked, this, [this](bool on) {
    if (on)
      Show3D();
    else
      preview3d_->hide();
  });
  connect(preview3d_, &TMaterial3DForm::Hidden, this, [this] { PreviewButton->setChecked(false); });
  connect(preview3d_->RepeatNiceScrollBar, &TNiceScrollBar::Change, this,
          [this] { settings_.Repeat = preview3d_->RepeatNiceScrollBar->Position(); });
  // Filled from the controls rather than from the defaults, so the settings agree with what the
  // window shows from the start.
  settings_.Params = Params();
  settings_.Export = ExportSettings();
  // The table gets the address of a member, not a copy: later changes to settings_ are visible
  // through it, and the pointer is good only as long as the form lives.
  frame->SettingsTable[size_t(toolMaterial)] = &settings_;
}

// The page is given a QVBoxLayout, which the constructor relies on when it casts page->layout()
// without a check. Another layout type here would break those casts.
QWidget* TMaterialForm::AddPage(const QString& caption) {
  auto* page = new QWidget(Pages);
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(6, 6, 6, 6);
  l->setSpacing(3);
  Pages->addTab(page, caption);
  return page;
}

// Reads all the controls anew, so the result does not depend on whether settings_ has caught up.
// It needs every slider, check box and combo box to exist, which holds from the end of the
// constructor's building part.
TMaterialParams TMaterialForm::Params() const {
  TMaterialParams p;
  for (int i = 0; i < kMaterialSliderCount; ++i)
    MaterialSliderValue(p, TMaterialSlider(i)) = Sliders[size_t(i)]->Position();
  p.Height.Invert = HeightInvertCheckBox->isChecked();
  p.Roughness.Invert = RoughnessInvertCheckBox->isChecked();
  p.Normal.Kernel = TNormalKernel(KernelComboBox->currentIndex());
  p.Normal.Convention = TNormalConvention(ConventionComboBox->currentIndex());
  return p;
}

// Turns the depth boxes' index back into bits: index 1 means 16, anything else 8, so even an empty
// selection (-1) yields a valid depth.
TMaterialExport TMaterialForm::ExportSettings() const {
  TMaterialExport e;
  e.Names = TMaterialNames(NamesComboBox->currentIndex());
  e.BitDepth = BitDepthComboBox->currentIndex() == 1 ? 16 : 8;
  e.HeightBitDepth = HeightBitDepthComboBox->currentIndex() == 1 ? 16 : 8;
  e.Packed = PackedCheckBox->isChecked();
  return e;
}

// Puts a whole record into the controls, then reads them back into settings_. It requests no
// refresh itself; the caller decides when the picture is recalculated.
void TMaterialForm::SetSettings(const TMaterialSettings& s) {
  TMaterialParams p = s.Params;
  for (int i = 0; i < kMaterialSliderCount; ++i)
    Sliders[size_t(i)]->SetPositionSilently(MaterialSliderValue(p, TMaterialSlider(i)));
  // Without the block each changed combo box would run its handler at once, recording a mixture of
  // new and old values and starting a refresh for it. The list here and the one that unblocks must
  // name the same widgets, or one would stay silent for good.
  for (QWidget* w : std::initializer_list<QWidget*>{HeightInvertCheckBox, RoughnessInvertCheckBox, KernelComboBox,
                                                    ConventionComboBox, NamesComboBox, BitDepthComboBox,
                                                    HeightBitDepthComboBox, PackedCheckBox})
    w->blockSignals(true);
  HeightInvertCheckBox->setChecked(p.Height.Invert);
  RoughnessInvertCheckBox->setChecked(p.Roughness.Invert);
  KernelComboBox->setCurrentIndex(int(p.Normal.Kernel));
  ConventionComboBox->setCurrentIndex(int(p.Normal.Convention));
  NamesComboBox->setCurrentIndex(int(s.Export.Names));
  BitDepthComboBox->setCurrentIndex(s.Export.BitDepth == 16);
  HeightBitDepthComboBox->setCurrentIndex(s.Export.HeightBitDepth == 16);
  PackedCheckBox->setChecked(s.Export.Packed);
  for (QWidget* w : std::initializer_list<QWidget*>{HeightInvertCheckBox, RoughnessInvertCheckBox, KernelComboBox,
                                                    ConventionComboBox, NamesComboBox, BitDepthComboBox,
                                                    HeightBitDepthComboBox, PackedCheckBox})
    w->blockSignals(false);
  preview3d_->SetConvention(p.Normal.Convention == TNormalConvention::DirectX);
  preview3d_->RepeatNiceScrollBar->SetPosition(s.Repeat);
  shown_ = TMaterialMap(s.Shown);
  // Checking a button from code does not emit idClicked, so Show and its refresh are not run.
  MapButtons[size_t(shown_)]->setChecked(true);
  settings_.Params = Params(), settings_.Export = ExportSettings();
  settings_.Shown = s.Shown, settings_.Repeat = s.Repeat;
}

// Describes the shown map as a step with textual options: sliders as decimal numbers, the
// inversions as 1 or 0, kernel and convention by name. File naming, bit depths and packing are
// left out, since they concern the export and not the map.
bool TMaterialForm::RecipeStep(TToolStep& step) const {
  TMaterialParams p = Params();
  step.Tool = "material-map";
  // Assigning the list discards whatever options the step held; those that follow are appended to
  // it.
  step.Options = {{kMaterialMapOption, kMaterialMapNames[size_t(shown_)]}};
  for (int i = 0; i < kMaterialSliderCount; ++i)
    step.Options.emplace_back(kMaterialSliders[size_t(i)].Option,
                              std::to_string(MaterialSliderValue(p, TMaterialSlider(i))));
  step.Options.emplace_back(kHeightInvert.Option, p.Height.Invert ? "1" : "0");
  step.Options.emplace_back(kRoughnessInvert.Option, p.Roughness.Invert ? "1" : "0");
  step.Options.emplace_back(kNormalKernel.Option, kNormalKernelNames[size_t(p.Normal.Kernel)]);
  step.Options.emplace_back(kNormalConvention.Option, kNormalConventionNames[size_t(p.Normal.Convention)]);
  return true;
}

TToolSettingsObject* TMaterialForm::GetSettings() { return &settings_; }

// Returns a new object that the form keeps no pointer to, so the receiver has to dispose of it.
TToolSettingsObject* TMaterialForm::CloneSettings() {
  auto* copy = new TMaterialSettings(settings_);
  // Parameters and export choices are taken from the controls as they stand now. Shown and Repeat
  // come along with the copied settings_, which is why Show and the repetition handler must keep
  // that up to date.
  copy->Params = Params(), copy->Export = ExportSettings();
  return copy;
}

// SetSettings takes a reference and overwrites settings_ on its way, so it is given a temporary
// copy to read from instead of the object it is changing.
void TMaterialForm::SettingsLoaded() { SetSettings(TMaterialSettings(settings_)); }

void TMaterialForm::ChoiceChanged() {
  settings_.Params = Params();
  ChoiceRefresh();
}

// Keeps shown_, the stored setting and the pressed button in step. It asks for a refresh because
// the result picture is filled from the shown map in Calculate.
void TMaterialForm::Show(TMaterialMap map) {
  shown_ = map;
  settings_.Shown = int(map);
  MapButtons[size_t(map)]->setChecked(true);
  ChoiceRefresh();
}

// Does the work behind a refresh, and nothing while another tool is active. The maps must be
// updated before anything reads builder_.Maps(); when Update returns false the result, the
// thumbnails and the 3D view keep what they had.
void TMaterialForm::Calculate() {
  if (!IsActiveTool()) return;
  QElapsedTimer clock;
  clock.start();
  TimedPreview([this] {
    if (!builder_.Update(Source(), Params(), [this](double f) { SetProgress(f); })) return false;
    Result() = MaterialMapPicture(builder_.Maps(), shown_);
    UpdateThumbnails();
    // Marked before the call, since Update3D clears the mark. With the 3D window closed the mark
    // stays, and Show3D makes the pictures when they are first needed, sparing hidden work on each
    // slider move.
    mapsStale3d_ = true;
    if (preview3d_->isVisible()) Update3D();
    return true;
  });
  const TDIB& s = Source();
  status_->setText(QStringLiteral("%1 x %2: maps in %3 ms").arg(s.Width()).arg(s.Height()).arg(clock.elapsed()));
}

void TMaterialForm::UpdateThumbnails() {
  for (int i = 0; i < kMaterialMapCount; ++i) {
    const TDIB t = MaterialMapThumbnail(builder_.Maps(), TMaterialMap(i), kThumbnailSide);
    MapButtons[size_t(i)]->setIcon(QIcon(QPixmap::fromImage(ToQImage(t))));
  }
}

// Hands over reduced pictures of three maps; roughness and occlusion travel as channels of the
// packed one. With no maps yet it returns early and leaves the stale mark alone, so a later call
// tries again.
void TMaterialForm::Update3D() {
  const TMaterialMaps& m = builder_.Maps();
  if (m.Empty()) return;
  const int side = TMaterial3DForm::kTextureSide;
  preview3d_->SetMaps(MaterialMapThumbnail(m, TMaterialMap::BaseColor, side),
                      MaterialMapThumbnail(m, TMaterialMap::Normal, side),
                      MaterialMapThumbnail(m, TMaterialMap::Packed, side));
  mapsStale3d_ = false;
}

// Brings the maps up to date, then places the window if it is closed, then shows it. An open
// window is merely raised and stays where the user has moved it.
void TMaterialForm::Show3D() {
  if (mapsStale3d_) Update3D();
  if (!preview3d_->isVisible()) {
    // Prepare and adjustSize come before the placing, which needs the final size to keep clear of
    // the other windows.
    preview3d_->Prepare();
    preview3d_->adjustSize();
    // Beside the tool window, clear of it and of the Image window.
    const QRect frame = frameGeometry();
    // QRect::right() is the last column inside the frame: a frame at x = 100 and 300 wide has
    // right() = 399, so the wanted position is 407, leaving 7 columns free.
    PlaceClearOf(preview3d_, QPoint(frame.right() + 8, frame.top()), Frame()->ShownWindows());
  }
  preview3d_->show();
  preview3d_->raise();
  // Needed when the call does not come from the button itself.
  PreviewButton->setChecked(true);
}

void TMaterialForm::ToolSourceChanged() {
  // A picture the builder no longer shares is noticed at the next preview;
  // this only lets go of memory while the tool is closed.
  if (!IsActiveTool()) builder_.Clear();
}

// Drops the maps to free their memory. Later uses call Update first, which builds them again.
void TMaterialForm::ToolDeactivated() {
  builder_.Clear();
  status_->clear();
}

void TMaterialForm::HideCompanionWindows() { preview3d_->hide(); }

void TMaterialForm::ExportClicked() {
  const TUserImage* doc = Main()->CurrentDocument();
  const QFileInfo info(doc ? QString::fromStdString(doc->FileName) : QString());
  // A document without a file name, or with a relative one, gives no usable folder, so the dialog
  // starts in the current directory.
  const QString folder = info.isAbsolute() ? info.absolutePath() : QDir::currentPath();
  QFileDialog dialog(this, QStringLiteral("Export material"), folder,
                     QStringLiteral("Material maps (*.png)"));
  dialog.setObjectName(QStringLiteral("ExportMaterialDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Name before the suffixes:"));
  // The name is a prefix: no file of that name is written, so nothing to
  // confirm yet.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // Removes just the last suffix: brick.wall.png suggests brick.wall.
  dialog.selectFile(info.completeBaseName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  QString prefix = dialog.selectedFiles().first();
  // A picked or typed .png would otherwise end up in the middle of the written names. Case is
  // ignored, so brick.PNG becomes brick.
  if (prefix.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) prefix.chop(4);
  ExportTo(prefix);
}

// Exports under the given prefix without a file dialog, asking before it replaces files. Returns
// false when the user declines or the export fails, and true once the files are written.
bool TMaterialForm::ExportTo(const QString& prefix) {
  const TMaterialParams p = Params();
  const TMaterialExport e = ExportSettings();
  // The names are worked out from the same prefix, choices and convention that ExportMaterial gets
  // below; the question about existing files holds good only while the two agree. Empty entries
  // are passed over.
  const auto names = MaterialFileNames(prefix.toStdString(), e, p.Normal.Convention);
  QStringList existing;
  for (const std::string& n : names)
    if (!n.empty() && QFileInfo::exists(QString::fromStdString(n))) existing << QFileInfo(QString::fromStdString(n)).fileName();
  // The ending follows the count: "a.png already exists" for one file, "a.png, b.png already
  // exist" for two.
  if (!existing.isEmpty() &&
      !AskYesNo(QStringLiteral("%1 already exist%2. Replace?")
                    .arg(existing.join(QStringLiteral(", ")), existing.size() == 1 ? QStringLiteral("s") : QString())))
    return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::vector<std::string> written;
  std::string error;
  bool ok = false;
  // Running out of memory is turned into a message, so that control still reaches the line that
  // takes the wait cursor away again.
  try {
    // Update runs first, so an export works even if no preview has been made with these values. If
    // it returns false, ExportMaterial is not called and error stays empty, which the message
    // below reads as there being no picture.
    ok = builder_.Update(Source(), p) && ExportMaterial(builder_.Maps(), prefix.toStdString(), e, p.Normal.Convention,
                                                        &written, error);
  } catch (const std::bad_alloc&) {
    error = "Not enough memory for the maps";
  }
  QApplication::restoreOverrideCursor();
  if (!ok) {
    ShowMessage(QString::fromStdString(error.empty() ? "There is no picture to export" : error));
    return false;
  }
  // Names the first file as a sample of the set, relying on a successful export having listed at
  // least one.
  status_->setText(QStringLiteral("%1 files written: %2...")
                       .arg(written.size())
                       .arg(QFileInfo(QString::fromStdString(written.front())).fileName()));
  return true;
}
