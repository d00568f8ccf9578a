/*
 * Shows a gradient library as a combo box of groups over a list of painted rows, and runs the
 * commands that change it. The widgets hold no gradients of their own: the combo row and the list
 * row serve as indexes into the library, so both must stay in library order. Commands change the
 * library, and its listener call to LibraryChanged brings the rows up to date. Rebuilds run with
 * filling_ set, which keeps the clearing and refilling of rows from emitting SelectionChanged.
 */
#include "shell/gradients/GradientListBox.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "shell/DialogForm.h"
#include "shell/gradients/GradientData.h"
#include "shell/widgets/WindowKinds.h"

namespace {
// Used both for the list's icon size and for the pixmap painted in UpdateItem, so the swatches are
// shown unscaled.
const QSize kSwatch(96, 14);
}

TColorGradientListBox::TColorGradientListBox(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  GroupComboBox = new QComboBox(this);
  GroupComboBox->setObjectName(QStringLiteral("GroupComboBox"));
  GradientListBox = new QListWidget(this);
  GradientListBox->setObjectName(QStringLiteral("GradientListBox"));
  GradientListBox->setIconSize(kSwatch);
  GradientListBox->setUniformItemSizes(true);
  GradientListBox->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(GroupComboBox);
  layout->addWidget(GradientListBox, 1);

  ContextMenu = new QMenu(this);
  // UpdateMenu finds the actions by these object names, so a name changed here must be changed
  // there too.
  auto add = [this](const QString& caption, void (TColorGradientListBox::*command)(), const char* name) {
    QAction* a = ContextMenu->addAction(caption, this, command);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  add(QStringLiteral("&Apply"), &TColorGradientListBox::ApplyCommand, "ApplyAction");
  ContextMenu->addSeparator();
  add(QStringLiteral("&Copy"), &TColorGradientListBox::CopyCommand, "CopyAction");
  add(QStringLiteral("&Paste"), &TColorGradientListBox::PasteCommand, "PasteAction");
  add(QStringLiteral("A&dd"), &TColorGradientListBox::AddCommand, "AddAction");
  add(QStringLiteral("&Rename gradient..."), &TColorGradientListBox::RenameGradientCommand, "RenameAction");
  add(QStringLiteral("D&elete gradient"), &TColorGradientListBox::DeleteGradientCommand, "DeleteAction");
  ContextMenu->addSeparator();
  add(QStringLiteral("&New collection..."), &TColorGradientListBox::NewCollectionCommand,
      "NewCollectionAction");
  add(QStringLiteral("&Open collection..."), &TColorGradientListBox::OpenCollectionCommand,
      "OpenCollectionAction");
  add(QStringLiteral("&Save collection as..."), &TColorGradientListBox::SaveCollectionAsCommand,
      "SaveCollectionAction");
  add(QStringLiteral("Re&name collection..."), &TColorGradientListBox::RenameCollectionCommand,
      "RenameCollectionAction");
  add(QStringLiteral("Re&move collection"), &TColorGradientListBox::RemoveCollectionCommand,
      "RemoveCollectionAction");
  connect(ContextMenu, &QMenu::aboutToShow, this, &TColorGradientListBox::UpdateMenu);

  // FillItems swaps the rows silently, so a change of group emits one SelectionChanged, after the
  // new rows are in place.
  connect(GroupComboBox, &QComboBox::currentIndexChanged, this, [this] {
    if (filling_) return;
    FillItems();
    emit SelectionChanged();
  });
  connect(GradientListBox, &QListWidget::currentRowChanged, this, [this] {
    if (!filling_) emit SelectionChanged();
  });
  connect(GradientListBox, &QListWidget::itemActivated, this, [this] { ApplyCommand(); });
  // A scroll area reports the requested position in viewport coordinates, hence the mapping
  // through the viewport rather than the list itself.
  connect(GradientListBox, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ContextMenu->popup(GradientListBox->viewport()->mapToGlobal(at)); });
  // Comes last because SetLibrary fills the combo box and the list, which must exist by then.
  SetLibrary(&ColorGradientLibrary());
}

