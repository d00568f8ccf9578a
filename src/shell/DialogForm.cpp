/*
 * Builds one fixed-size message dialog that holds every possible button and shows just those a
 * caller's flags ask for. AskButtons creates it on the stack, sets text, icon kind and row, then
 * blocks in exec(); a clicked button ends that loop through done() with its result code. The other
 * message functions, except ShowWarning, are thin wrappers around AskButtons.
 */
#include "shell/DialogForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "shell/widgets/WindowKinds.h"

namespace {

constexpr int kGap = 5;
// The text ends at 8 + 73 = 81, so the row starts 4 pixels below it and its buttons end at 110 of
// the 116 pixel height.
constexpr int kRowTop = 85;  // the row below the text
constexpr int kButtonWidth = 75, kButtonHeight = 25;
constexpr int kIconSize = 48;

// The theme's icon of the dialog's kind, centred in its box.
class TIconBox : public QWidget {
 public:
  explicit TIconBox(TDialogForm* dialog) : QWidget(dialog), dialog_(dialog) {}

 protected:
  // The kind is read anew at each paint, so SetKind needs only to request an update.
  void paintEvent(QPaintEvent*) override {
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxInformation;
    switch (dialog_->Kind()) {
      case TMessageKind::Warning:
        icon = QStyle::SP_MessageBoxWarning;
        break;
      case TMessageKind::Error:
        icon = QStyle::SP_MessageBoxCritical;
        break;
      case TMessageKind::Question:
        icon = QStyle::SP_MessageBoxQuestion;
        break;
      case TMessageKind::Information:
        break;
    }
    QPainter painter(this);
    const QRect at(QPoint(0, 0), QSize(kIconSize, kIconSize));
    // In the 100 pixel box the centres are 49 and 23, so the 48 pixel icon is drawn from 26 in
    // both directions.
    style()->standardIcon(icon, nullptr, this).paint(&painter, at.translated(rect().center() - at.center()));
  }

 private:
  TDialogForm* dialog_;
};

}  // namespace

// The order matters for mixed rows: Yes with Retry counts as a question. Rename, Overwrite and
// Skip alone suggest nothing and give Information.
TMessageKind KindOfButtons(unsigned flags) {
  if (flags & (dfYes | dfNo | dfYesToAll)) return TMessageKind::Question;
  if (flags & (dfRetry | dfAbort)) return TMessageKind::Warning;
  return TMessageKind::Information;
}

TDialogForm::TDialogForm(QWidget* parent) : QDialog(parent) {
  MakeDialog(this);
  setFixedSize(438, 116);
  setWindowTitle(QApplication::applicationDisplayName());

  MrWPaintBox = new TIconBox(this);
  MrWPaintBox->setObjectName(QStringLiteral("MrWPaintBox"));
  MrWPaintBox->setGeometry(8, 8, 100, 100);

  TextLabel = new QLabel(this);
  TextLabel->setObjectName(QStringLiteral("TextLabel"));
  TextLabel->setGeometry(112, 8, 321, 73);
  TextLabel->setAlignment(Qt::AlignCenter);
  TextLabel->setWordWrap(true);
  // Keeps file names or messages containing < or & from being interpreted as markup.
  TextLabel->setTextFormat(Qt::PlainText);

  RemindCheck = new QCheckBox(tr("Remind again"), this);
  RemindCheck->setObjectName(QStringLiteral("RemindCheck"));
  RemindCheck->setGeometry(0, kRowTop + 4, 97, 17);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setGeometry(0, kRowTop + 4, 150, 16);
  ProgressBar->setTextVisible(false);

  OKButton = AddButton("&OK", mrOk, "OKButton");
  CancelButton = AddButton("&Cancel", mrCancel, "CancelButton");
  YesButton = AddButton("&Yes", mrYes, "YesButton");
  NoButton = AddButton("&No", mrNo, "NoButton");
  // Rename and Overwrite share the results of No and Yes, so a caller offering them tests for mrNo
  // and mrYes.
  RenameButton = AddButton("&Rename", mrNo, "RenameButton");
  OverwriteButton = AddButton("O&verwrite", mrYes, "OverwriteButton");
  RetryButton = AddButton("Re&try", mrRetry, "RetryButton");
  SkipButton = AddButton("&Skip", mrIgnore, "SkipButton");
  AbortButton = AddButton("A&bort", mrAbort, "AbortButton");
  YesToAllButton = AddButton("Yes to &all", mrYesToAll, "YesToAllButton");
  OKButton->setDefault(true);
  // Hides the whole row; a caller must pass its flags before showing the dialog, or no button
  // appears.
  ArrangeButtons(0);
}

