#pragma once
// TColorGradientBox: the gradient chooser of the tool windows. It owns a
// gradient and shows it; a click drops down the library group it is bound
// to (double click or Enter takes a gradient), the context menu edits it in
// "Modify color gradient", copies and pastes it ("Tarnim Color Gradient"),
// opens and saves gradient files. Every change of the gradient, from the
// user or from code, emits Changed once.
//
//   auto* box = new TColorGradientBox(this);
//   box->SetLibrary(&ColorGradientLibrary(), 1);      // start in "Clouds"
//   connect(box, &TColorGradientBox::Changed, this, [this] { Recompute(); });
//   box->Gradient().Color().GetColors(table);         // in Calculate
#include <QWidget>

#include "gradients/gradient.h"
#include "gradients/gradient_library.h"

class QFrame;
class QMenu;
class TColorGradientBar;
class TColorGradientListBox;

class TColorGradientBox : public QWidget {
  Q_OBJECT
 public:
  // Black to white, bound to the program's library, group 0.
  explicit TColorGradientBox(QWidget* parent = nullptr);
  ~TColorGradientBox() override;

  TTarnimColorGradient& Gradient() { return gradient_; }
  const TTarnimColorGradient& Gradient() const { return gradient_; }
  // The library (must outlive the box; nullptr: none) and the group the
  // drop-down starts in.
  void SetLibrary(TTarnimColorGradientLibrary* library, int groupIndex);
  TTarnimColorGradientLibrary* Library() const { return library_; }
  int LibraryIndex() const { return groupIndex_; }
  // Where the gradient's opacity plays no part, the box, its drop-down and
  // the editor's preview draw the colours alone (tgoIgnoreOpacity).
  void SetIgnoreOpacity(bool ignore);
  bool IgnoreOpacity() const { return ignoreOpacity_; }

  // The commands of the drop-down and the context menu.
  void ShowLibrary();
  void HideLibrary();
  bool LibraryVisible() const;
  TColorGradientListBox* LibraryListBox() const { return list_; }
  void EditCommand();
  void CopyCommand();
  void PasteCommand();
  void OpenCommand();
  void SaveCommand();
  QMenu* ContextMenu;

  QSize sizeHint() const override { return {180, 22}; }

 signals:
  void Changed();

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  static void GradientChanged(void* data, TTarnimCustomColorGradient& gradient);
  TTarnimColorGradientOptions Options() const { return ignoreOpacity_ ? unsigned(tgoIgnoreOpacity) : 0u; }

  TTarnimColorGradient gradient_;
  TTarnimColorGradientLibrary* library_ = nullptr;
  int groupIndex_ = 0;
  bool ignoreOpacity_ = false;
  TColorGradientBar* bar_;
  QFrame* popup_;
  TColorGradientListBox* list_;
};
