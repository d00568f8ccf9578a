// The message dialog driven offscreen: the row of buttons, the results of
// each button, Escape, Enter and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QWindow>
#include <functional>
#include <memory>
#include <vector>

#include "../gui_helpers.h"
#include "common/version.h"
#include "image/files.h"
#include "shell/AboutForm.h"
#include "shell/DialogForm.h"
#include "shell/JpgOptionsForm.h"
#include "shell/NewImageForm.h"
#include "shell/OptionsForm.h"
#include "shell/SysInfoForm.h"
#include "shell/gradients/GradientEditorForm.h"
#include "shell/widgets/PictureFileDialog.h"
#include "tools/color/StatisticsForm.h"

namespace {

// Runs action on the modal dialog as soon as it is shown.
void WhenShown(std::function<void(TDialogForm&)> action) {
  // The action is copied into the callback because the callers arm it first and then open the
  // dialog with a blocking call, so it runs after this function has returned.
  guitest::WhenModal([action](QWidget* w) {
    auto* dialog = qobject_cast<TDialogForm*>(w);
    // A failed ASSERT leaves just this lambda, so the action is not run on a modal window of
    // another type.
    ASSERT_NE(dialog, nullptr);
    action(*dialog);
  });
}

// Finds a button by its caption, with the ampersand of the access letter included. isVisibleTo
// asks whether the button would show when the dialog does, so the answer does not depend on the
// dialog being on screen. Gives null when no shown button has the caption, so callers check before
// clicking.
QPushButton* VisibleButton(TDialogForm& d, const QString& caption) {
  for (QPushButton* b : d.findChildren<QPushButton*>())
    if (b->isVisibleTo(&d) && b->text() == caption) return b;
  return nullptr;
}

}  // namespace

TEST(DialogForm, FixedLayout) {
  TDialogForm d;
  EXPECT_EQ(d.size(), QSize(438, 116));
  EXPECT_EQ(d.minimumSize(), d.maximumSize());
  EXPECT_EQ(d.TextLabel->geometry(), QRect(112, 8, 321, 73));
  EXPECT_TRUE(d.TextLabel->wordWrap());
  EXPECT_EQ(d.TextLabel->alignment(), Qt::AlignCenter);
  EXPECT_EQ(d.MrWPaintBox->geometry(), QRect(8, 8, 100, 100));
  EXPECT_EQ(d.OKButton->size(), QSize(75, 25));
  EXPECT_TRUE(d.OKButton->isDefault());
  EXPECT_EQ(d.windowTitle(), QApplication::applicationDisplayName());
}

struct TRowCase {
  unsigned flags;
  std::vector<std::pair<const char*, int>> visible;  // object name and left edge, left to right
};

// The left edge of the row is 112 + (321 - a - 5) div 2, where a is the sum of each shown
// element's width plus a gap of 5. For OK alone a = 80, which gives 112 + 118 = 230. For five
// buttons a = 400, which gives 112 - 42 = 70, so a row wider than the text starts left of it.
TEST(DialogForm, RowIsCentredUnderTheText) {
  const TRowCase cases[] = {
      // a = 4 * 80 = 320: x = 112 + (321 - 320 - 5) div 2 = 110
      {dfOK | dfCancel | dfYes | dfNo,
       {{"YesButton", 110}, {"NoButton", 190}, {"OKButton", 270}, {"CancelButton", 350}}},
      {dfOK, {{"OKButton", 230}}},
      {dfYes | dfYesToAll | dfNo, {{"YesButton", 150}, {"YesToAllButton", 230}, {"NoButton", 310}}},
      // 97 + 150 + 75 + 15 = 337: x = 112 + (-21) div 2 = 102 (truncated toward zero)
      {dfRemind | dfProgress | dfYes, {{"RemindCheck", 102}, {"ProgressBar", 204}, {"YesButton", 359}}},
      {dfAbort | dfSkip | dfRetry | dfOverwrite | dfRename,
       {{"RenameButton", 70},
        {"OverwriteButton", 150},
        {"RetryButton", 230},
        {"SkipButton", 310},
        {"AbortButton", 390}}},
  };
  for (const TRowCase& c : cases) {
    // A new dialog for each case, so that nothing shown for the previous flags carries over.
    TDialogForm d;
    d.ArrangeButtons(c.flags);
    std::vector<QWidget*> shown;
    // findChildren also goes into nested widgets, so the parent test keeps direct children only.
    // The text and the icon box are left out because they are not part of the row.
    for (QWidget* w : d.findChildren<QWidget*>())
      if (w->isVisibleTo(&d) && w != d.TextLabel && w != d.MrWPaintBox && w->parent() == &d)
        shown.push_back(w);
    // The count rules out an extra element, and the loop below finds each expected one by name.
    // Together they fix the exact set.
    EXPECT_EQ(shown.size(), c.visible.size()) << c.flags;
    for (const auto& [name, x] : c.visible) {
      QWidget* w = d.findChild<QWidget*>(QLatin1String(name));
      ASSERT_NE(w, nullptr) << name;
      EXPECT_TRUE(w->isVisibleTo(&d)) << name;
      EXPECT_EQ(w->x(), x) << c.flags << " " << name;
    }
  }
}

