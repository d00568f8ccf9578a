#pragma once
// TMainForm: Tessly's main window. It owns the open documents (tabs over one
// image view), the source image (the current document's picture) and the
// result image (what the view shows), dispatches the menu and tool-bar
// commands and runs the whole-image commands.
//
// The tool frame plugs in through SetToolFrame and RegisterTool; tools talk
// back through ShowStatus, SetProgress, ResultImage/ShowResult, SourceImage,
// RememberUndo and the ViewScroll hook. The source is split by menu:
// MainForm.cpp (window, documents, hooks, state), MainFormFile.cpp,
// MainFormEdit.cpp, MainFormImage.cpp, MainFormView.cpp.
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "image/dib.h"
#include "shell/core/WallPaperRender.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QStackedLayout;
class QTabBar;
class QToolBar;
class TBackgroundTiles;
class TBatchForm;
class TFullScreenForm;
class TUserImage;
class TWallPaper;

// Tool numbers: command tag div 1000.
enum TToolNumber {
  toolFade = 0,
  toolRecolor = 1,
  toolResize = 2,
  toolAddImage = 3,
  toolShiftEdges = 4,
  toolStereogram = 5,
  toolFilter = 6,
  toolGenerate = 7,
  toolDecoration = 8,
  toolFadeRecent = 9,
  toolMerge = 10,
  toolSeamCut = 11,
  toolMaterial = 12,
  kToolCount = 13
};
// The tag of the tool windows' OK button; any other tag closes as Cancel.
constexpr int kToolOkTag = 23;

