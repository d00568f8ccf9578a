#pragma once
// Tessly's own message dialog: the desktop theme's icon for the kind of
// message (information, warning, error, question) beside a centred text and
// a row of buttons chosen by flags. ShowMessage, ShowError, AskYesNo and
// AskButtons wrap it; ShowWarning uses the platform's warning box.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// Button flags and what they show.
enum : unsigned {
  dfOK = 1,           // "&OK" (default button), result 1
  dfCancel = 2,       // "&Cancel", result 2
  dfYes = 4,          // "&Yes", result 6
  dfNo = 8,           // "&No", result 7
  dfRename = 16,      // "&Rename", result 7
  dfOverwrite = 32,   // "O&verwrite", result 6
  dfRetry = 64,       // "Re&try", result 4
  dfSkip = 128,       // "&Skip", result 5
  dfAbort = 256,      // "A&bort", result 3
  dfRemind = 512,     // check box "Remind again"
  dfProgress = 1024,  // progress bar
  dfYesToAll = 2048,  // "Yes to &all", result 10
};

// Dialog results.
enum : int {
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrYesToAll = 10,
};

// What a message is about: it chooses the icon.
enum class TMessageKind { Information, Warning, Error, Question };

// The kind a row of buttons suggests: a question where it offers Yes or
// No, a warning where it offers Retry or Abort, otherwise information.
TMessageKind KindOfButtons(unsigned flags);

class TDialogForm : public QDialog {
  Q_OBJECT
 public:
  explicit TDialogForm(QWidget* parent = nullptr);

  // Shows the elements whose flags are set and lays them out in one row,
  // centred under the text.
  void ArrangeButtons(unsigned flags);
  void SetText(const QString& text);
  void SetKind(TMessageKind kind);
  TMessageKind Kind() const { return kind_; }

  QLabel* TextLabel;
  QWidget* MrWPaintBox;  // the icon
  QCheckBox* RemindCheck;
  QProgressBar* ProgressBar;
  QPushButton *OKButton, *CancelButton, *YesButton, *NoButton, *RenameButton, *OverwriteButton, *RetryButton,
      *SkipButton, *AbortButton, *YesToAllButton;

 public slots:
  void reject() override;  // Escape and closing the window give 2 (Cancel)

 protected:
  void showEvent(QShowEvent* e) override;
  // A button's access letter answers without Alt.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QPushButton* AddButton(const char* caption, int result, const char* objectName);

  TMessageKind kind_ = TMessageKind::Information;
};

// A dialog with "&OK". The caption is the application title unless given.
void ShowMessage(const QString& text);
void ShowMessage(const QString& caption, const QString& text);
// The same for a failure: the error icon.
void ShowError(const QString& text);
void ShowError(const QString& caption, const QString& text);
// "&Yes" and "&No"; true exactly when "&Yes" was pressed.
bool AskYesNo(const QString& text);
bool AskYesNo(const QString& caption, const QString& text);
// The given buttons; the result of the pressed one, 2 for Escape or closing.
// The icon is the one the buttons suggest unless a kind is given.
int AskButtons(const QString& text, unsigned flags);
int AskButtons(const QString& caption, const QString& text, unsigned flags);
int AskButtons(const QString& caption, const QString& text, unsigned flags, TMessageKind kind);
// The platform's warning box with one OK button.
void ShowWarning(const QString& text);
