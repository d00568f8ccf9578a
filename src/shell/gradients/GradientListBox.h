#pragma once
// TColorGradientListBox: browses a gradient library: a combo box of its
// groups above the gradients of the selected group, each drawn beside its
// name. Its commands (also in its context menu) act on the selected group
// and gradient: apply, copy, paste, add, rename and delete gradients; new,
// open, save as, rename and remove collections.
#include <QWidget>

#include "gradients/gradient_library.h"

class QComboBox;
class QListWidget;
class QMenu;

class TColorGradientListBox : public QWidget {
  Q_OBJECT
 public:
  // Browses the program's library until SetLibrary says otherwise.
  explicit TColorGradientListBox(QWidget* parent = nullptr);
  ~TColorGradientListBox() override;
  // The library must outlive the box (or be replaced first).
  void SetLibrary(TTarnimColorGradientLibrary* library);
  TTarnimColorGradientLibrary* Library() const { return library_; }
  // Drawing options of the gradients shown (tgoIgnoreOpacity: colours only).
  void SetOptions(TTarnimColorGradientOptions options);

  int GroupIndex() const;
  void SetGroupIndex(int index);
  int ItemIndex() const;
  void SetItemIndex(int index);
  TTarnimColorGradientListItem* SelectedGroup() const;
  TTarnimColorGradientItem* SelectedItem() const;

  // The commands.
  void ApplyCommand();
  void CopyCommand();
  void PasteCommand();  // the clipboard's gradient as a new item of the group
  void AddCommand();
  void RenameGradientCommand();
  void DeleteGradientCommand();
  void NewCollectionCommand();
  void OpenCollectionCommand();
  void SaveCollectionAsCommand();
  void RenameCollectionCommand();
  void RemoveCollectionCommand();
  // The collection commands that act on files without asking for one.
  void NewCollection(const QString& fileName);
  bool OpenCollection(const QString& fileName);
  bool SaveCollectionAs(const QString& fileName);

  QComboBox* GroupComboBox;
  QListWidget* GradientListBox;
  QMenu* ContextMenu;

 signals:
  // Apply (double click, Enter): the owner takes the gradient.
  void Applied(TTarnimColorGradientItem* item);
  // Add appended this item; the owner may fill it in.
  void Added(TTarnimColorGradientItem* item);
  void SelectionChanged();

 private:
  static void LibraryChanged(void* data, TTarnimColorGradientLibrary& library,
                             TTarnimColorGradientListItem* group, TTarnimColorGradientItem* item);
  void FillGroups();
  void FillItems();
  void UpdateItem(int row);
  void UpdateMenu();
  QString AskName(const QString& caption, const QString& label, const QString& value);

  TTarnimColorGradientLibrary* library_ = nullptr;
  TTarnimColorGradientOptions options_ = 0;
  bool filling_ = false;
};
