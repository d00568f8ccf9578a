// The gradient controls driven offscreen: the library list box (browsing, the
// clipboard round trip, collections), the editor dialog (keys on the bars,
// settings, OK and Cancel, writing modified collections), the chooser box,
// and the library's file list kept in the settings between runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "../gui_helpers.h"
#include "gradients/gradient_files.h"
#include "shell/DialogForm.h"
#include "shell/MainForm.h"
#include "shell/Startup.h"
#include "shell/core/settings.h"
#include "shell/gradients/GradientBar.h"
#include "shell/gradients/GradientBox.h"
#include "shell/gradients/GradientData.h"
#include "shell/gradients/GradientEditorForm.h"
#include "shell/gradients/GradientListBox.h"

namespace {

using guitest::WhenModal;

// Turns a gradient into its stored form, so that two gradients can be compared in one step over
// whatever SaveToStream writes, name and keys included.
std::vector<uint8_t> Bytes(const TTarnimCustomColorGradient& g) {
  std::vector<uint8_t> b;
  g.SaveToStream(b);
  return b;
}

// Gives an empty array both when the clipboard holds no data object and when it holds one without
// this format, so a failed copy shows up as a mismatch with the expected bytes.
QByteArray ClipboardBytes() {
  const QMimeData* m = QApplication::clipboard()->mimeData();
  return m ? m->data(QStringLiteral("Tarnim Color Gradient")) : QByteArray();
}

// sendEvent delivers at once, so a test can check the result on the next line. `buttons` is the
// state after the event: left for a press or a drag move, none for a release. The causing button
// is left even for moves, where Qt itself reports none.
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// A library of its own: the built-in groups and a collection file.
class GradientControls : public ::testing::Test {
 protected:
  // The order fixes the group numbers that the tests use: the built-in groups take 0 to 4, and the
  // file added last becomes group 5, "Mine", with the single gradient "First".
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AddBuiltInGradientGroups(library_);
    TTarnimColorGradientCollection c;
    c.SetName("Mine");
    c.Add()->Gradient().SetName("First");
    c.SaveToFile(File("mine.vqd"));
    library_.AddFile(File("mine.vqd"));
  }
  std::string File(const char* name) const { return FileBytes(dir_.filePath(QString::fromLatin1(name))); }
  // Declared before library_ and so destroyed after it: the directory with the collection files
  // outlives the library that refers to them.
  QTemporaryDir dir_;
  TTarnimColorGradientLibrary library_;
};

}  // namespace

TEST_F(GradientControls, ListBoxBrowsesTheGroups) {
  TColorGradientListBox box;
  box.SetLibrary(&library_);
  // Five built-in groups and the fixture's file make six.
  ASSERT_EQ(box.GroupComboBox->count(), 6);
  EXPECT_EQ(box.GroupComboBox->itemText(0), QStringLiteral("Color"));
  EXPECT_EQ(box.GroupComboBox->itemText(5), QStringLiteral("Mine"));
  EXPECT_EQ(box.GradientListBox->count(), 33);
  box.SetGroupIndex(2);
  ASSERT_EQ(box.GradientListBox->count(), 21);
  EXPECT_EQ(box.GradientListBox->item(6)->text(), QStringLiteral("Marble (default)"));
  EXPECT_FALSE(box.GradientListBox->item(6)->icon().isNull());

  // Apply on Enter or double click hands the item to the owner.
  TTarnimColorGradientItem* applied = nullptr;
  QObject::connect(&box, &TColorGradientListBox::Applied, [&](TTarnimColorGradientItem* i) { applied = i; });
  box.SetItemIndex(6);
  box.show();
  box.GradientListBox->setFocus();
  QTest::keyClick(box.GradientListBox, Qt::Key_Return);
  // Compares pointers: the signal passes the library's own item and not a copy, so an owner that
  // changes it changes the library.
  EXPECT_EQ(applied, library_.Items(2)->Items().Items(6));

  // The list follows the library: a renamed gradient, a removed group.
  library_.Items(2)->Items().Items(6)->Gradient().SetName("Renamed");
  EXPECT_EQ(box.GradientListBox->item(6)->text(), QStringLiteral("Renamed"));
  // Group 5 is the collection file, so removing it takes the count from 6 to 5. The same command
  // on built-in group 0 below leaves it at 5.
  box.SetGroupIndex(5);
  box.RemoveCollectionCommand();
  EXPECT_EQ(box.GroupComboBox->count(), 5);
  box.SetGroupIndex(0);
  box.RemoveCollectionCommand();  // built-in groups stay
  EXPECT_EQ(library_.Count(), 5);
}

