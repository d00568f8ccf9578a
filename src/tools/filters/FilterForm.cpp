/*
 * Builds the filter tool's window and turns a choice in the list or a moved control into a new
 * preview. The list index goes through FilterPageTable to a page, the page computes the source
 * into the result, and the window then mixes the source back by the transparence the page
 * returned. Pages report changes to the form, which acts just for the page on show. The filter and
 * the wrap setting are read from the application settings in the constructor and written back as
 * they change.
 */
#include "tools/filters/FilterForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "shell/DialogForm.h"
#include "shell/core/settings.h"
#include "shell/widgets/NiceScrollBar.h"
#include "tools/filters/BlurPagesForm.h"
#include "tools/filters/DistortPagesForm.h"
#include "tools/filters/ReliefPagesForm.h"
#include "tools/filters/WavePagesForm.h"
#include "tools/filters/blurparams.h"

const std::array<const char*, kFilterCount> kFilterNames = {"Blur",   "Motion", "Wave 2D", "Wave 3D",
                                                            "Relief", "Bump",   "Mosaic",  "Spherize"};
// Entries 1 to 4 stand in another order than in kFilterNames, so an index must go through
// FilterPageTable first: 1 is "Motion" above but "Wave" here.
const std::array<const char*, kFilterCount> kFilterPageCaptions = {"Blur",   "Wave", "Motion", "Relief",
                                                                   "Wave3D", "Bump", "Mosaic", "Spherize"};

namespace {

using TFilterPageFactory = TFilterPage* (*)(TFilterAForm*);

// C++ has no pointer to a constructor, so each page type gets a plain function that kPages can
// hold.
template <typename Page>
TFilterPage* Make(TFilterAForm* form) {
  return new Page(form);
}

// The notebook's pages by page index: "Blur", "Wave", "Motion", "Relief",
// "Wave3D", "Bump", "Mosaic", "Spherize". Adding a filter is one entry here
// plus its page's files.
constexpr std::array<TFilterPageFactory, kFilterCount> kPages = {
    Make<TBlurPage>,   Make<TWavePage>, Make<TMotionPage>, Make<TReliefPage>,
    Make<TWave3DPage>, Make<TBumpPage>, Make<TMosaicPage>, Make<TSpherizePage>};

}  // namespace

// ---------------------------------------------------------------- TFilterPage

TFilterPage::TFilterPage(TFilterAForm* form, int pageIndex)
    : QWidget(form), form_(form), pageIndex_(pageIndex) {}

// A hidden page's slider can signal too; the CurrentPage test keeps it from recomputing the
// picture of another filter.
void TFilterPage::WatchSlider(TNiceScrollBar* slider) {
  connect(slider, &TNiceScrollBar::Change, form_, [this] {
    if (form_->CurrentPage() == this) form_->ChangeRefresh();
  });
  connect(slider, &TNiceScrollBar::Scroll, form_, [this](int code) {
    if (form_->CurrentPage() == this) form_->ScrollRefresh(code);
  });
}

void TFilterPage::WatchSlider(TNiceRangeBar* slider) {
  connect(slider, &TNiceRangeBar::Change, form_, [this] {
    if (form_->CurrentPage() == this) form_->ChangeRefresh();
  });
  connect(slider, &TNiceRangeBar::Scroll, form_, [this](int code) {
    if (form_->CurrentPage() == this) form_->ScrollRefresh(code);
  });
}

// Goes straight to the preview, without the timing rule that ChangeRefresh and ScrollRefresh apply
// to sliders.
void TFilterPage::Refresh() {
  if (form_->CurrentPage() == this) form_->UpdatePreview();
}

// ---------------------------------------------------------------- TFilterAForm

