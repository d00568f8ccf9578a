// Menus, tool bar, context menu and the enabling rules of their entries.
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolBar>

#include "image/filenames.h"
#include "shell/AboutForm.h"
#include "shell/MainFormPrivate.h"
#include "shell/SmartToolForm.h"
#include "shell/WallPaper.h"
#include "shell/gradients/GradientEditorForm.h"
#include "shell/widgets/QtDIB.h"
#include "tools/seamless/geometry.h"

namespace {

// Tool-bar pictures, drawn here so the program carries no image resources.
QIcon ToolIcon(int tag) {
  // The tags are those given to ToolCommand, without a variant. A tag with no case below yields a
  // fully transparent icon.
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QColor ink(40, 40, 40);
  p.setPen(QPen(ink, 1.5));
  switch (tag) {
    case 0: {  // fade: a square whose halves melt into each other
      // Both ends have the same blue, so the left and right edges match and the light blend lies
      // in the middle.
      QLinearGradient g(3, 0, 21, 0);
      g.setColorAt(0, QColor(60, 110, 200));
      g.setColorAt(0.5, QColor(230, 230, 240));
      g.setColorAt(1, QColor(60, 110, 200));
      p.setBrush(g);
      p.drawRect(QRectF(3, 3, 18, 18));
      break;
    }
    case 2000:  // resize: a small and a large frame
      p.setBrush(QColor(250, 220, 120));
      p.drawRect(QRectF(3, 3, 18, 18));
      p.setBrush(QColor(120, 170, 230));
      p.drawRect(QRectF(3, 11, 10, 10));
      break;
    case 4000:  // shift edges: four arrows
      p.drawLine(QPointF(12, 3), QPointF(12, 21));
      p.drawLine(QPointF(3, 12), QPointF(21, 12));
      p.drawLine(QPointF(12, 3), QPointF(9, 6)), p.drawLine(QPointF(12, 3), QPointF(15, 6));
      p.drawLine(QPointF(12, 21), QPointF(9, 18)), p.drawLine(QPointF(12, 21), QPointF(15, 18));
      p.drawLine(QPointF(3, 12), QPointF(6, 9)), p.drawLine(QPointF(3, 12), QPointF(6, 15));
      p.drawLine(QPointF(21, 12), QPointF(18, 9)), p.drawLine(QPointF(21, 12), QPointF(18, 15));
      break;
    case 1000:  // colors: three discs
      p.setPen(Qt::NoPen);
      // An alpha of 200 out of 255 lets the discs mix where they overlap.
      p.setBrush(QColor(230, 60, 60, 200));
      p.drawEllipse(QRectF(3, 3, 12, 12));
      p.setBrush(QColor(60, 190, 60, 200));
      p.drawEllipse(QRectF(9, 3, 12, 12));
      p.setBrush(QColor(60, 90, 230, 200));
      p.drawEllipse(QRectF(6, 9, 12, 12));
      break;
    case 10000:  // merge: two overlapping squares
      p.setBrush(QColor(230, 140, 60, 200));
      p.drawRect(QRectF(3, 3, 12, 12));
      p.setBrush(QColor(60, 140, 230, 170));
      p.drawRect(QRectF(9, 9, 12, 12));
      break;
    case 3000:  // add image: small copies scattered
      p.setBrush(QColor(120, 190, 120));
      p.drawRect(QRectF(3, 4, 7, 7)), p.drawRect(QRectF(14, 6, 7, 7)), p.drawRect(QRectF(7, 14, 7, 7));
      break;
    case 7000: {  // generate: a cloud
      QPainterPath path;
      path.addEllipse(QRectF(3, 10, 10, 9));
      path.addEllipse(QRectF(8, 5, 11, 11));
      path.addEllipse(QRectF(12, 10, 9, 9));
      p.setBrush(QColor(200, 220, 250));
      // simplified() joins the three ellipses into one outline; without it their inner arcs would
      // be drawn across the cloud.
      p.drawPath(path.simplified());
      break;
    }
    case 6000: {  // filter: a wave
      QPainterPath path(QPointF(2, 12));
      // The curve swings 6 pixels around y = 12. At 0.63 radians a pixel the 20 pixels cover 12.6
      // radians, which is two full waves.
      for (int x = 2; x <= 22; ++x) path.lineTo(QPointF(x, 12 + 6 * std::sin((x - 2) * 0.63)));
      p.setPen(QPen(QColor(40, 90, 180), 2.5));
      p.drawPath(path);
      break;
    }
    case 8000: {  // decoration: a star
      QPainterPath path;
      for (int i = 0; i < 10; ++i) {
        // Ten corners lie 0.6283 radians (36 degrees) apart, the even ones at radius 10 and the
        // odd ones at 4, which makes five tips. The angle starts at -90 degrees, straight up
        // because y grows downwards: corner 0 is at (12, 2.5).
        double a = -1.5708 + i * 0.6283, r = i % 2 ? 4.0 : 10.0;
        QPointF pt(12 + r * std::cos(a), 12.5 + r * std::sin(a));
        i ? path.lineTo(pt) : path.moveTo(pt);
      }
      path.closeSubpath();
      p.setBrush(QColor(250, 210, 60));
      p.drawPath(path);
      break;
    }
    case 5000:  // stereogram: two eyes
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(2, 8, 9, 8)), p.drawEllipse(QRectF(13, 8, 9, 8));
      p.setBrush(ink);
      p.drawEllipse(QRectF(5, 10, 4, 4)), p.drawEllipse(QRectF(16, 10, 4, 4));
      break;
  }
  return QIcon(pm);
}

}  // namespace