// The tool frame as the main window sees it. The frame (tool windows and
// their shared behaviour) installs one at start-up with SetToolFrame; until
// then no tool can open and the result image simply shares the source.
class TToolFrame {
 public:
  virtual ~TToolFrame() = default;
  // Opens tool `number` with sub-command `sub` (filter 1..8, generator 1..4,
  // 0 = keep its choice). Called by ToolCommand after any switching commit.
  virtual void ActivateTool(int number, int sub) = 0;
  // Ends the active tool: kToolOkTag commits its preview (one undo step),
  // any other tag discards it.
  virtual void CloseTool(int tag) = 0;
  // Commits the preview as one undo step and keeps the tool open.
  virtual void Repeat() = 0;
  // The source image was replaced or changed (document switch, undo, redo,
  // paste, whole-image command); tools adapt their limits.
  virtual void SourceChanged() = 0;
  // Recomputes the active tool's preview; without one it calls
  // TMainForm::ShowSource().
  virtual void RefreshResult() = 0;
  // The open tool's number, or -1.
  virtual int ActiveTool() const = 0;
  // For the filter and the generator: their current choice + 1 (the
  // sub-command their page shows); 0 for other tools.
  virtual int ActiveSubCommand() const = 0;
  // Hides the open tool window without ending it (exit, full screen).
  virtual void HideActiveTool() = 0;
};

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // ---- plugging in the tool frame -------------------------------------
  // The frame is not owned. Passing nullptr uninstalls it.
  void SetToolFrame(TToolFrame* frame);
  TToolFrame* ToolFrame() const { return frame_; }
  // Fills the tool table: menu and tool-bar entries of a tool stay disabled
  // until its window is registered. The window is not owned.
  void RegisterTool(int number, QWidget* window);
  QWidget* Tool(int number) const;
  // The "Image" window that View > Image shows and hides (not owned).
  void RegisterImageWindow(QWidget* window);

  // Opens a tool by command tag (number = tag div 1000, sub = tag mod 1000).
  // Switching away from an active tool, or to another filter/generator
  // page, first applies the active tool's preview as one undo step.
  void ToolCommand(int tag);
  // Applies the result image to the document (RememberUndo, then the source
  // becomes a 24-bit copy of the result) and tells the frame.
  void ApplyResult();

  // ---- what tools read and write --------------------------------------
  // The current document's picture; empty without a document. Tools read it
  // and never write it while previewing.
  TDIB& SourceImage();
  // What the view shows: a shared copy of the source, or a tool's preview.
  TDIB& ResultImage() { return result_; }
  // Passes the result image to the view (converted once into its display
  // bitmap), hides or shows the background, rewrites status panel 0.
  void ShowResult();
  // result := shared copy of the source; ShowResult. The frame's
  // RefreshResult calls it when no tool is active.
  void ShowSource();
  // Tells the tool frame the source changed (or, without a frame, refreshes).
  void SourceChanged();
  // Recomputes the preview: the frame's RefreshResult, or ShowSource.
  void RefreshResult();
  // Records an undo step of the current document before a change and marks
  // it modified. Every change of the picture calls this first.
  void RememberUndo();
  // Status bar: panel 0 size and zoom (a size written there gets the
  // view's zoom appended), panel 2 file name or tool status, panel 3 (read
  // only) the seam scores of the shown picture.
  void ShowStatus(int panel, const QString& text);
  QString StatusText(int panel) const;
  // Progress bar := round(fraction * ProgressScale + ProgressOffset).
  // Tools computing in two phases change scale and offset and restore
  // 100 and 0 afterwards.
  void SetProgress(double fraction);
  double ProgressScale = 100;
  double ProgressOffset = 0;
  int ProgressPosition() const;

  // The image view, and the hook through which an active tool consumes its
  // drags (shift edges, add image, filter): set it while the tool is open,
  // clear it afterwards. Arguments as TWallPaper::OnScroll.
  TWallPaper* View() const { return view_; }
  std::function<void(int& dx, int& dy, int code, int px, int py)> ViewScroll;
  // View > Statistics: shows the statistics window for the result image;
  // the entry stays disabled until that window installs this.
  std::function<void()> ShowStatistics;

  // ---- documents -------------------------------------------------------
  int DocumentCount() const { return int(documents_.size()); }
  TUserImage* Document(int index) const;
  TUserImage* CurrentDocument() const { return current_; }
  int CurrentIndex() const;
  TUserImage* NewDocument(const QString& fileName, int width, int height);
  TUserImage* DuplicateDocument(TUserImage* doc);
  void RemoveDocument(TUserImage* doc);
  void SelectDocument(TUserImage* doc);
  void UndoCommand();
  void RedoCommand();
  // Undo and redo steps of the current document (0 without one).
  int UndoCount() const;
  int RedoCount() const;

  // ---- commands (menu entries call these; tests too) -----------------
  // False with the reason in *why when the file could not be opened.
  bool OpenFile(const QString& fileName, QString* why = nullptr);
  // Opens a file, reporting a failure with its reason.
  void OpenFileReporting(const QString& fileName);
  // Opens several files, reporting each one that fails.
  void OpenFiles(const QStringList& fileNames);
  void OpenCommand();
  // The Open dialog for one picture that a tool loads (merge, add image),
  // over `parent` (the tool's window; this window when none); empty when
  // cancelled.
  QString ChooseImageFile(QWidget* parent = nullptr);
  // The Save command: a document that has a file of its own in a format
  // that is written, and is to keep its name, is written there (after the
  // JPEG prompt); otherwise as Save As.
  bool SaveCommand();
  // Save As: the proposed name in the Save dialog, JPEG prompt, SavePicture.
  bool SaveAsCommand();
  // Everything after the Save dialog, for a chosen name.
  bool SaveAs(const QString& fileName);
  // The name the Save dialog proposes for the current document.
  QString ProposedSaveName() const;
  void NewImageCommand();
  // Fills a new picture (or, with "Replace existing image", the current
  // one) of that size and colour: the New image dialog's OK.
  void NewImage(int width, int height, TColor color);
  void CloseCommand();
  // Returns false when the user cancelled.
  bool CloseAllCommand();
  void CopyCommand();
  void PasteCommand();
  void ClearUndoCommand();
  // Codes: 0 horizontal flip, 1 vertical flip, 2 clockwise, 3 180 degrees,
  // 4 counterclockwise, 5 tilt left, 6 tilt right.
  void GeometryCommand(int code);
  // Codes 0..7: 45/27/18/34 degrees, even = same size, odd = enlarged.
  void SeamlessRotateCommand(int code);
  void CaleidoscopeCommand();
  void DuplicateCommand();
  // 0 invert, 1 desaturate, 2 auto levels, 3 max levels.
  void AdjustCommand(int code);
  void SetWallpaperCommand();
  void RestoreWallpaperCommand();
  void SendToRippeloCommand();
  int ZoomIndex() const { return zoomIndex_; }
  void SetZoomIndex(int index);
  void SetBorderLines(bool on);
  void SetRulers(bool on);
  void FullScreenCommand();
  void OptionsCommand();
  void AboutCommand();
  void SystemInfoCommand();
  // Recipes (MainFormRecipes.cpp): Edit > "Save steps as recipe..." saves
  // the tool steps that made the picture; "Apply recipe..." runs one on it
  // as one undo step; File > Tool settings > "Batch..." runs one over many
  // pictures.
  void SaveRecipeCommand();
  void ApplyRecipeCommand();
  void BatchCommand();
  TBatchForm* BatchWindow() const;

  // Recent lists (newest first), as the File menu shows them.
  const QStringList& RecentFiles() const { return recentFiles_; }
  const QStringList& RecentFolders() const { return recentFolders_; }
  void AddRecentFile(const QString& fileName);

  // The Save dialog's filter index (1-based, 3 = JPEG), remembered between
  // saves; it forces the proposed extension.
  int SaveFilterIndex = 1;

  // Takes the state from the settings store (recent lists, view options,
  // placement) and writes it back; run at start and at exit.
  void RestoreState();
  void StoreState();

  // Enables, checks and captions every action as the menus would when they
  // open; tests call it to read the states.
  void UpdateActions();
  // The action of a menu entry by its caption path, e.g. "&Edit/&Undo"
  // (captions with their "&"). nullptr when there is none.
  QAction* FindAction(const QString& path) const;

 signals:
  // The Image window's Undo and Redo buttons follow these counts.
  void UndoCountsChanged(int undoCount, int redoCount);
  // The current document (and with it the source image) changed.
  void CurrentDocumentChanged();
  // The window accepted its close: the state is stored and its other
  // windows are hidden; the program ends its message loop on this.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  friend class TMainFormBuilder;
  void BuildMenus();
  void BuildFileMenu();
  void BuildEditMenu();
  void BuildImageMenu();
  void BuildFilterMenus();
  void BuildViewMenu();
  void BuildHelpMenu();
  void BuildToolBar();
  void BuildTabKeys();
  // Selects the document `step` tabs on, round the ends.
  void SwitchTab(int step);
  void BuildContextMenu();
  void UpdateRecentMenus();
  void ShowUndoCounts();
  void ShowZoomStatus();
  // The window title names the current document, the tabs name theirs;
  // both mark modified documents.
  void ShowDocumentState();
  void ShowSeamStatus();
  void TabChanged(int index);
  void ViewScrolled(int& dx, int& dy, int code, int px, int py);
  bool HasUnsavedWork(const TUserImage* doc) const;
  bool AskSaveBeforeClosing(TUserImage* doc, bool& cancelled);
  bool QuerySaveAll();
  // Hides every visible window this one owns (Image window, tool windows
  // and their companions), however many there are.
  void HideOwnedWindows();
  bool ToolActive() const;
  QString RunSaveDialog(const QString& proposed);
  void OpenRecentFolder(const QString& folder);
  void AfterSourceEdit();
  void ReplacePictureWith(const TDIB& picture);
  QAction* AddAction(QMenu* menu, const QString& caption, const QKeySequence& key,
                     std::function<void()> handler);
  QAction* AddToolAction(QMenu* menu, const QString& caption, int tag);

  std::vector<std::unique_ptr<TUserImage>> documents_;
  TUserImage* current_ = nullptr;
  TDIB emptySource_;
  TDIB result_;
  TToolFrame* frame_ = nullptr;
  // Set while the window is being destroyed: child windows that detach
  // themselves then must not touch menus that are already gone.
  bool closing_ = false;
  std::array<QPointer<QWidget>, kToolCount> tools_{};
  QPointer<QWidget> imageWindow_;
  QPointer<TBatchForm> batchForm_;
  int zoomIndex_ = kZoom100Index;
  QStringList recentFiles_, recentFolders_;
  QString rememberedWallpaper_;
  QString rememberedWallpaperMode_;
  bool wallpaperRemembered_ = false;
  QString rippeloFolder_;
  bool closingConfirmed_ = false;
  // Documents whose file name is the file they were opened from or last
  // saved to (not a duplicate's or a new picture's name).
  std::set<const TUserImage*> ownFiles_;

  QTabBar* tabs_ = nullptr;
  TWallPaper* view_ = nullptr;
  TBackgroundTiles* background_ = nullptr;
  QStackedLayout* viewStack_ = nullptr;
  QLabel* statusSize_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* statusFile_ = nullptr;
  QLabel* statusSeams_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QMenu* recentFilesMenu_ = nullptr;
  QMenu* recentFoldersMenu_ = nullptr;
  QMenu* contextMenu_ = nullptr;
  QPointer<TFullScreenForm> fullScreen_;
  // Actions whose enabled state or caption follows the document state.
  struct TActions {
    QAction *Save = nullptr, *SaveAs = nullptr, *Close = nullptr, *CloseAll = nullptr, *Undo = nullptr,
            *Redo = nullptr, *Repeat = nullptr, *Fade = nullptr, *Copy = nullptr, *Paste = nullptr,
            *ClearUndo = nullptr, *ImageWindow = nullptr, *Zoom100 = nullptr, *ZoomIn = nullptr,
            *ZoomOut = nullptr, *BorderLines = nullptr, *Rulers = nullptr, *FullScreen = nullptr,
            *Statistics = nullptr, *RestoreWallpaper = nullptr, *CtxSave = nullptr, *CtxClose = nullptr,
            *CtxCopy = nullptr, *CtxPaste = nullptr, *CtxUndo = nullptr, *CtxRedo = nullptr,
            *CtxBorderLines = nullptr, *CtxAlign = nullptr, *CtxZoom100 = nullptr;
    QMenu* ZoomMenu = nullptr;
    std::vector<QAction*> NeedSource;                   // enabled when a source image exists
    std::vector<std::pair<QAction*, int>> ToolEntries;  // action, tag
  } act_;
};

// The main window of the running program (nullptr before it exists).
TMainForm* MainForm();
