#pragma once
// The full-screen display: a borderless stay-on-top window filled by a
// scrollable view at zoom 100 from offset 0, 0, with an optional sample text
// to judge the texture as a background. Any key or a double click closes
// it; it deletes itself when closed.
#include <QColor>
#include <QImage>
#include <QWidget>

class QAction;
class QMenu;
class TWallPaper;

class TFullScreenForm : public QWidget {
  Q_OBJECT
 public:
  explicit TFullScreenForm(const QImage& bitmap, QWidget* parent = nullptr);
  TWallPaper* View() const { return view_; }
  bool TextShown() const { return text_; }
  void SetTextShown(bool on);
  QColor TextColor() const { return color_; }
  void SetTextColor(const QColor& color);

  static const char* const kSampleText;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  TWallPaper* view_;
  QMenu* menu_;
  QAction* textAction_;
  bool text_ = false;
  QColor color_ = Qt::white;
};