TEST_F(GradientControls, ClipboardRoundTripThroughTheListBox) {
  TColorGradientListBox box;
  box.SetLibrary(&library_);
  box.SetGroupIndex(4);
  box.SetItemIndex(8);  // "Wood (default)"
  const TTarnimColorGradient& wood = library_.Items(4)->Items().Items(8)->Gradient();
  box.CopyCommand();
  // The bytes are a copy of their own, so they still serve for comparison after the later pastes
  // and clipboard changes.
  const std::vector<uint8_t> expected = Bytes(wood);
  const QByteArray copied = ClipboardBytes();
  // The clipboard carries exactly the stream form, with nothing before or after it, which is why
  // the raw bytes can be compared.
  ASSERT_EQ(std::vector<uint8_t>(copied.begin(), copied.end()), expected);
  EXPECT_TRUE(ClipboardHasGradient());

  // Paste into the collection file's group: a new item, equal to the copy.
  box.SetGroupIndex(5);
  box.PasteCommand();
  TTarnimColorGradientCollection& mine = library_.Items(5)->Items();
  // "First" stays at index 0 and the pasted gradient is appended at 1, where the box also moves
  // its selection.
  ASSERT_EQ(mine.Count(), 2);
  EXPECT_EQ(Bytes(mine.Items(1)->Gradient()), expected);
  EXPECT_EQ(box.ItemIndex(), 1);
  EXPECT_TRUE(mine.Modified);

  // The editor offers Paste while the clipboard holds a gradient.
  TGradientEditorForm editor;
  EXPECT_TRUE(editor.PasteButton->isEnabled());
  editor.PasteButton->click();
  EXPECT_EQ(Bytes(editor.Gradient()), expected);
  QApplication::clipboard()->setText(QStringLiteral("text"));
  EXPECT_FALSE(editor.PasteButton->isEnabled());
  // The box now has the pasted item selected, not the original in group 4. Both have the same
  // bytes, so `expected` still holds for the chooser below.
  box.CopyCommand();
  EXPECT_TRUE(editor.PasteButton->isEnabled());

  // Into a chooser box.
  TColorGradientBox chooser;
  int changes = 0;
  QObject::connect(&chooser, &TColorGradientBox::Changed, [&] { ++changes; });
  chooser.PasteCommand();
  EXPECT_EQ(Bytes(chooser.Gradient()), expected);
  // A paste replaces the whole gradient, yet the owner hears of it once and not once per key or
  // property.
  EXPECT_EQ(changes, 1);

  // Bytes that are not a gradient: a message, nothing changes.
  auto* bad = new QMimeData;
  // The length is passed explicitly because the data contains zero bytes, at which a plain C
  // string would end.
  bad->setData(QStringLiteral("Tarnim Color Gradient"), QByteArray("VQDD\x10\0\0\0", 8));
  // The clipboard takes ownership of the object, so the test must not delete it.
  QApplication::clipboard()->setMimeData(bad);
  QString message;
  // The answer has to be set up before the command that opens the message, because the command
  // does not return until the dialog is closed. A failed ASSERT inside the lambda leaves only the
  // lambda, not the test.
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<TDialogForm*>(w);
    ASSERT_NE(d, nullptr);
    message = d->TextLabel->text();
    d->OKButton->click();
  });
  box.PasteCommand();
  EXPECT_EQ(message, QStringLiteral("The color gradient file is not valid."));
  EXPECT_EQ(mine.Count(), 2);
}