// Hidden elements are given a place too, but only a shown one moves the place on. A hidden element
// before OK therefore shares OK's left edge, and one after it stands where the next button would
// go.
TEST(DialogForm, HiddenElementsStandAtTheCurrentPlace) {
  TDialogForm d;
  d.ArrangeButtons(dfOK);
  EXPECT_FALSE(d.CancelButton->isVisibleTo(&d));
  EXPECT_EQ(d.CancelButton->x(), 310);  // after OK at 230 + 80
  EXPECT_EQ(d.YesButton->x(), 230);     // before OK: not advanced
}

TEST(DialogForm, EachButtonGivesItsResult) {
  // Plain numbers pin the values themselves. Rename shares 7 with No and Overwrite shares 6 with
  // Yes, so a caller tells them apart by the flags it asked for, not by the result.
  const struct {
    unsigned flag;
    const char* caption;
    int result;
  } cases[] = {
      {dfOK, "&OK", 1},         {dfCancel, "&Cancel", 2},        {dfYes, "&Yes", 6},     {dfNo, "&No", 7},
      {dfRename, "&Rename", 7}, {dfOverwrite, "O&verwrite", 6},  {dfRetry, "Re&try", 4}, {dfSkip, "&Skip", 5},
      {dfAbort, "A&bort", 3},   {dfYesToAll, "Yes to &all", 10},
  };
  for (const auto& c : cases) {
    WhenShown([&](TDialogForm& d) {
      QPushButton* b = VisibleButton(d, QString::fromLatin1(c.caption));
      ASSERT_NE(b, nullptr) << c.caption;
      QTest::mouseClick(b, Qt::LeftButton);
    });
    // OK and Cancel are added to every row, so the result has to come from the button clicked and
    // not from it being the only one. For the first two cases the added flags change nothing
    // beyond showing both.
    EXPECT_EQ(AskButtons(QStringLiteral("Question"), QStringLiteral("Which?"), c.flag | dfCancel | dfOK),
              c.result)
        << c.caption;
  }
}