QAction* TMainForm::AddAction(QMenu* menu, const QString& caption, const QKeySequence& key,
                              std::function<void()> handler) {
  // An empty key leaves the entry without a shortcut. The form is the context of the connection,
  // so the handler, which often captures this, cannot run once the form is gone.
  QAction* a = menu->addAction(caption);
  if (!key.isEmpty()) a->setShortcut(key);
  connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
  return a;
}

// Entries made here are enabled by UpdateActions through ToolEntries. An entry from plain
// AddAction stays enabled unless it goes into NeedSource or gets a line of its own there.
QAction* TMainForm::AddToolAction(QMenu* menu, const QString& caption, int tag) {
  QAction* a = AddAction(menu, caption, {}, [this, tag] { ToolCommand(tag); });
  a->setData(tag);
  act_.ToolEntries.push_back({a, tag});
  return a;
}

void TMainForm::BuildMenus() {
  // The call order is the order of the menus on the bar. The menus must all exist before the loop
  // below, which connects those it finds at that moment, submenus included.
  BuildFileMenu();
  BuildEditMenu();
  BuildImageMenu();
  BuildFilterMenus();
  BuildViewMenu();
  BuildHelpMenu();
  for (QMenu* m : menuBar()->findChildren<QMenu*>())
    connect(m, &QMenu::aboutToShow, this, [this] {
      // UpdateActions enables Paste for any open document, so the clipboard test has to come after
      // it.
      UpdateActions();
      // Paste depends on the clipboard, asked only when a menu opens.
      act_.Paste->setEnabled(current_ && ClipboardHasPicture());
    });
}