TEST_F(GradientControls, CollectionCommands) {
  TColorGradientListBox box;
  box.SetLibrary(&library_);
  const QString fresh = dir_.filePath(QStringLiteral("Fresh set.vqd"));
  // The new group goes to the end, at index 6 after the five built-in ones and "Mine", and is
  // selected. Its shown name comes from the file name without the extension.
  box.NewCollection(fresh);
  ASSERT_EQ(library_.Count(), 7);
  EXPECT_EQ(box.GroupIndex(), 6);
  EXPECT_EQ(box.GroupComboBox->currentText(), QStringLiteral("Fresh set"));
  library_.SaveModified();
  EXPECT_FALSE(QFileInfo::exists(fresh));  // nothing in it yet

  // Add puts a new item in and tells the owner.
  TTarnimColorGradientItem* added = nullptr;
  QObject::connect(&box, &TColorGradientListBox::Added, [&](TTarnimColorGradientItem* i) { added = i; });
  box.AddCommand();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Gradient().Name(), "Untitled");
  // The same call as before, but the collection now has an item, so this time the file is written.
  library_.SaveModified();
  EXPECT_TRUE(QFileInfo::exists(fresh));

  // Deleting asks first.
  WhenModal([](QWidget* w) {
    auto* d = qobject_cast<TDialogForm*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Delete gradient"));
    EXPECT_EQ(d->TextLabel->text(),
              QStringLiteral("do you really want to delete the selected gradient from this collection?"));
    // No must leave the item in place, and the steps below go on to use it.
    d->NoButton->click();
  });
  box.DeleteGradientCommand();
  EXPECT_EQ(library_.Items(6)->Items().Count(), 1);

  // Save as writes a copy; the group keeps its file and what it still owes it.
  library_.Items(6)->Items().Items(0)->Gradient().SetName("Changed");
  const QString copy = dir_.filePath(QStringLiteral("copy.vqd"));
  ASSERT_TRUE(box.SaveCollectionAs(copy));
  EXPECT_TRUE(library_.Items(6)->Items().Modified);
  EXPECT_EQ(library_.Items(6)->FileName, FileBytes(fresh));
  // Reading the copy back shows that it received the new name, although the group's own file has
  // not been given that change yet.
  ASSERT_TRUE(box.OpenCollection(copy));
  EXPECT_EQ(library_.Count(), 8);
  EXPECT_EQ(box.GroupIndex(), 7);
  EXPECT_EQ(box.GradientListBox->item(0)->text(), QStringLiteral("Changed"));
  // A file that cannot be opened brings up a message first. Only after OK does OpenCollection
  // return false, with the library as it was.
  WhenModal([](QWidget* w) { qobject_cast<TDialogForm*>(w)->OKButton->click(); });
  EXPECT_FALSE(box.OpenCollection(dir_.filePath(QStringLiteral("missing.vqd"))));
  EXPECT_EQ(library_.Count(), 8);
}