TEST(DialogForm, EscapeAndClosingGiveCancel) {
  // None of the rows asked for by flags here has a Cancel button, yet Escape and closing still
  // give 2, the result of Cancel. AskYesNo reports that as false, the same as a No.
  WhenShown([](TDialogForm& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  EXPECT_EQ(AskButtons(QStringLiteral("Text"), dfYes | dfNo), 2);
  WhenShown([](TDialogForm& d) { d.close(); });
  EXPECT_EQ(AskButtons(QStringLiteral("Text"), dfRetry | dfAbort), 2);
  WhenShown([](TDialogForm& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  EXPECT_FALSE(AskYesNo(QStringLiteral("Sure?")));
  WhenShown([](TDialogForm& d) { QTest::mouseClick(d.YesButton, Qt::LeftButton); });
  EXPECT_TRUE(AskYesNo(QStringLiteral("Caption"), QStringLiteral("Sure?")));
}

TEST(DialogForm, EnterPressesOKOnlyWhenShown) {
  WhenShown([](TDialogForm& d) { QTest::keyClick(&d, Qt::Key_Return); });
  EXPECT_EQ(AskButtons(QStringLiteral("Text"), dfOK | dfCancel), 1);
  WhenShown([](TDialogForm& d) {
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());  // no default button: Enter does nothing
    // Since Enter was ignored, this click is what ends the dialog. Had Enter pressed Yes, the
    // result would be 6 instead of 7.
    QTest::mouseClick(d.NoButton, Qt::LeftButton);
  });
  EXPECT_EQ(AskButtons(QStringLiteral("Text"), dfYes | dfNo), 7);
}

// A button's access letter answers without Alt; other letters do nothing.
TEST(DialogForm, AccessLettersAnswer) {
  // The letter is the one after the ampersand in the caption, not the first one: T for "Re&try", V
  // for "O&verwrite", A for "Yes to &all".
  const struct {
    unsigned flags;
    Qt::Key key;
    int result;
  } cases[] = {
      {dfYes | dfNo | dfCancel, Qt::Key_Y, mrYes},
      {dfYes | dfNo | dfCancel, Qt::Key_N, mrNo},
      {dfYes | dfNo | dfCancel, Qt::Key_C, mrCancel},
      {dfRetry | dfCancel, Qt::Key_T, mrRetry},
      {dfYes | dfYesToAll | dfNo, Qt::Key_A, mrYesToAll},
      {dfOverwrite | dfRename, Qt::Key_V, mrYes},
      {dfOK, Qt::Key_O, mrOk},
  };
  for (const auto& c : cases) {
    WhenShown([&](TDialogForm& d) {
      QTest::keyClick(&d, Qt::Key_Q);  // no button has it
      EXPECT_TRUE(d.isVisible());
      QTest::keyClick(&d, c.key);
    });
    EXPECT_EQ(AskButtons(QStringLiteral("Which?"), c.flags), c.result) << c.flags << " " << c.key;
  }
}

// Checks what window managers decorate a dialog by: a dialog's type, a
// title and a close button only, and transient for the window it belongs to.
static void ExpectDialogOf(QDialog& d, QWidget& owner) {
  const std::string name = d.metaObject()->className();
  const Qt::WindowFlags flags = d.windowFlags();
  EXPECT_EQ(d.windowType(), Qt::Dialog) << name;
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) << name;
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << name;
  // A widget has no window handle until its native window is created, so both the dialog and the
  // owner must have been shown before this helper is called. With an unshown owner the comparison
  // below would be against null.
  ASSERT_NE(d.windowHandle(), nullptr) << name;
  EXPECT_EQ(d.windowHandle()->transientParent(), owner.windowHandle()) << name;
}

// Every dialog: a dialog's decorations over its owner, a size the user
// cannot change, the whole title shown, Enter for the default button and
// Escape to cancel.
TEST(Dialogs, ActAsDialogs) {
  QWidget owner;
  owner.show();
  // Factories rather than finished dialogs, so each one is built over the shown owner and
  // destroyed before the next. Deleting it through unique_ptr also takes it off the owner's list
  // of children, so it is not deleted twice.
  std::vector<std::function<QDialog*()>> makers = {
      [&] { return new TDialogForm(&owner); },     [&] { return new TAboutForm(&owner); },
      [&] { return new TJpgOptionsForm(&owner); }, [&] { return new TNewImageForm(&owner); },
      [&] { return new TOptionsForm(&owner); },    [&] { return new TSysInfoForm(&owner); },
  };
  QFont bold = QApplication::font();
  bold.setBold(true);
  for (const auto& make : makers) {
    std::unique_ptr<QDialog> d(make());
    const QString name = QString::fromLatin1(d->metaObject()->className());
    d->show();
    QApplication::processEvents();
    ExpectDialogOf(*d, owner);
    EXPECT_EQ(d->minimumSize(), d->maximumSize()) << name.toStdString();
    // On some platforms Qt appends the application's display name to a window title after a dash,
    // so the width is measured with that addition and in bold.
    const QString title = d->windowTitle() + QStringLiteral(" \u2014 Tessly");
    // Room for the title beside the window icon and up to three buttons.
    EXPECT_GE(d->width(), QFontMetrics(bold).horizontalAdvance(title) + 4 * 22) << name.toStdString();
    // Enter answers a TDialogForm only through a shown OK button, so the row has to be arranged
    // before the key is sent.
    if (auto* m = qobject_cast<TDialogForm*>(d.get())) m->ArrangeButtons(dfOK | dfCancel);
    QTest::keyClick(d.get(), Qt::Key_Return);
    EXPECT_FALSE(d->isVisible()) << name.toStdString();
    EXPECT_NE(d->result(), QDialog::Rejected) << name.toStdString();
    d->show();
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible()) << name.toStdString();
    // TDialogForm has its own result codes, in which cancel is 2, while QDialog's Rejected is 0.
    // Either counts as cancelled.
    EXPECT_TRUE(d->result() == QDialog::Rejected || d->result() == mrCancel) << name.toStdString();
  }
}

// The dialogs sized by their users and the ones Qt provides take the same
// decorations.
TEST(Dialogs, OtherDialogsActAsDialogs) {
  QWidget owner;
  owner.show();
  std::vector<std::function<QDialog*()>> makers = {
      [&] { return new TStatisticsForm(&owner); },
      [&] { return new TGradientEditorForm(&owner); },
  };
  for (const auto& make : makers) {
    std::unique_ptr<QDialog> d(make());
    d->show();
    QApplication::processEvents();
    ExpectDialogOf(*d, owner);
  }
  // ShowWarning is given no parent, so the window its box is expected to belong to is made the
  // active one first.
  owner.activateWindow();
  QApplication::setActiveWindow(&owner);
  // Queued before the blocking call below, so it runs inside the message box's own event loop. The
  // reject ends that loop and lets ShowWarning return.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    ExpectDialogOf(*box, owner);
    box->reject();
  });
  ShowWarning(QStringLiteral("Careful"));
}