void TMainForm::BuildFileMenu() {
  QMenu* m = menuBar()->addMenu(QStringLiteral("&File"));
  AddAction(m, QStringLiteral("&New..."), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { NewImageCommand(); });
  AddAction(m, QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { OpenCommand(); });
  // Entries whose state changes are kept in act_ for UpdateActions. New and Open are not, as they
  // are available even without a document.
  act_.Save =
      AddAction(m, QStringLiteral("&Save..."), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveCommand(); });
  act_.SaveAs = AddAction(m, QStringLiteral("Save &As..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                          [this] { SaveAsCommand(); });
  act_.Close =
      AddAction(m, QStringLiteral("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W), [this] { CloseCommand(); });
  act_.CloseAll = AddAction(m, QStringLiteral("C&lose all"), {}, [this] { CloseAllCommand(); });
  m->addSeparator();
  // Both submenus start empty; UpdateRecentMenus fills them and does so again after each change of
  // the lists.
  recentFilesMenu_ = m->addMenu(QStringLiteral("&Recent files"));
  recentFoldersMenu_ = m->addMenu(QStringLiteral("Recent &folders"));
  // Tool-settings files keep the settings of the tools that have a record
  // (the seam cut); saving needs the active tool to be one of them.
  QMenu* toolSettings = m->addMenu(QStringLiteral("&Tool settings"));
  const QString filter = QStringLiteral("Tessly effects (*.tsx)");
  AddAction(toolSettings, QStringLiteral("&Open..."), {}, [this, filter] {
    const QStringList files =
        QFileDialog::getOpenFileNames(this, QString::fromUtf8(kToolSettingsOpenTitle), QString(), filter);
    // The frame may be null and is looked up after the dialog has closed, not when the menu is
    // built.
    if (::ToolFrame() && !files.isEmpty()) ::ToolFrame()->OpenToolSettings(files);
  });
  QAction* save = AddAction(toolSettings, QStringLiteral("&Save..."), {}, [this, filter] {
    QString file =
        QFileDialog::getSaveFileName(this, QString::fromUtf8(kToolSettingsSaveTitle), QString(), filter);
    if (file.isEmpty() || !::ToolFrame()) return;
    // The ending is added unless it is there in any letter case: "cut" becomes "cut.tsx",
    // "cut.TSX" stays.
    if (!file.endsWith(QStringLiteral(".tsx"), Qt::CaseInsensitive)) file += QStringLiteral(".tsx");
    ::ToolFrame()->SaveToolSettings(file);
  });
  // UpdateActions does not know this entry, so its state is set each time the submenu is about to
  // open.
  connect(toolSettings, &QMenu::aboutToShow, this,
          [save] { save->setEnabled(::ToolFrame() && ::ToolFrame()->CanSaveToolSettings()); });
  AddAction(toolSettings, QStringLiteral("&Batch..."), {}, [this] { BatchCommand(); });
  m->addSeparator();
  // Ctrl+Q quits from any of the program's windows, tool windows too.
  QAction* exit =
      AddAction(m, QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
  exit->setShortcutContext(Qt::ApplicationShortcut);
  // Fills the submenus from lists that may have been loaded before, and greys out the empty ones.
  UpdateRecentMenus();
}

void TMainForm::BuildEditMenu() {
  QMenu* m = menuBar()->addMenu(QStringLiteral("&Edit"));
  act_.Undo =
      AddAction(m, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { UndoCommand(); });
  act_.Redo =
      AddAction(m, QStringLiteral("Re&do"), QKeySequence(Qt::CTRL | Qt::Key_A), [this] { RedoCommand(); });
  // The keys other Linux programs use for Redo work too.
  act_.Redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_Y),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  act_.Repeat = AddAction(m, QStringLiteral("&Repeat"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] {
    // Ctrl+R can arrive without a menu having been opened to refresh the entry's state, so the
    // condition is tested again before frame_ is used.
    if (ToolActive()) frame_->Repeat();
  });
  m->addSeparator();
  // Fade is registered like any tool, but UpdateActions afterwards limits it to an undo picture of
  // the same size as the current one.
  act_.Fade = AddToolAction(m, QStringLiteral("&Fade..."), toolFadeRecent * 1000);
  m->addSeparator();
  // Entries in NeedSource are enabled only while the current document has a picture that is not
  // empty.
  act_.NeedSource.push_back(
      AddAction(m, QStringLiteral("Save steps as rec&ipe..."), {}, [this] { SaveRecipeCommand(); }));
  act_.NeedSource.push_back(AddAction(m, QStringLiteral("Appl&y recipe..."), {}, [this] { ApplyRecipeCommand(); }));
  m->addSeparator();
  act_.Copy =
      AddAction(m, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopyCommand(); });
  act_.Paste =
      AddAction(m, QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { PasteCommand(); });
  m->addSeparator();
  act_.ClearUndo = AddAction(m, QStringLiteral("Cl&ear undo list"), {}, [this] { ClearUndoCommand(); });
}

void TMainForm::BuildImageMenu() {
  QMenu* m = menuBar()->addMenu(QStringLiteral("&Image"));
  // A tag is the tool number times 1000, which leaves the lower digits free for a variant;
  // UpdateActions divides by 1000 to find the tool again.
  AddToolAction(m, QStringLiteral("&Tessly..."), toolFade * 1000);
  AddToolAction(m, QStringLiteral("Seam c&ut..."), toolSeamCut * 1000);
  AddToolAction(m, QStringLiteral("&Resize..."), toolResize * 1000);
  AddToolAction(m, QStringLiteral("Shift &edges..."), toolShiftEdges * 1000);
  AddToolAction(m, QStringLiteral("Re&color..."), toolRecolor * 1000);
  AddToolAction(m, QStringLiteral("&Merge image..."), toolMerge * 1000);
  AddToolAction(m, QStringLiteral("&Add image..."), toolAddImage * 1000);
  AddToolAction(m, QStringLiteral("Material ma&ps..."), toolMaterial * 1000);
  m->addSeparator();
  // Registers the entry and hands it back, so it can be wrapped around the call that creates it.
  auto need = [this](QAction* a) {
    act_.NeedSource.push_back(a);
    return a;
  };
  QMenu* adjust = m->addMenu(QStringLiteral("Ad&just"));
  // The submenu's own entry is registered too, so without a picture the submenu cannot even be
  // opened.
  need(adjust->menuAction());
  const char* adjustCaptions[] = {"&Invert", "&Desaturate", "&Auto levels", "&Max levels"};
  // The position of a caption is the code given to AdjustCommand: 0 inverts and 3 is Max levels.
  // Moving a caption changes what it does.
  for (int i = 0; i < 4; ++i)
    need(AddAction(adjust, QString::fromUtf8(adjustCaptions[i]), {}, [this, i] { AdjustCommand(i); }));

  QMenu* rotate = m->addMenu(QStringLiteral("R&otate"));
  need(rotate->menuAction());
  struct Entry {
    const char* caption;
    int code;
  };
  // The code is copied into the lambda, because e is gone long before the entry is clicked.
  for (Entry e : {Entry{"180°", kTurnHalf}, Entry{"90° clockwise", kTurnClockwise},
                  Entry{"90° counterclockwise", kTurnCounterclockwise}})
    need(AddAction(rotate, QString::fromUtf8(e.caption), {}, [this, c = e.code] { GeometryCommand(c); }));
  rotate->addSeparator();
  // Even codes keep the size and odd ones enlarge, with code / 2 as the angle in
  // SeamlessRotateCommand. The 27° pair is therefore 2 and 3, both giving angle index 1.
  for (Entry e : {Entry{"45° seamless 100%", 0}, Entry{"27° seamless 100%", 2}, Entry{"18° seamless 100%", 4},
                  Entry{"34° seamless 100%", 6}, Entry{"45° seamless 141%", 1}, Entry{"27° seamless 224%", 3},
                  Entry{"18% seamless 316%", 5}, Entry{"34° seamless 361%", 7}})
    need(AddAction(rotate, QString::fromUtf8(e.caption), {},
                   [this, c = e.code] { SeamlessRotateCommand(c); }));

  QMenu* flip = m->addMenu(QStringLiteral("&Flip"));
  need(flip->menuAction());
  need(AddAction(flip, QStringLiteral("&Horizontal"), {}, [this] { GeometryCommand(kFlipHorizontal); }));
  need(AddAction(flip, QStringLiteral("&Vertical"), {}, [this] { GeometryCommand(kFlipVertical); }));
  QMenu* tilt = m->addMenu(QStringLiteral("Ti&lt"));
  need(tilt->menuAction());
  need(AddAction(tilt, QStringLiteral("&Left"), {}, [this] { GeometryCommand(kTiltLeft); }));
  need(AddAction(tilt, QStringLiteral("&Right"), {}, [this] { GeometryCommand(kTiltRight); }));
  need(AddAction(m, QStringLiteral("Caleido&scope"), {}, [this] { CaleidoscopeCommand(); }));
  need(AddAction(m, QStringLiteral("&Duplicate"), {}, [this] { DuplicateCommand(); }));
  m->addSeparator();
  QMenu* wall = m->addMenu(QStringLiteral("&Wallpaper"));
  need(wall->menuAction());
  need(AddAction(wall, QStringLiteral("Set as &wallpaper"), {}, [this] { SetWallpaperCommand(); }));
  // Not passed through need, because it depends on wallpaperRemembered_. The submenu around it
  // still needs a picture to open.
  act_.RestoreWallpaper =
      AddAction(wall, QStringLiteral("&Restore wallpaper"), {}, [this] { RestoreWallpaperCommand(); });
  need(AddAction(wall, QStringLiteral("&Send to Rippelo"), {}, [this] { SendToRippeloCommand(); }));
}

void TMainForm::BuildFilterMenus() {
  QMenu* gen = menuBar()->addMenu(QStringLiteral("&Generate"));
  const char* generators[] = {"&Clouds...", "&Marble...", "&Skin...", "&Wood..."};
  // The variant starts at 1: Clouds gets toolGenerate * 1000 + 1 and Wood + 4. The order of the
  // captions therefore decides which generator opens.
  for (int i = 0; i < 4; ++i)
    AddToolAction(gen, QString::fromUtf8(generators[i]), toolGenerate * 1000 + i + 1);
  QMenu* filter = menuBar()->addMenu(QStringLiteral("Fil&ter"));
  const char* filters[] = {"&Blur...",   "&Motion...", "&Wave 2D...", "W&ave 3D...",
                           "&Relief...", "B&ump...",   "M&osaic...",  "S&pherize..."};
  // Built like the generators, with Blur as variant 1 and Spherize as 8.
  for (int i = 0; i < 8; ++i) AddToolAction(filter, QString::fromUtf8(filters[i]), toolFilter * 1000 + i + 1);
  filter->addSeparator();
  AddToolAction(filter, QStringLiteral("&Decoration..."), toolDecoration * 1000);
  AddToolAction(filter, QStringLiteral("&Stereogram..."), toolStereogram * 1000);
}

void TMainForm::BuildViewMenu() {
  QMenu* m = menuBar()->addMenu(QStringLiteral("&View"));
  act_.ImageWindow = AddAction(m, QStringLiteral("&Image"), QKeySequence(Qt::CTRL | Qt::Key_I), [this] {
    // A checkable action flips its own mark on a click. UpdateActions sets it again from the
    // window's real visibility, so the two agree even when there is no window.
    if (imageWindow_) imageWindow_->setVisible(!imageWindow_->isVisible());
    UpdateActions();
  });
  act_.ImageWindow->setCheckable(true);
  act_.ZoomMenu = m->addMenu(QStringLiteral("&Zoom"));
  act_.Zoom100 =
      AddAction(act_.ZoomMenu, QStringLiteral("100%"), {}, [this] { SetZoomIndex(kZoom100Index); });
  // Passes the neighbouring step on. UpdateActions greys this entry at the last step,
  // kZoomStepCount - 1, and Zoom out at step 0.
  act_.ZoomIn =
      AddAction(act_.ZoomMenu, QStringLiteral("Zoom &in"), {}, [this] { SetZoomIndex(zoomIndex_ + 1); });
  // Two keys each: Ctrl with = or - on the main keyboard, and Ctrl with + or - on the keypad,
  // which Qt tells apart by KeypadModifier.
  act_.ZoomIn->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Plus)});
  act_.ZoomOut =
      AddAction(act_.ZoomMenu, QStringLiteral("Zoom &out"), {}, [this] { SetZoomIndex(zoomIndex_ - 1); });
  act_.ZoomOut->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Minus)});
  // The handler inverts the view's state, not the action's check mark, so the menu, the context
  // menu and F11 all act on one value.
  act_.BorderLines = AddAction(m, QStringLiteral("&Borderlines"), QKeySequence(Qt::Key_F11),
                               [this] { SetBorderLines(!view_->BorderLines()); });
  act_.BorderLines->setCheckable(true);
  act_.Rulers = AddAction(m, QStringLiteral("&Rulers"), {}, [this] { SetRulers(!view_->Rulers()); });
  act_.Rulers->setCheckable(true);
  act_.FullScreen = AddAction(m, QStringLiteral("&Full screen"), QKeySequence(Qt::Key_F12),
                              [this] { FullScreenCommand(); });
  m->addSeparator();
  act_.Statistics = AddAction(m, QStringLiteral("&Statistics..."), {}, [this] {
    // ShowStatistics may be unset, and calling it then would fail; UpdateActions greys the entry
    // by the same test.
    if (ShowStatistics && current_) ShowStatistics();
  });
  // The gradient library and editor, until the tools that use gradients offer them.
  AddAction(m, QStringLiteral("Color &gradients..."), {}, [this] { ShowColorGradientsDialog(this); });
  AddAction(m, QStringLiteral("O&ptions..."), {}, [this] { OptionsCommand(); });
}