TEST_F(GradientControls, EditorEditsKeysWithALivePreview) {
  TGradientEditorForm form;
  // The second argument picks the group the browser starts on; 1 is "Clouds", which the "Glass"
  // step near the end still relies on.
  form.SetLibrary(&library_, 1);
  // A reference to the gradient the form itself edits, so each change made through the controls
  // can be read from g without asking the form again.
  TTarnimColorGradient& g = form.Gradient();
  g.Assign(TTarnimColorGradient({RGB(0, 0, 0), RGB(255, 255, 255)}));
  form.resize(900, 560);
  form.show();
  // The clicks below depend on the bars' real widths, so the window has to be laid out and on
  // screen before positions are turned into pixels.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Modify color gradient"));
  EXPECT_EQ(form.LibraryListBox->GroupComboBox->currentText(), QStringLiteral("Clouds"));

  // A click on an empty stretch of the colour bar adds a key there (taking
  // the colour shown), a drag moves it.
  TGradientKeyBar* bar = form.ColorKeyBar;
  // Positions run from 0 to 1000 and are rounded to a pixel here, so x need not lead back to
  // exactly 500. The check below therefore asks the bar which position x stands for.
  const int x = bar->XOfPosition(500);
  Mouse(bar, QEvent::MouseButtonPress, {x, 8}, Qt::LeftButton);
  Mouse(bar, QEvent::MouseButtonRelease, {x, 8}, Qt::NoButton);
  ASSERT_EQ(g.Color().Keys().Count(), 3);
  TTarnimGradientKey* key = form.SelectedKey();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->Position(), bar->PositionOfX(x));
  EXPECT_EQ(form.PositionSpinBox->value(), key->Position());
  // This press lands on the key just added, so it grabs that key instead of adding another, and
  // the count stays at 3.
  Mouse(bar, QEvent::MouseButtonPress, {x, 8}, Qt::LeftButton);
  Mouse(bar, QEvent::MouseMove, {bar->XOfPosition(250), 8}, Qt::LeftButton);
  Mouse(bar, QEvent::MouseButtonRelease, {bar->XOfPosition(250), 8}, Qt::NoButton);
  EXPECT_EQ(g.Color().Keys().Count(), 3);
  // The drag changes the key in place: it is the same object, still between the two end keys.
  EXPECT_EQ(g.Color().Keys().Items(1), key);
  // The drop point was rounded to a pixel, so the position may be a little off 250.
  EXPECT_NEAR(key->Position(), 250, 3);
  EXPECT_EQ(form.PositionSpinBox->value(), key->Position());

  // The key's colour through the colour dialog; the preview shows it.
  WhenModal([](QWidget* w) {
    auto* d = qobject_cast<QColorDialog*>(w);
    ASSERT_NE(d, nullptr);
    d->setCurrentColor(QColor(255, 0, 0));
    d->accept();
  });
  form.KeyColorButton->click();
  // The cast holds because the selected key came from the colour bar.
  EXPECT_EQ(static_cast<TTarnimColorKey*>(key)->Color(), RGB(255, 0, 0));
  const QImage preview = form.PreviewBar->grab().toImage();
  const QRect r = form.PreviewBar->GradientRect();
  // Maps the key's position onto the preview's pixels, multiplying before the integer division:
  // with a width of 501 and position 250, 500 * 250 / 1000 is 125 pixels from the left. The limits
  // below are loose because the pixel may lie slightly beside the key, where its neighbours mix
  // in.
  const QColor at = preview.pixelColor(r.left() + (r.width() - 1) * key->Position() / 1000, r.center().y());
  EXPECT_GT(at.red(), 200);
  EXPECT_LT(at.green(), 60);

  // Position by number, settings, the opacity bar, and deleting.
  form.PositionSpinBox->setValue(700);
  EXPECT_EQ(key->Position(), 700);
  form.ModeComboBox->setCurrentIndex(1);
  EXPECT_EQ(g.Color().Mode(), tgmHSB);
  form.ColorStrengthSpinBox->setValue(40);
  EXPECT_EQ(g.Color().Noise().Strength(), 40);
  // The noise's colour ranges of the mode shown (degrees and percent in HSB);
  // a Min above its Max raises the Max.
  auto& noise = g.Color().Noise();
  EXPECT_TRUE(form.HsbNoisePanel->isVisible());
  EXPECT_FALSE(form.RgbNoisePanel->isVisible());
  // The controls show degrees and percent, but the noise stores parts of 65536: 120 of 360 degrees
  // is 21845, 50 percent is 32768 and 75 percent is 49152.
  form.HueAvgSpinBox->setValue(120);
  EXPECT_EQ(noise.HueAvg(), 21845);
  form.SaturationMaxSpinBox->setValue(50);
  EXPECT_EQ(noise.SaturationMax(), 32768);
  // A Min of 75 passes the Max of 50, so the Max follows to 75 both in the gradient and in its
  // spin box.
  form.SaturationMinSpinBox->setValue(75);
  EXPECT_EQ(noise.SaturationMax(), 49152);
  EXPECT_EQ(form.SaturationMaxSpinBox->value(), 75);
  form.ModeComboBox->setCurrentIndex(0);
  EXPECT_TRUE(form.RgbNoisePanel->isVisible());
  // The RGB ranges are stored as shown, without scaling: a Min of 200 above the Max of 100 gives a
  // Max of exactly 200.
  form.RedMaxSpinBox->setValue(100);
  form.RedMinSpinBox->setValue(200);
  EXPECT_EQ(noise.RedMax(), 200);
  EXPECT_EQ(form.RedMaxSpinBox->value(), 200);
  form.ModeComboBox->setCurrentIndex(1);
  g.Color().SetSmoothness(12);  // changes from code show in the controls
  EXPECT_EQ(form.ColorSmoothnessSpinBox->value(), 12);
  TGradientKeyBar* obar = form.OpacityKeyBar;
  // The opacity bar already has a key at position 0, so the click selects it. The two bars share
  // one selection, and the colour bar loses its own.
  Mouse(obar, QEvent::MouseButtonPress, {obar->XOfPosition(0), 8}, Qt::LeftButton);
  Mouse(obar, QEvent::MouseButtonRelease, {obar->XOfPosition(0), 8}, Qt::NoButton);
  EXPECT_EQ(form.SelectedKey(), g.Opacity().Keys().Items(0));
  EXPECT_EQ(form.ColorKeyBar->Selected(), nullptr);
  form.OpacitySpinBox->setValue(64);
  EXPECT_EQ(g.Opacity().Keys().Items(0)->Opacity(), 64);
  // The opacity key took over the selection, so the colour key has to be selected again before it
  // can be deleted. Its pointer must not be used after the deletion.
  form.SelectKey(key);
  form.DeleteKeyButton->click();
  EXPECT_EQ(g.Color().Keys().Count(), 2);
  EXPECT_EQ(form.SelectedKey(), nullptr);
  EXPECT_FALSE(form.DeleteKeyButton->isEnabled());
  // "Set" > "Red": every colour key takes the red of the chosen colour.
  WhenModal([](QWidget* w) {
    auto* d = qobject_cast<QColorDialog*>(w);
    ASSERT_NE(d, nullptr);
    d->setCurrentColor(QColor(200, 0, 0));
    d->accept();
  });
  // The entry is found by its place in the menu, so adding or moving entries above it changes what
  // is triggered here.
  form.SetComponentButton->menu()->actions()[3]->trigger();
  EXPECT_EQ(g.Color().Keys().Items(0)->Color(), RGB(200, 0, 0));
  // Only the black and white end keys are left. White turns from (255, 255, 255) into (200, 255,
  // 255), which shows that green and blue are kept.
  EXPECT_EQ(g.Color().Keys().Items(1)->Color(), RGB(200, 255, 255));

  // The library browser: apply takes a gradient, add stores the edit.
  form.LibraryListBox->SetItemIndex(3);  // "Glass"
  form.LibraryListBox->ApplyCommand();
  EXPECT_EQ(g.Name(), "Glass");
  EXPECT_EQ(form.NameEdit->text(), QStringLiteral("Glass"));
  form.LibraryListBox->SetGroupIndex(5);
  // The new item ends up holding the gradient being edited. In a list box with no editor around
  // it, as in CollectionCommands, it stays "Untitled".
  form.LibraryListBox->AddCommand();
  EXPECT_EQ(Bytes(library_.Items(5)->Items().Items(1)->Gradient()), Bytes(g));
  // Closing writes the modified collection, whichever button closes.
  form.CancelButton->click();
  EXPECT_FALSE(library_.Items(5)->Items().Modified);
  TTarnimColorGradientCollection reread;
  // Reads the file afresh, so the count of 2 proves what was written and not just what the library
  // holds in memory.
  reread.LoadFromFile(File("mine.vqd"));
  EXPECT_EQ(reread.Count(), 2);
}