// The library holds a plain pointer to this box as listener data, so it has to be withdrawn before
// the box goes away.
TColorGradientListBox::~TColorGradientListBox() {
  if (library_) library_->RemoveListener(&LibraryChanged, this);
}

// The old registration is dropped before library_ is overwritten, as afterwards the old library
// could no longer be reached. Passing the current library again therefore still leaves a single
// registration. The group position carries over to the new library as far as it has that many
// groups.
void TColorGradientListBox::SetLibrary(TTarnimColorGradientLibrary* library) {
  if (library_) library_->RemoveListener(&LibraryChanged, this);
  library_ = library;
  if (library_) library_->AddListener(&LibraryChanged, this);
  FillGroups();
}

// The options are painted into the row icons, so a change means drawing every row again.
void TColorGradientListBox::SetOptions(TTarnimColorGradientOptions options) {
  options_ = options;
  FillItems();
}

// Listener callback; data is the box given to AddListener. No group means the set of groups
// changed and everything is refilled. Otherwise the rows are touched only when the group is the
// one on show, while its caption in the combo box is renewed in either case.
void TColorGradientListBox::LibraryChanged(void* data, TTarnimColorGradientLibrary&,
                                           TTarnimColorGradientListItem* group,
                                           TTarnimColorGradientItem* item) {
  auto* box = static_cast<TColorGradientListBox*>(data);
  if (!group) {  // groups added, removed or moved
    box->FillGroups();
  } else if (group == box->SelectedGroup()) {
    // Equal counts mean the rows still match the items, so redrawing one is enough. After an
    // addition there are, say, 5 rows for 6 items, and the list is rebuilt.
    const int row = item ? item->Index() : -1;
    if (row >= 0 && box->GradientListBox->count() == group->Items().Count())
      box->UpdateItem(row);
    else
      box->FillItems();
  }
  if (group) {
    const int index = box->library_->IndexOf(group);
    if (index >= 0 && index < box->GroupComboBox->count())
      box->GroupComboBox->setItemText(index, GradientText(group->Name()));
  }
}

void TColorGradientListBox::FillGroups() {
  // Read before clear(), which resets the index. With the last of 4 groups removed, a kept index
  // of 3 is clamped to 2.
  const int keep = GroupIndex();
  filling_ = true;
  GroupComboBox->clear();
  for (int i = 0; library_ && i < library_->Count(); ++i)
    GroupComboBox->addItem(GradientText(library_->Items(i)->Name()));
  GroupComboBox->setCurrentIndex(std::clamp(keep, 0, GroupComboBox->count() - 1));
  filling_ = false;
  FillItems();
}

// Rebuilds the rows of the selected group and keeps the current row number where it can: row 5 of
// a list that shrank to 5 rows becomes row 4. The row is kept by number, not by gradient, so after
// a deletion it may stand for a different one.
void TColorGradientListBox::FillItems() {
  const int keep = GradientListBox->currentRow();
  filling_ = true;
  GradientListBox->clear();
  if (TTarnimColorGradientListItem* group = SelectedGroup()) {
    for (int i = 0; i < group->Items().Count(); ++i) {
      // The row is added empty because UpdateItem fills in an existing row.
      GradientListBox->addItem(QString());
      UpdateItem(i);
    }
    GradientListBox->setCurrentRow(std::clamp(keep, 0, GradientListBox->count() - 1));
  }
  filling_ = false;
}

void TColorGradientListBox::UpdateItem(int row) {
  TTarnimColorGradientListItem* group = SelectedGroup();
  QListWidgetItem* it = GradientListBox->item(row);
  if (!group || !it || !group->Items().Items(row)) return;
  const TTarnimColorGradient& g = group->Items().Items(row)->Gradient();
  QPixmap swatch(kSwatch);
  // A new pixmap has undefined contents, and a gradient with opacity may not cover them.
  swatch.fill(Qt::transparent);
  QPainter p(&swatch);
  PaintGradient(p, swatch.rect(), g, options_);
  // Painting must be finished before the pixmap is handed to the icon.
  p.end();
  it->setIcon(QIcon(swatch));
  it->setText(GradientText(g.Name()));
}

