// Recipes in the main window: saving the steps that made the picture,
// applying a recipe to it, and the Batch window.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "cli/common/recipe.h"
#include "shell/BatchForm.h"
#include "shell/MainForm.h"
#include "shell/MainFormPrivate.h"
#include "shell/SmartToolForm.h"

namespace {

const QString kRecipeFilter = QStringLiteral("Recipes (*.json);;All files (*)");

}  // namespace

// Gets the steps from StepsDone, which also puts into without the number of changes that no step
// stands for. The whole list is converted and checked before the file dialog opens, so a step that
// CheckRecipeStep refuses ends the command before a file name is asked for or anything is written.
void TMainForm::SaveRecipeCommand() {
  if (!current_) return;
  int without = 0;
  const std::vector<TToolStep> steps = current_->StepsDone(&without);
  if (steps.empty()) {
    mainform::Message(this, QStringLiteral("No change of this picture was made with a tool that has a command, "
                                           "so there are no steps to save as a recipe."));
    return;
  }
  TRecipe recipe;
  std::string error;
  for (const TToolStep& s : steps) {
    TRecipeStep step;
    step.Tool = s.Tool;
    step.Options = s.Options;
    // The step is not in the list yet, so size + 1 is its number counted from 1: the first is
    // checked as 1, the third as 3.
    if (!CheckRecipeStep(step, int(recipe.Steps.size()) + 1, error)) {
      mainform::Message(this, QStr(error));
      return;
    }
    recipe.Steps.push_back(std::move(step));
  }
  QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save steps as recipe"), QString(), kRecipeFilter);
  if (file.isEmpty()) return;
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".json");
  if (!SaveRecipe(StdStr(file), recipe, error)) {
    mainform::Message(this, QStringLiteral("%1 could not be saved.\n%2").arg(file, QStr(error)));
    return;
  }
  // A complete recipe is saved without a message; this one appears only when the file holds less
  // than was done to the picture.
  if (without > 0)
    mainform::Message(this, QStringLiteral("%1 steps saved. %2 changes made without a tool command (such as a "
                                           "paste or a fade of the last change) are not in the recipe.")
                                .arg(recipe.Steps.size())
                                .arg(without));
}

void TMainForm::ApplyRecipeCommand() {
  if (!current_ || current_->Image.Empty()) return;
  const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Apply recipe"), QString(), kRecipeFilter);
  if (file.isEmpty()) return;
  TRecipe recipe;
  std::string error;
  if (!LoadRecipe(StdStr(file), recipe, error)) {
    mainform::Message(this, QStr(error));
    return;
  }
  // Worked on a copy: a step that fails leaves the picture as it was.
  TDIB picture = current_->Image;
  // Has to come before ApplyRecipe, which changes picture in place while current_->Image must keep
  // the old pixels.
  picture.MakeUnique();
  std::string output;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int code = ApplyRecipe(recipe, picture, error, &output);
  // Restored before the result is looked at, so the error message does not appear under the wait
  // cursor.
  QApplication::restoreOverrideCursor();
  if (code != 0) {
    mainform::Message(this, QStr(error));
    return;
  }
  // Called while current_->Image still holds the picture from before the recipe; the new one is
  // assigned only below.
  RememberUndo();
  std::vector<TToolStep> steps;
  for (const TRecipeStep& s : recipe.Steps) steps.push_back({s.Tool, s.Options});
  current_->RecordSteps(std::move(steps));
  current_->Image = picture;
  AfterSourceEdit();
}

void TMainForm::BatchCommand() {
  if (!batchForm_) batchForm_ = new TBatchForm(this);
  TToolStep step;
  TSmartToolFrame* frame = ::ToolFrame();
  // Each test guards the next one: without a frame or an active tool, RecipeStep is not called and
  // step stays unused.
  const bool hasStep = frame && frame->Active() && frame->Active()->RecipeStep(step);
  // A running batch keeps the step it was given; the window is then only brought to the front.
  if (!batchForm_->Running()) batchForm_->SetToolStep(hasStep ? &step : nullptr);
  batchForm_->show();
  batchForm_->raise();
  batchForm_->activateWindow();
}

TBatchForm* TMainForm::BatchWindow() const { return batchForm_; }