TEST_F(GradientControls, EditorOkCopiesBackCancelDoesNot) {
  TTarnimColorGradient target({RGB(1, 2, 3), RGB(4, 5, 6)});
  const std::vector<uint8_t> before = Bytes(target);
  // Cancel goes first, while the target can still be compared with its starting bytes; the OK
  // round then changes it for good.
  for (bool ok : {false, true}) {
    WhenModal([ok](QWidget* w) {
      auto* form = qobject_cast<TGradientEditorForm*>(w);
      ASSERT_NE(form, nullptr);
      form->NameEdit->setText(QStringLiteral("Edited"));
      // setText leaves the cursor at the end, so the key gives "Editedx". A typed key also emits
      // textEdited, which setText alone does not.
      QTest::keyClick(form->NameEdit, Qt::Key_X);
      form->SeamlessCheckBox->click();
      (ok ? form->OKButton : form->CancelButton)->click();
    });
    // Runs the dialog until the lambda above clicks a button, and returns true for OK only.
    EXPECT_EQ(TGradientEditorForm::Execute(target, nullptr, &library_), ok);
    if (!ok) {
      EXPECT_EQ(Bytes(target), before);
    }
  }
  EXPECT_EQ(target.Name(), "Editedx");
  EXPECT_TRUE(target.Seamless());
}