void TMainForm::BuildHelpMenu() {
  QMenu* m = menuBar()->addMenu(QStringLiteral("&?"));
  AddAction(m, QStringLiteral("&About..."), {}, [this] { AboutCommand(); });
  QMenu* net = m->addMenu(QStringLiteral("&Internet"));
  AddAction(net, QStringLiteral("T&arnim Homepage"), {}, [] { OpenWebPage(TarnimHomepage()); });
  AddAction(net, QStringLiteral("&Tessly Homepage"), {}, [] { OpenWebPage(TesslyHomepage()); });
  AddAction(m, QStringLiteral("System information..."), {}, [this] { SystemInfoCommand(); });
}

void TMainForm::BuildToolBar() {
  toolBar_ = addToolBar(QStringLiteral("Tools"));
  // QMainWindow's saveState and restoreState recognise a tool bar by this name, so it should stay
  // the same.
  toolBar_->setObjectName(QStringLiteral("ToolBar"));
  toolBar_->setMovable(false);
  toolBar_->setIconSize(QSize(24, 24));
  QStyle* st = style();
  // The tool bar's counterpart of AddAction: it returns the action so that the caller can register
  // it for UpdateActions.
  auto add = [this](const QIcon& icon, const QString& hint, std::function<void()> f) {
    QAction* a = toolBar_->addAction(icon, hint);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, [f = std::move(f)] { f(); });
    return a;
  };
  add(st->standardIcon(QStyle::SP_FileIcon), QStringLiteral("New image"), [this] { NewImageCommand(); });
  add(st->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Open image"), [this] { OpenCommand(); });
  // Save and Close go into NeedSource, so they follow the same condition as the File menu entries.
  act_.NeedSource.push_back(add(st->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save image"),
                                [this] { SaveCommand(); }));
  act_.NeedSource.push_back(add(st->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close image"),
                                [this] { CloseCommand(); }));
  toolBar_->addSeparator();
  struct Tool {
    const char* hint;
    int tag;
  };
  // The tags must match the case labels in ToolIcon, or a button gets a blank picture. Generate
  // and Filter carry no variant here, while their menu entries add 1 to 4 and 1 to 8.
  for (Tool t :
       {Tool{"Tessly", 0}, Tool{"Resize image", 2000}, Tool{"Shift edges", 4000}, Tool{"Colors", 1000},
        Tool{"Merge image", 10000}, Tool{"Add image", 3000}, Tool{"Generate", 7000}, Tool{"Filter", 6000},
        Tool{"Decoration", 8000}, Tool{"Stereogram", 5000}}) {
    QAction* a = add(ToolIcon(t.tag), QString::fromUtf8(t.hint), [this, tag = t.tag] { ToolCommand(tag); });
    // The button shares the list with the menu entries, so UpdateActions enables both by the same
    // rule.
    act_.ToolEntries.push_back({a, t.tag});
  }
}

