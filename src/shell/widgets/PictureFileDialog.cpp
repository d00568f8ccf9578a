#include "shell/widgets/PictureFileDialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QTreeView>
#include <QVBoxLayout>

#include "image/files.h"
#include "shell/widgets/QtDIB.h"

TPicturePreview::TPicturePreview(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 0, 0, 0);
  Picture = new QLabel(this);
  Picture->setObjectName(QStringLiteral("PreviewPicture"));
  Picture->setFixedSize(kSide + 4, kSide + 4);
  Picture->setAlignment(Qt::AlignCenter);
  Picture->setFrameShape(QFrame::StyledPanel);
  Info = new QLabel(this);
  Info->setObjectName(QStringLiteral("PreviewInfo"));
  Info->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Info->setWordWrap(true);
  Info->setFixedWidth(kSide + 4);
  layout->addWidget(Picture);
  layout->addWidget(Info);
  layout->addStretch(1);
}

void TPicturePreview::SetFile(const QString& fileName) {
  if (fileName == shown_) return;
  shown_ = fileName;
  Picture->clear();
  Info->clear();
  const QFileInfo file(fileName);
  if (fileName.isEmpty() || !file.isFile()) return;
  TDIB picture;
  TPictureInfo info;
  std::string error;
  // Decoded at a reduced scale where the format allows (JPEG), so even
  // large photos show at once.
  if (!LoadPreviewPicture(file.absoluteFilePath().toStdString(), kSide, picture, info, &error)) {
    Info->setText(tr("No preview"));
    Info->setToolTip(QString::fromStdString(error));
    return;
  }
  const QImage image = ToQImage(picture);
  Picture->setPixmap(
      QPixmap::fromImage(image.width() > kSide || image.height() > kSide
                             ? image.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : image));
  Info->setText(QStringLiteral("%1 x %2\n%3, %4")
                    .arg(info.Width)
                    .arg(info.Height)
                    .arg(QString::fromLatin1(FormatName(info.Format)), QLocale().formattedDataSize(file.size())));
  Info->setToolTip(QString());
}

TPictureFileDialog::TPictureFileDialog(QWidget* parent, const QString& caption, const QString& folder,
                                       const QStringList& filters)
    : QFileDialog(parent, caption, folder) {
  // Qt's own dialog, so that the preview pane can sit beside it.
  setOption(QFileDialog::DontUseNativeDialog);
  setViewMode(QFileDialog::Detail);
  setNameFilters(filters);
  preview_ = new TPicturePreview(this);
  if (auto* grid = qobject_cast<QGridLayout*>(layout()))
    grid->addWidget(preview_, 0, grid->columnCount(), grid->rowCount(), 1);
  connect(this, &QFileDialog::currentChanged, preview_, &TPicturePreview::SetFile);
  // Room for whole names beside the preview pane.
  resize(sizeHint().expandedTo(QSize(960, 520)));
  // Selections made without moving the current item (by the program, or
  // with the keyboard) show their first file too.
  if (auto* view = findChild<QAbstractItemView*>(QStringLiteral("listView")))
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, preview_,
            [this] { preview_->SetFile(selectedFiles().value(0)); });
}

void TPictureFileDialog::showEvent(QShowEvent* e) {
  QFileDialog::showEvent(e);
  // The size column as wide as its widest entry, the name column taking
  // what is left.
  if (auto* view = findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = view->header();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
}
