/*
 * Mixes the current picture with the newest image on the undo list, weighted by one slider that
 * starts at 50. Slider signals go to the base form's refresh calls, and Calculate fetches the undo
 * image afresh each time. It either previews the mix or, without an undo image of the same size,
 * closes the tool as cancelled.
 */
#include "tools/color/FadeAwayForm.h"

#include <QVBoxLayout>

#include "image/userimage.h"
#include "shell/widgets/NiceScrollBar.h"
#include "tools/color/merge.h"

TFadeAwayForm::TFadeAwayForm(TSmartToolFrame* frame, QWidget* parent)
    : TSmartToolForm(frame, toolFadeRecent, parent) {
  setWindowTitle(QStringLiteral("Fade recent effect"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  TransparenceNiceScrollBar = new TNiceScrollBar(this);
  TransparenceNiceScrollBar->Setup(QStringLiteral("Transparence: <pos>%"), 0, 100, 1, 50);
  layout->addWidget(TransparenceNiceScrollBar);
  AddOkCancel(layout);
  setMinimumWidth(232);
  connect(TransparenceNiceScrollBar, &TNiceScrollBar::Change, this, [this] { ChangeRefresh(); });
  connect(TransparenceNiceScrollBar, &TNiceScrollBar::Scroll, this,
          [this](int code) { ScrollRefresh(code); });
}

void TFadeAwayForm::Calculate() {
  if (!IsActiveTool()) return;
  TUserImage* doc = Main()->CurrentDocument();
  const TDIB* earlier = doc ? doc->UndoEngine.LastUndoImage() : nullptr;
  // The null test comes first because the sizes are read through earlier.
  if (!earlier || earlier->Width() != Source().Width() || earlier->Height() != Source().Height()) {
    // Nothing to fade back to (the undo list was cleared, or the last step
    // changed the size): the tool closes as cancelled.
    Frame()->OkCancel(kToolCancelTag);
    return;
  }
  TimedPreview([&] {
    SetProgress(0);
    // The answer of ComputeFadeRecent is passed on as the lambda's own result.
    const bool done = ComputeFadeRecent(Source(), *earlier, TransparenceNiceScrollBar->Position(), Result());
    SetProgress(1);
    return done;
  });
}