TEST(Dialogs, AboutShowsTheBuildVersion) {
  TAboutForm about;
  QStringList texts;
  for (QLabel* l : about.findChildren<QLabel*>()) texts << l->text();
  // The separator keeps a match from running across two labels. TESSLY_VERSION must be a string
  // literal, since it is joined to "Version " at compile time.
  EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("Version " TESSLY_VERSION)));
}

TEST(DialogForm, CaptionAndText) {
  QString caption, text;
  auto capture = [&](TDialogForm& d) {
    caption = d.windowTitle();
    text = d.TextLabel->text();
    EXPECT_TRUE(d.OKButton->isVisible());
    EXPECT_FALSE(d.CancelButton->isVisible());
    d.OKButton->click();
  };
  WhenShown(capture);
  ShowMessage(QStringLiteral("Clipboard is empty!"));
  // With one argument the caption is the application's display name, which main sets. With two, as
  // below, the first is the caption.
  EXPECT_EQ(caption, QStringLiteral("Tessly"));
  EXPECT_EQ(text, QStringLiteral("Clipboard is empty!"));
  WhenShown(capture);
  ShowMessage(QStringLiteral("Rippelo not found"), QStringLiteral("<b>not</b> bold"));
  EXPECT_EQ(caption, QStringLiteral("Rippelo not found"));
  // text() gives back the string as it was set, so the tags must arrive neither stripped nor
  // escaped.
  EXPECT_EQ(text, QStringLiteral("<b>not</b> bold"));
}