// Keys of the tabs, as in browsers and editors: Ctrl+Tab and Ctrl+Page Down
// to the next document, Ctrl+Shift+Tab and Ctrl+Page Up to the previous one,
// round the ends.
void TMainForm::BuildTabKeys() {
  auto add = [this](std::initializer_list<QKeySequence> keys, int step) {
    auto* a = new QAction(this);
    a->setShortcuts(QList<QKeySequence>(keys));
    connect(a, &QAction::triggered, this, [this, step] { SwitchTab(step); });
    // These actions sit in no menu; adding them to the window is what makes their shortcuts work.
    addAction(a);
  };
  add({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
  // Qt reports Shift+Tab as Backtab, with or without the Shift modifier, so both forms are listed.
  add({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_Backtab),
       QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
      -1);
}

void TMainForm::BuildContextMenu() {
  contextMenu_ = new QMenu(this);
  QMenu* m = contextMenu_;
  // The entries here have no shortcuts. The same key on a second action would be ambiguous to Qt,
  // and then neither would be triggered.
  act_.CtxSave = AddAction(m, QStringLiteral("&Save..."), {}, [this] { SaveCommand(); });
  act_.CtxClose = AddAction(m, QStringLiteral("C&lose"), {}, [this] { CloseCommand(); });
  m->addSeparator();
  act_.CtxCopy = AddAction(m, QStringLiteral("&Copy"), {}, [this] { CopyCommand(); });
  act_.CtxPaste = AddAction(m, QStringLiteral("&Paste"), {}, [this] { PasteCommand(); });
  m->addSeparator();
  act_.CtxUndo = AddAction(m, QStringLiteral("&Undo"), {}, [this] { UndoCommand(); });
  act_.CtxRedo = AddAction(m, QStringLiteral("&Redo"), {}, [this] { RedoCommand(); });
  m->addSeparator();
  act_.CtxBorderLines =
      AddAction(m, QStringLiteral("&Borderlines"), {}, [this] { SetBorderLines(!view_->BorderLines()); });
  act_.CtxBorderLines->setCheckable(true);
  act_.CtxAlign = AddAction(m, QStringLiteral("&Align to upper left"), {}, [this] {
    view_->ScrollTo(0, 0);
    // Align is enabled only while the view is scrolled away from the corner, so its state has just
    // changed.
    UpdateActions();
  });
  act_.CtxZoom100 = AddAction(m, QStringLiteral("&Zoom 100%"), {}, [this] { SetZoomIndex(kZoom100Index); });
  // With this policy the view emits the signal below and leaves showing a menu to the form.
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    UpdateActions();
    // The context menu is not a child of the menu bar, so the refresh connected in BuildMenus does
    // not reach it and is repeated here, again with Paste last.
    act_.CtxPaste->setEnabled(current_ && ClipboardHasPicture());
    // The position arrives in the view's coordinates, while popup expects screen coordinates.
    contextMenu_->popup(view_->mapToGlobal(at));
  });
}