// The dialog owns the button as its parent. All buttons start at x 0 and get their place from
// ArrangeButtons.
QPushButton* TDialogForm::AddButton(const char* caption, int result, const char* objectName) {
  auto* button = new QPushButton(tr(caption), this);
  button->setObjectName(QLatin1String(objectName));
  button->setGeometry(0, kRowTop, kButtonWidth, kButtonHeight);
  // Enter presses the default button only, as the dialog's keys promise.
  button->setAutoDefault(false);
  connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
  return button;
}

void TDialogForm::ArrangeButtons(unsigned flags) {
  // The order here is the order on screen from left to right, independent of the order of
  // creation.
  const std::pair<QWidget*, unsigned> row[] = {
      {RemindCheck, dfRemind},      {ProgressBar, dfProgress}, {YesButton, dfYes},
      {YesToAllButton, dfYesToAll}, {NoButton, dfNo},          {OKButton, dfOK},
      {CancelButton, dfCancel},     {RenameButton, dfRename},  {OverwriteButton, dfOverwrite},
      {RetryButton, dfRetry},       {SkipButton, dfSkip},      {AbortButton, dfAbort},
  };
  // For Yes and No the total is 2 * 80 = 160, so x starts at 112 + (321 - 160 - 5) / 2 = 190 and
  // the second button stands at 270.
  int total = 0;
  for (const auto& [widget, flag] : row)
    if (flags & flag) total += widget->width() + kGap;
  // Integer division truncating toward zero, as the row was designed.
  int x = TextLabel->x() + (TextLabel->width() - total - kGap) / 2;
  for (const auto& [widget, flag] : row) {
    const bool visible = (flags & flag) != 0;
    widget->setVisible(visible);
    // Hidden elements are moved as well but do not advance x, so they leave no gap. Keeping y
    // preserves the 4 pixel offset of the check box and progress bar.
    widget->move(x, widget->y());
    if (visible) x += widget->width() + kGap;
  }
}

void TDialogForm::SetText(const QString& text) { TextLabel->setText(text); }

void TDialogForm::SetKind(TMessageKind kind) {
  kind_ = kind;
  MrWPaintBox->update();
}

// QDialog's own reject would return 0; callers are promised 2, even when no Cancel button is
// shown.
void TDialogForm::reject() { done(mrCancel); }

// Letters with Ctrl or Meta are left to the base class. Only visible, enabled buttons answer, so C
// does nothing in a row without Cancel, while B presses "A&bort".
void TDialogForm::keyPressEvent(QKeyEvent* e) {
  if (!(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && e->key() >= Qt::Key_A &&
      e->key() <= Qt::Key_Z)
    for (QPushButton* b : findChildren<QPushButton*>())
      if (b->isVisible() && b->isEnabled() &&
          QKeySequence::mnemonic(b->text()) == QKeySequence(Qt::ALT | e->key())) {
        b->click();
        // The click has ended the dialog, so the key must not be handled a second time.
        return;
      }
  QDialog::keyPressEvent(e);
}

void TDialogForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    // Centres on the available area, which excludes panels. On 1920 by 1080 at the origin that is
    // 959 - 218 = 741 and 539 - 57 = 482.
    move(area.center() - rect().center());
  }
  raise();
  activateWindow();
}

// Blocks until the dialog is closed. An empty caption keeps the application title set by the
// constructor.
int AskButtons(const QString& caption, const QString& text, unsigned flags, TMessageKind kind) {
  TDialogForm dialog(QApplication::activeWindow());
  if (!caption.isEmpty()) dialog.setWindowTitle(caption);
  dialog.SetText(text);
  dialog.SetKind(kind);
  dialog.ArrangeButtons(flags);
  return dialog.exec();
}

int AskButtons(const QString& caption, const QString& text, unsigned flags) {
  return AskButtons(caption, text, flags, KindOfButtons(flags));
}

int AskButtons(const QString& text, unsigned flags) { return AskButtons(QString(), text, flags); }

void ShowMessage(const QString& caption, const QString& text) { AskButtons(caption, text, dfOK); }
void ShowMessage(const QString& text) { AskButtons(QString(), text, dfOK); }

void ShowError(const QString& caption, const QString& text) {
  AskButtons(caption, text, dfOK, TMessageKind::Error);
}
void ShowError(const QString& text) { ShowError(QString(), text); }

bool AskYesNo(const QString& caption, const QString& text) {
  // No, Escape and closing the window all give false, so the question should be worded with Yes as
  // the deliberate choice.
  return AskButtons(caption, text, dfYes | dfNo) == mrYes;
}
bool AskYesNo(const QString& text) { return AskYesNo(QString(), text); }

void ShowWarning(const QString& text) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                  QApplication::activeWindow());
  // Gives the platform's box the same window treatment as TDialogForm, which it does not inherit
  // from.
  MakeDialog(&box);
  box.exec();
}