TFilterAForm::TFilterAForm(TSmartToolFrame* frame, QWidget* parent)
    : TSmartToolForm(frame, toolFilter, parent) {
  setWindowTitle(QStringLiteral("Filter"));
  RandomizeGenerators(Generators, 0, kWaveGeneratorCount - 1, ProgramRandom());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  FilterComboBox = new QComboBox(this);
  for (const char* name : kFilterNames) FilterComboBox->addItem(QString::fromUtf8(name));
  layout->addWidget(FilterComboBox);
  Notebook = new QStackedWidget(this);
  // The position in kPages becomes both the index in pages_ and the one in the stack. ShowPage
  // needs the array filled, so it comes later.
  for (int i = 0; i < kFilterCount; ++i) {
    pages_[size_t(i)] = kPages[size_t(i)](this);
    Notebook->addWidget(pages_[size_t(i)]);
  }
  layout->addWidget(Notebook, 1);
  LoopCheckBox = new QCheckBox(QString::fromUtf8(kWrapAroundCaption), this);
  LoopCheckBox->setToolTip(QString::fromUtf8(kWrapAroundHint));
  LoopCheckBox->setChecked(true);
  layout->addWidget(LoopCheckBox);
  AddOkCancel(layout);
  setMinimumWidth(232);

  // The last filter and edge handling come back from the settings.
  if (HasApplicationSettings()) {
    const TFilterSettings& s = ApplicationSettings().Filter;
    // A stored number outside the list is pulled to the nearest end: 12 gives 7, -3 gives 0.
    FilterComboBox->setCurrentIndex(std::clamp(s.FilterType, 0, kFilterCount - 1));
    LoopCheckBox->setChecked(s.WrapMode);
  }
  // Called by hand because the signals are connected afterwards; restoring the choice thus starts
  // no computation here.
  ShowPage();
  connect(FilterComboBox, &QComboBox::currentIndexChanged, this, &TFilterAForm::FilterComboBoxChange);
  connect(LoopCheckBox, &QCheckBox::clicked, this, &TFilterAForm::LoopCheckBoxClick);
}

// A combo box without a choice reports -1; the clamp turns that into 0, so the result can index
// the tables.
int TFilterAForm::FilterIndex() const {
  return std::clamp(FilterComboBox->currentIndex(), 0, kFilterCount - 1);
}

// For example "Wave 2D" is filter index 2, FilterPageTable[2] is 1, and pages_[1] is the
// TWavePage.
TFilterPage* TFilterAForm::CurrentPage() const {
  return pages_[size_t(FilterPageTable[size_t(FilterIndex())])];
}

bool TFilterAForm::WrapAround() const { return LoopCheckBox->isChecked(); }

void TFilterAForm::ShowPage() {
  Notebook->setCurrentWidget(CurrentPage());
  // Kept in the settings at once; the file is written when the program ends.
  if (HasApplicationSettings()) ApplicationSettings().Filter.FilterType = FilterIndex();
}

void TFilterAForm::SetSubCommand(int sub) {
  // Sub-commands count from 1, as SubCommand returns them; a number outside 1..8 leaves the
  // present filter.
  if (sub < 1 || sub > kFilterCount) return;
  // The frame computes once the tool is open.
  const QSignalBlocker block(FilterComboBox);
  FilterComboBox->setCurrentIndex(sub - 1);
  // The blocked signal does not reach FilterComboBoxChange, so the page is switched by hand.
  ShowPage();
}

void TFilterAForm::FilterComboBoxChange() {
  ShowPage();
  // Paints the new page now, before a computation that may take long.
  repaint();
  // The new page's sliders recompute on release until a preview was timed.
  ChoiceRefresh();
}

void TFilterAForm::LoopCheckBoxClick() {
  if (HasApplicationSettings()) ApplicationSettings().Filter.WrapMode = WrapAround();
  UpdatePreview();
}

void TFilterAForm::UpdatePreview() {
  if (!IsActiveTool()) return;
  // Qt does not support exceptions that leave a slot, so a failed computation is caught and shown
  // here.
  try {
    TimedPreview([this] {
      const TDIB& source = Source();
      TDIB& result = Result();
      const int transparence =
          CurrentPage()->Compute(source, result, WrapAround(), [this](double f) { SetProgress(f); });
      MixTransparence(result, source, transparence);
      return !result.Empty();
    });
  } catch (const std::exception& e) {
    // The picture is untouched; the preview keeps what was computed so far.
    ShowError(QString::fromUtf8(e.what()));
  }
}

// Hidden pages are told as well, since their ranges may follow the picture's size and they can be
// chosen later.
void TFilterAForm::ToolSourceChanged() {
  for (TFilterPage* page : pages_) page->SourceChanged();
}

void TFilterAForm::showEvent(QShowEvent* e) {
  if (!shown_) {
    // Set before the loop, so a show event arriving during a page's loading cannot run FirstShow
    // twice.
    shown_ = true;
    for (TFilterPage* page : pages_) page->FirstShow();
  }
  TSmartToolForm::showEvent(e);
}

bool TFilterAForm::RecipeStep(TToolStep& step) const {
  const TFilterPage* page = CurrentPage();
  if (!page || !page->RecipeStep(step)) return false;
  if (step.Tool != "bump") step.Options.push_back({kWrapAroundOption, WrapAround() ? "1" : "0"});
  return true;
}
