#pragma once
// The GIF preview: the built GIF animated on the left, all its frames on a
// film strip, and "Save..." or "Cancel".
#include <QDialog>
#include <QImage>
#include <vector>

class QLabel;
class QScrollArea;
class QStatusBar;
class QTimer;
class TFilmDisplay;
struct TGifImage;

class TPreviewForm : public QDialog {
  Q_OBJECT
 public:
  explicit TPreviewForm(QWidget* parent = nullptr);

  // Fills the preview from the GIF: the display area as wide as the GIF,
  // every frame on the film strip, the summary in the status bar.
  void Fill(const TGifImage& gif);
  // Clears the picture and empties the film strip (after the modal run).
  void Release();
  QString StatusText() const;
  void LockHeight();

  QScrollArea* ImageScrollBox;
  QLabel* GIFImage;
  QScrollArea* FilmScrollBox;
  TFilmDisplay* GIFFilmDisplay;
  QStatusBar* PreviewStatusBar;
  QLabel* StatusPanel;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void GIFFilmDisplayChange();
  void NextFrame();
  std::vector<QImage> frames_;
  int shown_ = 0;
  QTimer* timer_;
  bool locking_ = false;
};

// "150 x 97 pixels x 256 colors x 8 frames".
QString GifSummary(int width, int height, int bits, int frames);