TEST_F(GradientControls, ChooserBoxPicksFromItsGroup) {
  TColorGradientBox box;
  box.SetLibrary(&library_, 2);
  box.SetIgnoreOpacity(true);
  box.resize(200, 22);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  int changes = 0;
  QObject::connect(&box, &TColorGradientBox::Changed, [&] { ++changes; });
  // A click on the box's gradient bar is what opens the drop-down.
  QTest::mouseClick(box.findChild<TColorGradientBar*>(), Qt::LeftButton);
  ASSERT_TRUE(box.LibraryVisible());
  EXPECT_EQ(box.LibraryListBox()->GroupComboBox->currentText(), QStringLiteral("Marble"));
  box.LibraryListBox()->SetItemIndex(0);
  box.LibraryListBox()->ApplyCommand();
  // Applying a gradient also closes the drop-down, and the owner gets a single notice for the
  // whole change.
  EXPECT_FALSE(box.LibraryVisible());
  EXPECT_EQ(box.Gradient().Name(), "Beach");
  EXPECT_EQ(changes, 1);
  box.Gradient().SetSeamless(false);  // changes from code notify too
  EXPECT_EQ(changes, 2);
  TTarnimColorArray table(256);
  box.Gradient().Color().GetColors(table);
  // Compares the start with the middle, so a table left in one flat colour would fail.
  EXPECT_NE(table[0], table[128]);
}

TEST(GradientLibraryFiles, RememberedBetweenRuns) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  // Sends the settings to an empty directory of the test's own. It has to be set before the first
  // session starts, and the three runs share it, which is how one run's file list reaches the
  // next.
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  const std::string kept = FileBytes(config.filePath(QStringLiteral("kept.vqd")));
  const std::string gone = FileBytes(config.filePath(QStringLiteral("gone.vqd")));
  for (const std::string& name : {kept, gone}) {
    TTarnimColorGradientCollection c;
    c.Add();
    c.SaveToFile(name);
  }
  // One call is one whole run of the program, from start to finish. `during` works while the
  // windows exist, and results written at exit can be checked only after the call returns.
  auto run = [](const std::function<void()>& during) {
    TTesslySession session;
    ASSERT_TRUE(StartTessly(session));
    CreateWindows(session, *session.Settings);
    during();
    session.Settings->Execution.ElapsedDays = [] { return 0.0; };
    session.MainWindow->close();
    FinishTessly(session);
  };
  run([&] {
    auto* main = static_cast<TMainForm*>(MainForm());
    ASSERT_NE(main->FindAction(QStringLiteral("&View/Color &gradients...")), nullptr);
    // The first run finds no settings, so only the built-in groups are there.
    EXPECT_EQ(ColorGradientLibrary().Count(), 5);
    // No SetLibrary here: the box works on the application's shared library, which is how the next
    // run comes to know these files.
    TColorGradientListBox box;
    ASSERT_TRUE(box.OpenCollection(QString::fromStdString(kept)));
    ASSERT_TRUE(box.OpenCollection(QString::fromStdString(gone)));
    // The first file opened follows the five built-in groups, so group 5 is `kept`.
    box.SetGroupIndex(5);
    box.AddCommand();  // as from a chooser's drop-down: written at exit
  });
  TTarnimColorGradientCollection reread;
  reread.LoadFromFile(kept);
  // The file started with one item, and the second was written when the run ended.
  EXPECT_EQ(reread.Count(), 2);
  std::remove(gone.c_str());
  run([&] {
    // Five built-in groups and `kept`. The list in the settings still names both files at this
    // point, since it is only brought up to date for the run after.
    ASSERT_EQ(ColorGradientLibrary().Count(), 6);
    EXPECT_EQ(ColorGradientLibrary().Items(5)->FileName, kept);
    EXPECT_EQ(ApplicationSettings().ColorGradients.FileNames, (TStringList{kept, gone}));
  });
  // The missing file was left out of the library, and so out of the list.
  run([&] {
    EXPECT_EQ(ApplicationSettings().ColorGradients.FileNames, TStringList{kept});
    EXPECT_EQ(ColorGradientLibrary().Count(), 6);
  });
}