int TColorGradientListBox::GroupIndex() const { return GroupComboBox->currentIndex(); }

// An index out of range is ignored, so -1 does not clear the selection. A new index runs the combo
// box handler, which refills the list before this returns.
void TColorGradientListBox::SetGroupIndex(int index) {
  if (index >= 0 && index < GroupComboBox->count()) GroupComboBox->setCurrentIndex(index);
}

int TColorGradientListBox::ItemIndex() const { return GradientListBox->currentRow(); }

void TColorGradientListBox::SetItemIndex(int index) {
  if (index >= 0 && index < GradientListBox->count()) GradientListBox->setCurrentRow(index);
}

// Without a current group the index passed on is -1; the callers here test the result for null
// before using it.
TTarnimColorGradientListItem* TColorGradientListBox::SelectedGroup() const {
  return library_ ? library_->Items(GroupIndex()) : nullptr;
}

TTarnimColorGradientItem* TColorGradientListBox::SelectedItem() const {
  TTarnimColorGradientListItem* group = SelectedGroup();
  return group ? group->Items().Items(ItemIndex()) : nullptr;
}

// Runs each time the menu is about to open, so the states follow the selection and the clipboard
// of that moment.
void TColorGradientListBox::UpdateMenu() {
  const bool item = SelectedItem() != nullptr, group = SelectedGroup() != nullptr;
  for (const char* name : {"ApplyAction", "CopyAction", "RenameAction", "DeleteAction"})
    ContextMenu->findChild<QAction*>(QString::fromLatin1(name))->setEnabled(item);
  ContextMenu->findChild<QAction*>(QStringLiteral("PasteAction"))
      ->setEnabled(group && ClipboardHasGradient());
  for (const char* name : {"AddAction", "SaveCollectionAction", "RenameCollectionAction"})
    ContextMenu->findChild<QAction*>(QString::fromLatin1(name))->setEnabled(group);
  // Built-in groups stay: tools find their presets by the group's place.
  ContextMenu->findChild<QAction*>(QStringLiteral("RemoveCollectionAction"))
      ->setEnabled(group && !SelectedGroup()->FileName.empty());
}

