/*
 * Keeps one gradient and routes the user's ways of changing it, the drop-down library and the
 * context menu, to that single object. The code that alters the gradient neither repaints nor
 * signals: a listener registered on it does both, so a change made through Gradient() by other
 * code takes the same path. The bar draws straight from the member, which ties its use to the
 * member's lifetime. The popup and its list are built once and then only shown and hidden.
 */
#include "shell/gradients/GradientBox.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/gradients/GradientBar.h"
#include "shell/gradients/GradientData.h"
#include "shell/gradients/GradientEditorForm.h"
#include "shell/gradients/GradientListBox.h"

TColorGradientBox::TColorGradientBox(QWidget* parent)
    : QWidget(parent), gradient_({RGB(0, 0, 0), RGB(255, 255, 255)}) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  bar_ = new TColorGradientBar(this);
  bar_->SetGradient(&gradient_);
  bar_->setCursor(Qt::PointingHandCursor);
  bar_->setToolTip(QStringLiteral("Click to choose a gradient; right-click to edit"));
  layout->addWidget(bar_);
  connect(bar_, &TColorGradientBar::Clicked, this,
          [this] { LibraryVisible() ? HideLibrary() : ShowLibrary(); });

  // The drop-down: a popup holding the library browser.
  popup_ = new QFrame(this, Qt::Popup);
  popup_->setFrameShape(QFrame::StyledPanel);
  auto* v = new QVBoxLayout(popup_);
  v->setContentsMargins(4, 4, 4, 4);
  list_ = new TColorGradientListBox(popup_);
  v->addWidget(list_);
  popup_->resize(280, 320);
  connect(list_, &TColorGradientListBox::Applied, this, [this](TTarnimColorGradientItem* item) {
    gradient_.Assign(item->Gradient());
    HideLibrary();
  });
  // The list reports an item it has added; the item is then filled with a copy of the box's
  // current gradient.
  connect(list_, &TColorGradientListBox::Added, this,
          [this](TTarnimColorGradientItem* item) { item->Gradient().Assign(gradient_); });

  ContextMenu = new QMenu(this);
  ContextMenu->addAction(QStringLiteral("&Edit..."), this, &TColorGradientBox::EditCommand);
  ContextMenu->addAction(QStringLiteral("&Library..."), this, &TColorGradientBox::ShowLibrary);
  ContextMenu->addSeparator();
  ContextMenu->addAction(QStringLiteral("&Copy"), this, &TColorGradientBox::CopyCommand);
  QAction* paste = ContextMenu->addAction(QStringLiteral("&Paste"), this, &TColorGradientBox::PasteCommand);
  ContextMenu->addSeparator();
  ContextMenu->addAction(QStringLiteral("&Open..."), this, &TColorGradientBox::OpenCommand);
  ContextMenu->addAction(QStringLiteral("&Save as..."), this, &TColorGradientBox::SaveCommand);
  // Checked each time the menu opens, because the clipboard may have changed since the last time.
  connect(ContextMenu, &QMenu::aboutToShow, this, [paste] { paste->setEnabled(ClipboardHasGradient()); });

  // Registered only after the bar exists, since the callback uses bar_ without a test.
  gradient_.AddListener(&GradientChanged, this);
  SetLibrary(&ColorGradientLibrary(), 0);
}

TColorGradientBox::~TColorGradientBox() {
  // The children go after the members: detach them from the gradient first.
  gradient_.RemoveListener(&GradientChanged, this);
  bar_->SetGradient(nullptr);
}

// The listener is a plain function; data is the this pointer given to AddListener.
void TColorGradientBox::GradientChanged(void* data, TTarnimCustomColorGradient&) {
  auto* box = static_cast<TColorGradientBox*>(data);
  box->bar_->update();
  emit box->Changed();
}

void TColorGradientBox::SetLibrary(TTarnimColorGradientLibrary* library, int groupIndex) {
  library_ = library;
  groupIndex_ = groupIndex;
  list_->SetLibrary(library);
  list_->SetGroupIndex(groupIndex);
}

// The editor needs no update here: EditCommand passes Options() afresh on each call.
void TColorGradientBox::SetIgnoreOpacity(bool ignore) {
  ignoreOpacity_ = ignore;
  bar_->SetOptions(Options());
  list_->SetOptions(Options());
}

void TColorGradientBox::ShowLibrary() {
  if (!library_) return;
  // Below the box, kept on its screen.
  QPoint at = mapToGlobal(QPoint(0, height()));
  if (const QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    // Flips above the box when there is no room below. With the box's top at 1000, its height 22,
    // a popup of 320 and a screen bottom of 1079, 1022 + 320 is too low, so y becomes 1000 - 320 =
    // 680.
    if (at.y() + popup_->height() > area.bottom()) at.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
    // std::clamp needs low <= high; the inner max ensures that on a screen narrower than the
    // popup, where the left edge wins.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popup_->width())));
  }
  popup_->move(at);
  popup_->show();
  list_->GradientListBox->setFocus();
}

void TColorGradientBox::HideLibrary() { popup_->hide(); }

bool TColorGradientBox::LibraryVisible() const { return popup_->isVisible(); }

void TColorGradientBox::EditCommand() {
  // The group comes from the list, as groupIndex_ only keeps what SetLibrary was given.
  TGradientEditorForm::Execute(gradient_, this, library_, list_->GroupIndex(), Options());
}

void TColorGradientBox::CopyCommand() { CopyGradientToClipboard(gradient_); }

void TColorGradientBox::PasteCommand() { PasteGradientFromClipboard(gradient_); }

void TColorGradientBox::OpenCommand() { OpenGradientFile(gradient_, this); }

void TColorGradientBox::SaveCommand() { SaveGradientFile(gradient_, this); }

void TColorGradientBox::contextMenuEvent(QContextMenuEvent* e) { ContextMenu->popup(e->globalPos()); }
