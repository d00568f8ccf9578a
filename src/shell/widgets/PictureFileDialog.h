#pragma once
// Qt's own file dialog with a preview pane beside it: a thumbnail of the
// selected picture, made by the program's own loaders, with its size and
// format. The list shows details (sizes and dates) in columns wide enough
// to read.
#include <QFileDialog>

class QLabel;

class TPicturePreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSide = 160;  // the thumbnail's box, in pixels
  explicit TPicturePreview(QWidget* parent = nullptr);
  // Shows the picture in the file, or why there is none; an empty name or a
  // folder clears the pane.
  void SetFile(const QString& fileName);
  QLabel* Picture;
  QLabel* Info;

 private:
  QString shown_;
};

class TPictureFileDialog : public QFileDialog {
  Q_OBJECT
 public:
  // filters: "Caption (*.a *.b)" entries, the first selected.
  TPictureFileDialog(QWidget* parent, const QString& caption, const QString& folder,
                     const QStringList& filters);
  TPicturePreview* Preview() const { return preview_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  TPicturePreview* preview_;
};