void TMainForm::UpdateRecentMenus() {
  // The recent lists may change before the menus exist; BuildFileMenu calls this function once
  // they do.
  if (!recentFilesMenu_) return;
  // clear() also deletes the actions the menu owns, and their connections go with them.
  recentFilesMenu_->clear();
  for (const QString& f : recentFiles_) {
    QAction* a = recentFilesMenu_->addAction(QFileInfo(f).fileName());
    a->setToolTip(f);
    // The path is captured by value, because opening the file reorders recentFiles_ and so would
    // invalidate a reference into it.
    connect(a, &QAction::triggered, this, [this, f] { OpenFileReporting(f); });
  }
  recentFilesMenu_->menuAction()->setEnabled(!recentFiles_.isEmpty());
  recentFoldersMenu_->clear();
  for (const QString& f : recentFolders_) {
    QAction* a = recentFoldersMenu_->addAction(f);
    connect(a, &QAction::triggered, this, [this, f] { OpenRecentFolder(f); });
  }
  recentFoldersMenu_->menuAction()->setEnabled(!recentFolders_.isEmpty());
}

void TMainForm::UpdateActions() {
  // act_.Save is the sign that the menus are built. Most entries below are used without a null
  // check, so the menu, tool bar and context menu builders must have run before the first call
  // that gets past this line.
  if (closing_ || !act_.Save) return;
  const bool hasDoc = current_ != nullptr;
  // A document can exist with an empty picture. Commands that work on pixels need hasSource; Paste
  // needs only hasDoc, as it brings its own picture.
  const bool hasSource = hasDoc && !current_->Image.Empty();
  const int undo = UndoCount(), redo = RedoCount();
  act_.Save->setEnabled(hasSource);
  act_.SaveAs->setEnabled(hasSource);
  act_.Close->setEnabled(hasSource);
  act_.CloseAll->setEnabled(DocumentCount() > 0);
  act_.Undo->setEnabled(undo > 0);
  act_.Redo->setEnabled(redo > 0);
  act_.Repeat->setEnabled(ToolActive());
  act_.Copy->setEnabled(hasDoc);
  act_.Paste->setEnabled(hasDoc);
  if (undo + redo > 0) {
    int64_t bytes = hasDoc ? current_->UndoEngine.UndoSize() + current_->UndoEngine.RedoSize() : 0;
    // Whole kilobytes, rounded down: 1536 bytes show as 1 KB. FindAction allows for the bracketed
    // suffix.
    act_.ClearUndo->setText(QStringLiteral("Cl&ear undo list (%1 KB)").arg(bytes / 1024));
    act_.ClearUndo->setEnabled(true);
  } else {
    act_.ClearUndo->setText(QStringLiteral("Cl&ear undo list"));
    act_.ClearUndo->setEnabled(false);
  }
  for (QAction* a : act_.NeedSource) a->setEnabled(hasSource);
  // The division drops the variant: tag 7003 asks for tool 7. A tool that Tool() does not return
  // stays grey even with a picture open.
  for (auto& [a, tag] : act_.ToolEntries) a->setEnabled(hasSource && frame_ && Tool(tag / 1000));
  const TDIB* last = hasDoc ? current_->UndoEngine.LastUndoImage() : nullptr;
  // Must follow the loop above, which sets Fade like any other tool and would undo this. It stays
  // enabled only if the last undo picture has the current width and height: after a turn from 200
  // by 100 to 100 by 200 it is grey.
  act_.Fade->setEnabled(act_.Fade->isEnabled() && last && last->Width() == current_->Image.Width() &&
                        last->Height() == current_->Image.Height());
  act_.ImageWindow->setEnabled(imageWindow_ != nullptr);
  act_.ImageWindow->setChecked(imageWindow_ && imageWindow_->isVisible());
  act_.ZoomMenu->menuAction()->setEnabled(hasSource);
  act_.Zoom100->setEnabled(hasSource && zoomIndex_ != kZoom100Index);
  // Valid steps run from 0 to kZoomStepCount - 1, so each direction is greyed at its own end.
  act_.ZoomIn->setEnabled(hasSource && zoomIndex_ < kZoomStepCount - 1);
  act_.ZoomOut->setEnabled(hasSource && zoomIndex_ > 0);
  act_.BorderLines->setChecked(view_->BorderLines());
  act_.Rulers->setChecked(view_->Rulers());
  act_.FullScreen->setEnabled(!result_.Empty());
  act_.Statistics->setEnabled(hasSource && bool(ShowStatistics));
  act_.RestoreWallpaper->setEnabled(wallpaperRemembered_);
  // Save and Copy need only a document here; both commands return without effect when result_ is
  // empty.
  act_.CtxSave->setEnabled(hasDoc);
  act_.CtxClose->setEnabled(hasDoc);
  act_.CtxCopy->setEnabled(hasDoc);
  act_.CtxPaste->setEnabled(hasDoc);
  act_.CtxUndo->setEnabled(undo > 0);
  act_.CtxRedo->setEnabled(redo > 0);
  act_.CtxBorderLines->setChecked(view_->BorderLines());
  // Nothing to align when the view already starts at 0, 0.
  act_.CtxAlign->setEnabled(view_->StartX() != 0 || view_->StartY() != 0);
  act_.CtxZoom100->setEnabled(zoomIndex_ != kZoom100Index);
  ShowDocumentState();
}

QAction* TMainForm::FindAction(const QString& path) const {
  // The path names captions from the outside in, ampersands and dots included, such as
  // "&Image/Ad&just/&Invert". A first part "context" starts in the context menu instead; on its
  // own it yields null.
  QStringList parts = path.split(QLatin1Char('/'));
  QList<QAction*> actions = menuBar()->actions();
  if (parts.value(0) == QStringLiteral("context") && contextMenu_) {
    actions = contextMenu_->actions();
    parts.removeFirst();
  }
  QAction* found = nullptr;
  for (const QString& caption : parts) {
    found = nullptr;
    // A caption followed by " (" matches too, so "Cl&ear undo list" is found while the entry reads
    // "Cl&ear undo list (12 KB)". The first match wins.
    for (QAction* a : actions)
      if (a->text() == caption || a->text().startsWith(caption + QStringLiteral(" ("))) {
        found = a;
        break;
      }
    if (!found) return nullptr;
    // An entry without a submenu leaves an empty list, so any further part of the path ends in
    // null.
    actions = found->menu() ? found->menu()->actions() : QList<QAction*>();
  }
  return found;
}
