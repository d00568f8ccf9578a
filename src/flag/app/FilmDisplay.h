#pragma once
// A horizontal strip of equally sized pictures drawn like a piece of film,
// one of them selectable with the pointer or the arrow keys.
#include <QImage>
#include <QWidget>
#include <vector>

class TFilmDisplay : public QWidget {
  Q_OBJECT
 public:
  explicit TFilmDisplay(QWidget* parent = nullptr);

  void Add(const QImage& bitmap);
  void Clear();
  int Count() const { return int(items_.size()); }
  int ImageWidth() const { return imageWidth_; }
  int ImageHeight() const { return imageHeight_; }
  int Border() const { return border_; }
  int ItemIndex() const { return itemIndex_; }
  void SetImageWidth(int w);
  void SetImageHeight(int h);
  void SetBorder(int b);  // limited to 3..20
  // Clamped to 0..Count-1 (-1 when empty); does not fire Change.
  void SetItemIndex(int i);
  QRect CellRect(int i) const;
  int CellPitch() const { return imageWidth_ + 2 * border_ + 2; }

  // Paints the whole strip into an image (also used by paintEvent).
  QImage Render() const;

 signals:
  void Change();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;
  void focusInEvent(QFocusEvent*) override { update(); }
  void focusOutEvent(QFocusEvent*) override { update(); }

 private:
  void Resize();
  void PaintCell(QImage& img, int i) const;

  std::vector<QImage> items_;
  int imageWidth_ = 0, imageHeight_ = 0, border_ = 4, itemIndex_ = -1;
};