// A file manager hands gradient files to Tessly (their handler), known by
// their first bytes: a gradient opens in the editor, a collection joins the
// library and shows in the browser, a broken file gives the message.
TEST(GradientLibraryFiles, GradientFilesOpenInTheEditor) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
  const QString single = dir.filePath(QStringLiteral("single.dat"));
  const QString collection = dir.filePath(QStringLiteral("mine.vqd"));
  const QString broken = dir.filePath(QStringLiteral("broken.vqd"));
  TTarnimColorGradient g({RGB(9, 8, 7), RGB(1, 2, 3), RGB(4, 5, 6)});
  g.SetName("Single");
  g.SaveToFile(FileBytes(single));
  TTarnimColorGradientCollection c;
  c.SetName("Mine");
  c.Add()->Gradient().SetName("First");
  c.Add()->Gradient().SetName("Second");
  c.SaveToFile(FileBytes(collection));
  QFile bad(broken);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // Written as a C string, which would stop at a zero byte; there is none, so all eight bytes
  // reach the file.
  bad.write("VQDD\xff\xff\xff\xff");
  bad.close();

  TTesslySession session;
  ASSERT_TRUE(StartTessly(session));
  CreateWindows(session, *session.Settings);
  auto* main = static_cast<TMainForm*>(MainForm());
  std::vector<std::string> seen;
  // How many dialogs the next OpenFiles call should bring up: one for each of the three files.
  size_t expected = 3;
  // A std::function and not `auto`, because the lambda has to name itself to wait for the next
  // dialog.
  std::function<void(QWidget*)> answer = [&](QWidget* w) {
    if (auto* form = qobject_cast<TGradientEditorForm*>(w)) {
      seen.push_back(form->Gradient().Name() + "/" +
                     form->LibraryListBox->GroupComboBox->currentText().toStdString());
      form->CancelButton->click();
    } else {
      seen.push_back("message");
      static_cast<QDialog*>(w)->reject();
    }
    // WhenModal answers one dialog, so the handler sets itself up again until enough were seen.
    // With 3 expected it does so after the first and second but not the third, leaving no handler
    // waiting.
    if (seen.size() < expected) WhenModal(answer);
  };
  WhenModal(answer);
  main->OpenFiles({broken, single, collection});
  // The files are handled in the order given. The single gradient leaves the browser on its first
  // group, while the collection shows its own group and its first gradient.
  EXPECT_EQ(seen, (std::vector<std::string>{"message", "Single/Color", "First/Mine"}));
  EXPECT_EQ(main->DocumentCount(), 0);
  ASSERT_EQ(ColorGradientLibrary().Count(), 6);
  EXPECT_EQ(ColorGradientLibrary().Items(5)->FileName, FileBytes(collection));
  // Opening it again shows the group it already has.
  seen.clear();
  // Both the list and the limit are set anew, or the handler would count the earlier dialogs.
  expected = 1;
  WhenModal(answer);
  main->OpenFiles({collection});
  EXPECT_EQ(seen, std::vector<std::string>{"First/Mine"});
  EXPECT_EQ(ColorGradientLibrary().Count(), 6);
  session.MainWindow->close();
  FinishTessly(session);
}

// Pictures of the controls for a look (set TESSLY_SCREENSHOT_DIR).
TEST_F(GradientControls, Screenshot) {
  const QString folder = QString::fromLocal8Bit(qgetenv("TESSLY_SCREENSHOT_DIR"));
  // An unset variable reads as empty, so ordinary runs skip this test. The folder must already
  // exist, since saving a picture does not create it.
  if (folder.isEmpty()) GTEST_SKIP() << "set TESSLY_SCREENSHOT_DIR to keep the pictures";
  TGradientEditorForm form;
  form.SetLibrary(&library_, 0);
  form.LibraryListBox->SetItemIndex(23);
  form.LibraryListBox->ApplyCommand();
  form.show();
  // Lets pending layout and paint events run before the picture is taken.
  QApplication::processEvents();
  EXPECT_TRUE(form.grab().save(folder + "/gradient-editor.png"));
  TColorGradientBox box;
  box.SetLibrary(&library_, 1);
  box.resize(220, 22);
  box.show();
  box.ShowLibrary();
  QApplication::processEvents();
  // The drop-down is a window of its own, so it is grabbed through the list's window; a grab of
  // the box would not show it.
  EXPECT_TRUE(box.LibraryListBox()->window()->grab().save(folder + "/gradient-dropdown.png"));
}

int main(int argc, char** argv) { return guitest::RunTesslyGuiTests(argc, argv); }
