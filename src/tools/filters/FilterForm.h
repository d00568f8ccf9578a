#pragma once
// TFilterAForm: the filter tool's window (caption "Filter"). A list chooses
// one of eight filters; a notebook shows the chosen filter's page of
// controls; "Wrap around" sets the edge handling of every filter.
//
// Each page is its own class derived from TFilterPage, made by one entry of
// the page table in FilterForm.cpp (pages are in notebook order, which is
// not the list's order: FilterPageTable maps one to the other).
#include <array>

#include "common/types.h"
#include "shell/SmartToolForm.h"
#include "tools/filters/wave.h"

class QCheckBox;
class QComboBox;
class QStackedWidget;
class TFilterAForm;
class TNiceRangeBar;
class TNiceScrollBar;

constexpr int kFilterCount = 8;
// Filter index (the list's order) to page index (the notebook's order).
constexpr std::array<int, kFilterCount> FilterPageTable = {0, 2, 1, 4, 3, 5, 6, 7};
// The list's items by filter index.
extern const std::array<const char*, kFilterCount> kFilterNames;
// The pages' captions by page index.
extern const std::array<const char*, kFilterCount> kFilterPageCaptions;

// One page of the notebook: its controls and the filter they set.
class TFilterPage : public QWidget {
 public:
  TFilterPage(TFilterAForm* form, int pageIndex);

  int PageIndex() const { return pageIndex_; }
  TFilterAForm* Form() const { return form_; }

  // Computes the filter of source into result (which the page sizes and
  // fills) with the edge handling wrap; returns the transparence 0..100 in
  // which the source shows through (0: none).
  virtual int Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) = 0;
  // The page's settings as its tessly-cli command and options (without
  // --wrap-around, which the window adds); false for a page without one.
  virtual bool RecipeStep(TToolStep& step) const { return false; }
  // The window is shown for the first time (pages that load something then).
  virtual void FirstShow() {}
  // The source picture changed (pages whose ranges follow its size).
  virtual void SourceChanged() {}

 protected:
  // A slider recomputes the preview under the live-preview rule: on every
  // change while the last preview was fast, else when the user ends a step
  // or a drag.
  void WatchSlider(TNiceScrollBar* slider);
  void WatchSlider(TNiceRangeBar* slider);
  // A check box, list or button of the page recomputes at once.
  void Refresh();

 private:
  TFilterAForm* form_;
  int pageIndex_;
};

class TFilterAForm : public TSmartToolForm {
  Q_OBJECT
 public:
  TFilterAForm(TSmartToolFrame* frame, QWidget* parent);

  // The filter index chosen in the list, 0..7.
  int FilterIndex() const;
  TFilterPage* Page(int pageIndex) const { return pages_[size_t(pageIndex)]; }
  TFilterPage* CurrentPage() const;
  bool WrapAround() const;

  // The preview: the chosen page's filter of the source into the result,
  // the source mixed back by the page's transparence, timed and shown.
  // Does nothing unless this is the active tool.
  void UpdatePreview();
  void Calculate() override { UpdatePreview(); }
  int SubCommand() const override { return FilterIndex() + 1; }
  bool RecipeStep(TToolStep& step) const override;
  void SetSubCommand(int sub) override;

  void ToolSourceChanged() override;
  // The pages' own pictures: from the Open dialog or the clipboard.
  using TSmartToolForm::OpenPicture;
  using TSmartToolForm::PastePicture;
  using TSmartToolForm::ShowStatus;
  using TSmartToolForm::Source;

  // The wave pages' generators, drawn when the window is made and kept for
  // the program's life.
  TWaveGenerators Generators{};

  QComboBox* FilterComboBox;
  QCheckBox* LoopCheckBox;
  QStackedWidget* Notebook;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FilterComboBoxChange();
  void LoopCheckBoxClick();
  // Shows the page of the list's choice and keeps the choice in the settings.
  void ShowPage();

  std::array<TFilterPage*, kFilterCount> pages_{};
  bool shown_ = false;
  friend class TFilterPage;
};