// Returns an empty string on cancel as well as for an emptied field; the rename commands take both
// as no change.
QString TColorGradientListBox::AskName(const QString& caption, const QString& label, const QString& value) {
  QInputDialog dialog(this);
  MakeFixedDialog(&dialog);
  dialog.setWindowTitle(caption);
  dialog.setLabelText(label);
  dialog.setTextValue(value);
  // QInputDialog has no length setting of its own, so the limit is put on the line edit inside it.
  if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMaxLength(kGradientNameMax);
  return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

void TColorGradientListBox::ApplyCommand() {
  if (TTarnimColorGradientItem* item = SelectedItem()) emit Applied(item);
}

void TColorGradientListBox::CopyCommand() {
  if (TTarnimColorGradientItem* item = SelectedItem()) CopyGradientToClipboard(item->Gradient());
}

void TColorGradientListBox::PasteCommand() {
  TTarnimColorGradientListItem* group = SelectedGroup();
  if (!group || !ClipboardHasGradient()) return;
  TTarnimColorGradient pasted;
  // Read into a local gradient first, so that a failed read leaves no blank item in the group.
  if (!PasteGradientFromClipboard(pasted)) return;
  group->Items().Add()->Gradient().Assign(pasted);
  // Works only once LibraryChanged has added the row: with 5 items before, the new one has index
  // 5, which SetItemIndex ignores while the list still has 5 rows.
  SetItemIndex(group->Items().Count() - 1);
}

void TColorGradientListBox::AddCommand() {
  TTarnimColorGradientListItem* group = SelectedGroup();
  if (!group) return;
  TTarnimColorGradientItem* item = group->Items().Add();
  // Selected before Added is emitted, so a handler already finds the new item current.
  SetItemIndex(group->Items().Count() - 1);
  emit Added(item);
}

void TColorGradientListBox::RenameGradientCommand() {
  TTarnimColorGradientItem* item = SelectedItem();
  if (!item) return;
  const QString name = AskName(QStringLiteral("Rename gradient"), QStringLiteral("Gradient name"),
                               GradientText(item->Gradient().Name()));
  if (!name.isEmpty()) item->Gradient().SetName(GradientBytes(name));
}

void TColorGradientListBox::DeleteGradientCommand() {
  TTarnimColorGradientItem* item = SelectedItem();
  if (!item) return;
  if (!AskYesNo(QStringLiteral("Delete gradient"),
                QStringLiteral("do you really want to delete the selected gradient from this collection?")))
    return;
  // Taken before the deletion, since item must not be used after it.
  const int row = item->Index();
  item->Collection().Delete(row);
  // The gradient that moved up into the row gets selected. Deleting row 4 of 5 gives min(4, 3) =
  // 3, the new last row; deleting the only one gives -1, which SetItemIndex ignores.
  SetItemIndex(std::min(row, GradientListBox->count() - 1));
}

void TColorGradientListBox::NewCollectionCommand() {
  const QString name = GradientSaveFileName(this, QStringLiteral("New collection"));
  if (!name.isEmpty()) NewCollection(name);
}

void TColorGradientListBox::NewCollection(const QString& fileName) {
  if (!library_) return;
  TTarnimColorGradientListItem* group = library_->Add();
  // A file name also marks the group as removable, see UpdateMenu and RemoveCollectionCommand.
  group->FileName = FileBytes(fileName);
  // Only the last suffix is dropped: a file "warm.v2.ext" gives the group name "warm.v2".
  group->SetName(GradientBytes(QFileInfo(fileName).completeBaseName()));
  // Written by SaveModified once something is put into it.
  group->Items().Modified = false;
  SetGroupIndex(library_->Count() - 1);
}

void TColorGradientListBox::OpenCollectionCommand() {
  const QString name = GradientOpenFileName(this, QStringLiteral("Open collection"));
  if (!name.isEmpty()) OpenCollection(name);
}

// On a gradient error the message is shown, the selected group stays as it was and the result is
// false.
bool TColorGradientListBox::OpenCollection(const QString& fileName) {
  if (!library_) return false;
  try {
    library_->AddFile(FileBytes(fileName));
  } catch (const ETarnimGradientError& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
    return false;
  }
  SetGroupIndex(library_->Count() - 1);
  return true;
}

void TColorGradientListBox::SaveCollectionAsCommand() {
  TTarnimColorGradientListItem* group = SelectedGroup();
  if (!group) return;
  const QString name =
      GradientSaveFileName(this, QStringLiteral("Save collection as"), GradientText(group->Name()));
  if (!name.isEmpty()) SaveCollectionAs(name);
}

bool TColorGradientListBox::SaveCollectionAs(const QString& fileName) {
  TTarnimColorGradientListItem* group = SelectedGroup();
  if (!group) return false;
  // The group keeps its own file, and whether that file still needs writing.
  const bool modified = group->Items().Modified;
  try {
    group->Items().SaveToFile(FileBytes(fileName));
  } catch (const ETarnimGradientError& e) {
    group->Items().Modified = modified;
    ShowError(QString::fromLocal8Bit(e.what()));
    return false;
  }
  // A group with unsaved changes thus stays modified although a copy was just written elsewhere;
  // FileName is left alone too.
  group->Items().Modified = modified;
  return true;
}

void TColorGradientListBox::RenameCollectionCommand() {
  TTarnimColorGradientListItem* group = SelectedGroup();
  if (!group) return;
  const QString name = AskName(QStringLiteral("Rename collection"), QStringLiteral("Collection name"),
                               GradientText(group->Name()));
  if (!name.isEmpty()) group->SetName(GradientBytes(name));
}

void TColorGradientListBox::RemoveCollectionCommand() {
  TTarnimColorGradientListItem* group = SelectedGroup();
  // Repeats the menu's condition because the command is public and can be called without the menu.
  if (!group || group->FileName.empty()) return;
  library_->Delete(library_->IndexOf(group));
}