// Each kind of message carries the theme's icon of its kind: information,
// error, question (Yes/No), warning (Retry).
TEST(DialogForm, IconOfTheKind) {
  struct Case {
    std::function<void()> show;
    TMessageKind kind;
  };
  const Case cases[] = {
      {[] { ShowMessage(QStringLiteral("Done.")); }, TMessageKind::Information},
      {[] { ShowError(QStringLiteral("a.png could not be opened.")); }, TMessageKind::Error},
      {[] { AskYesNo(QStringLiteral("Save?")); }, TMessageKind::Question},
      {[] { AskButtons(QStringLiteral("In use."), dfRetry | dfCancel); }, TMessageKind::Warning},
  };
  std::vector<QImage> icons;
  for (const Case& c : cases) {
    TMessageKind seen = TMessageKind::Information;
    WhenShown([&](TDialogForm& d) {
      seen = d.Kind();
      icons.push_back(d.MrWPaintBox->grab().toImage());
      d.reject();
    });
    c.show();
    EXPECT_EQ(int(seen), int(c.kind));
  }
  // seen starts as Information, which the first case also expects, so the number of icons is what
  // proves that every callback ran.
  ASSERT_EQ(icons.size(), 4u);
  // Something is drawn, and each kind differently.
  for (size_t i = 0; i < icons.size(); ++i) {
    // The icon box is 100 x 100, so this compares its centre with a corner that shows the
    // background.
    EXPECT_NE(icons[i].pixelColor(50, 50), icons[i].pixelColor(0, 0)) << i;
    for (size_t j = i + 1; j < icons.size(); ++j) EXPECT_NE(icons[i], icons[j]) << i << " " << j;
  }
}

// The Open and Save dialogs show a preview of the selected picture, made by
// the program's loaders, with its full size; files no loader takes say so.
TEST(PictureFileDialog, PreviewOfTheSelectedPicture) {
  QTemporaryDir dir;
  TDIB photo(1200, 900, 24);
  photo.Fill(RGB(30, 90, 200));
  ASSERT_TRUE(SavePicture(dir.filePath("photo.jpg").toStdString(), photo, 90));
  // The extension gets the file past the name filter and into the list, while its content is no
  // picture. The preview therefore has to judge by loading it, not by its name.
  QFile notes(dir.filePath("notes.png"));
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("not a picture");
  notes.close();
  TPictureFileDialog d(nullptr, QStringLiteral("Open image"), dir.path(),
                       {QStringLiteral("All supported formats (*.jpg *.png)")});
  d.show();
  // Polls for up to 500 waits of 10 ms, about 5 seconds. qWait keeps events running, without which
  // the file list and the preview could not make progress.
  auto waitFor = [](const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) QTest::qWait(10);
    return done();
  };
  // This is the object name Qt's own widget file dialog gives its detailed list. A native system
  // dialog would have no such child.
  auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(view, nullptr);
  // Qt's file model reads a folder in the background, so both rows must have arrived before one is
  // looked up by name.
  ASSERT_TRUE(waitFor([&] { return view->model()->rowCount(view->rootIndex()) == 2; }));
  // What a click on a file in the list does.
  auto click = [&](const QString& name) {
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
      if (view->model()->index(row, 0, root).data().toString() == name)
        view->setCurrentIndex(view->model()->index(row, 0, root));
  };
  click(QStringLiteral("photo.jpg"));
  ASSERT_TRUE(waitFor([&] { return !d.Preview()->Picture->pixmap().isNull(); }));
  // 1200 x 900 scaled to a width of 160 gives a height of 900 * 160 / 1200 = 120, so the
  // proportions are kept.
  EXPECT_EQ(d.Preview()->Picture->pixmap().size(), QSize(160, 120));
  EXPECT_TRUE(d.Preview()->Info->text().startsWith(QStringLiteral("1200 x 900\nJPEG")))
      << d.Preview()->Info->text().toStdString();
  click(QStringLiteral("notes.png"));
  // The picture is selected before this file on purpose: its preview must go away again. In the
  // other order the pixmap would be empty from the start and the wait would prove nothing.
  ASSERT_TRUE(waitFor([&] { return d.Preview()->Picture->pixmap().isNull(); }));
  EXPECT_EQ(d.Preview()->Info->text(), QStringLiteral("No preview"));
  // The list shows the sizes, and they fit their column.
  EXPECT_TRUE(view->isVisible());
  for (int row = 0; row < 2; ++row) {
    const QString text = view->model()->index(row, 1, view->rootIndex()).data().toString();
    EXPECT_GE(view->header()->sectionSize(1), view->fontMetrics().horizontalAdvance(text))
        << text.toStdString();
  }
}

int main(int argc, char** argv) {
  // Must come before QApplication, which loads the platform plugin as it is constructed. A value
  // already set in the environment is kept, so the tests can also run on a real display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Tessly"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
