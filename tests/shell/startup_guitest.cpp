// Tessly's start-up and shutdown with the settings file in a temporary
// config folder, the failure questions answered by the test, and window
// placements applied to real windows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "shell/DialogForm.h"
#include "shell/MainForm.h"
#include "shell/Settings.h"
#include "shell/SmartToolForm.h"
#include "shell/SourceForm.h"
#include "shell/Startup.h"
#include "image/files.h"
#include "shell/MainForm.h"
#include "shell/SmartToolForm.h"
#include "shell/core/settingsfile.h"
#include "shell/core/toolsettings.h"

namespace {

// A file that cannot be opened reads as empty, so a missing settings file fails the contains and
// equality checks of the tests instead of stopping them here.
QByteArray ReadAll(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders first, because a fresh temporary config folder does not hold
// Tarnim/Tessly yet. A failed ASSERT_TRUE leaves only this function; the calling test goes on.
void WriteAll(const QString& name, const QByteArray& data) {
  QDir().mkpath(QFileInfo(name).path());
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(data);
}

struct TAnswer {
  QString caption, text;
  int pressed = 0;  // 0: none shown
};

// Answers every dialog shown while the test runs with the next result of
// results, recording what was asked.
class TAnswering {
 public:
  // A modal dialog blocks the code that opened it but runs an event loop of its own, in which this
  // timer still fires. The object must therefore exist before the code that asks. The timer is a
  // member, so the connection ends with it.
  explicit TAnswering(std::vector<int> results) : results_(std::move(results)) {
    connect_ = QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
  }
  std::vector<TAnswer> Asked;

 private:
  // Answers at most one dialog per tick. Modal widgets of other classes are left alone, and so is
  // a dialog beyond the end of the list: it stays open, which blocks a plain Run and ends in the
  // watchdog under RunLoop.
  void Poll() {
    auto* d = qobject_cast<TDialogForm*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible() || next_ >= results_.size()) return;
    const int result = results_[next_++];
    // The texts are read while the dialog is still up, since done() ends its modal loop and lets
    // its owner go on.
    Asked.push_back({d->windowTitle(), d->TextLabel->text(), result});
    d->done(result);
  }
  std::vector<int> results_;
  size_t next_ = 0;
  QTimer timer_;
  QMetaObject::Connection connect_;
};

class Startup : public ::testing::Test {
 protected:
  // The variable has to be set before the program looks for its settings. The path is built here
  // by hand, not taken from the program, so that SettingsFileInTheConfigFolder can compare the
  // two.
  void SetUp() override {
    ASSERT_TRUE(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    file_ = config_.path() + QStringLiteral("/Tarnim/Tessly/Settings.xml");
  }
  // One run of the program without its message loop.
  void Run(const std::function<void(TApplicationSettings&)>& during = {}) {
    // The session lives for this call only, so a second Run in a test gets its settings from the
    // file the first one wrote. A failed start returns from Run but not from the test.
    TTesslySession session;
    ASSERT_TRUE(StartTessly(session));
    CreateWindows(session, *session.Settings);
    if (during) during(ApplicationSettings());
    // Replaced before FinishTessly, so that what the shutdown takes from the elapsed time does not
    // depend on how long the test ran.
    session.Settings->Execution.ElapsedDays = [] { return 0.0; };
    FinishTessly(session);
    EXPECT_FALSE(HasApplicationSettings());
  }
  // The whole program with its message loop: `during` runs once the loop
  // is up (it triggers the exit, or schedules it); returns the exit code,
  // or -1 when the loop did not end within ten seconds.
  int RunLoop(const std::function<void(TMainForm&)>& during) {
    bool timedOut = false;
    // A zero timer fires from an event loop only, so the call can be queued here, before
    // RunTessly, and MainForm() is not looked up until it fires.
    QTimer::singleShot(0, [&] { during(*MainForm()); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Code 98 only ends the loop; the flag decides what the caller sees, so a timeout gives -1
    // whatever RunTessly returns.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      timedOut = true;
      QCoreApplication::exit(98);
    });
    watchdog.start(10000);
    const int code = RunTessly(*qApp);
    return timedOut ? -1 : code;
  }
  QTemporaryDir config_;
  QString file_;
};

// Takes the way of the menu. The action runs its handler before trigger() returns, so a cancelled
// exit can be checked on the caller's next line.
void Exit(TMainForm& main) { main.FindAction(QStringLiteral("&File/E&xit"))->trigger(); }

}  // namespace

// File > Exit ends the message loop in every state and writes the settings;
// Cancel in the save question keeps the program running.
TEST_F(Startup, ExitEndsTheProgramInEveryState) {
  struct Case {
    const char* name;
    std::function<void(TMainForm&)> prepare;
    // Also the expected number of questions: an empty list means the exit must not ask at all.
    std::vector<int> answers;  // to the save questions, in order
  } cases[] = {
      {"Image window shown", [](TMainForm&) {}, {}},
      {"a tool open",
       [](TMainForm& m) {
         m.NewImage(64, 48, RGB(10, 20, 30));
         // Command numbers are the tool's number times 1000, so the Shift edges tool, number 4, is
         // opened by 4000.
         m.ToolCommand(toolFade * 1000);
         ASSERT_TRUE(ToolFrame()->Tool(toolFade)->isVisible());
       },
       {mrNo}},
      // Shift edges at rest shows the picture as it is: nothing to lose.
      {"a tool open that changes nothing",
       [](TMainForm& m) {
         m.NewImage(64, 48, RGB(10, 20, 30));
         m.ToolCommand(toolShiftEdges * 1000);
         ASSERT_TRUE(ToolFrame()->Tool(toolShiftEdges)->isVisible());
       },
       {}},
      {"two modified documents, the first question cancelled",
       [](TMainForm& m) {
         for (int i = 0; i < 2; ++i) {
           m.NewImage(32, 32, RGB(1, 2, 3));
           // An undo step without any edit is enough for a document to be asked about. The first
           // exit stops at mrCancel after one question, the second asks for both documents, which
           // makes the three answers below.
           m.RememberUndo();
         }
       },
       {mrCancel, mrNo, mrNo}},
  };
  for (const Case& c : cases) {
    // Removed so that the text found at the end of the case was written by this run and not by the
    // one before.
    QFile::remove(file_);
    TAnswering answers(c.answers);
    bool stillRunning = false;
    const int code = RunLoop([&](TMainForm& m) {
      EXPECT_TRUE(ToolFrame()->ImageWindow()->isVisible());
      c.prepare(m);
      Exit(m);
      if (c.answers.empty() || c.answers[0] != mrCancel) return;
      // Cancelled: still there; the second try goes through.
      stillRunning = m.isVisible() && m.DocumentCount() == 2;
      Exit(m);
    });
    EXPECT_EQ(code, 0) << c.name;
    // Catches questions that were not asked. One question too many gets no answer and shows up as
    // code -1 instead.
    EXPECT_EQ(answers.Asked.size(), c.answers.size()) << c.name;
    if (c.answers.size() > 1) EXPECT_TRUE(stillRunning) << c.name;
    EXPECT_TRUE(ReadAll(file_).contains("<count>")) << c.name;
  }
}

// Five start/exit cycles keep every window where the user left it.
TEST_F(Startup, PlacementsRoundTrip) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Relative to the work area, so the placement needs no clamping as long as the area holds 620 by
  // 400 pixels and the window frame; on a smaller screen the positions below would not come back
  // unchanged.
  const QRect main(area.left() + 200, area.top() + 60, 420, 340);
  const QPoint image(area.left() + 10, area.top() + 50);
  Run([&](TApplicationSettings&) {
    MainForm()->move(main.topLeft());
    MainForm()->resize(main.size());
    ToolFrame()->ImageWindow()->move(image);
    MainForm()->close();
  });
  std::string first;
  for (int run = 0; run < 5; ++run) {
    Run([&](TApplicationSettings&) {
      EXPECT_EQ(MainForm()->pos(), main.topLeft()) << run;
      EXPECT_EQ(MainForm()->size(), main.size()) << run;
      EXPECT_EQ(ToolFrame()->ImageWindow()->pos(), image) << run;
      MainForm()->close();
    });
    const QByteArray text = ReadAll(file_);
    // Only the part from the window section on is compared, because the run count in the file
    // grows with every run.
    const std::string window = text.mid(text.indexOf("<window>")).toStdString();
    if (run == 0) first = window;
    // Compared with the first run, not the previous one, so a drift of even one pixel per cycle,
    // such as a frame size added on each restore, is noticed.
    EXPECT_EQ(window, first) << run;
  }
  EXPECT_NE(first.find("<tools>"), std::string::npos);
}

// Stored placements are clamped into the work area with the title bar
// reachable, however far off or large they are.
TEST_F(Startup, StoredPlacementsAreClampedIntoTheWorkArea) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The main window is both too far up and left and larger than the screen, so its size and its
  // position must be corrected. The other two lie beyond the right or bottom edge.
  WriteAll(file_,
           "<settings><window>"
           "<main><position><x>-5000</x><y>-3000</y></position><size><x>20000</x><y>20000</y></size>"
           "<state>wsNormal</state></main>"
           "<image><position><x>90000</x><y>90000</y></position></image>"
           "<tools><position><x>-700</x><y>99999</y></position></tools>"
           "</window></settings>");
  Run([&](TApplicationSettings&) {
    for (QWidget* w : {static_cast<QWidget*>(MainForm()), static_cast<QWidget*>(ToolFrame()->ImageWindow())})
      EXPECT_TRUE(area.contains(w->frameGeometry())) << w->metaObject()->className();
    EXPECT_TRUE(area.contains(ToolFrame()->ToolPosition));
  });
}

TEST_F(Startup, SettingsFileInTheConfigFolder) {
  EXPECT_EQ(SettingsFileName(), file_);
  Run();
  const QByteArray first = ReadAll(file_);
  ASSERT_FALSE(first.isEmpty());
  EXPECT_TRUE(first.startsWith("<settings>\r\n\t<colorgradients>\r\n"));
  EXPECT_TRUE(first.contains("<count>0</count>"));
  // The file holds the number of earlier runs: 0 after the first one, so four more runs give 4.
  for (int run = 1; run < 5; ++run) Run();
  EXPECT_TRUE(ReadAll(file_).contains("<count>4</count>"));
}

TEST_F(Startup, SettingsSurviveARestart) {
  Run([](TApplicationSettings& s) {
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("Tessly"));
    s.Image.DefaultJPGQuality = 40;
    // The name holds a two-byte UTF-8 letter and angle brackets, which have to be escaped in XML
    // to come back unchanged.
    s.Image.RecentFiles = {"/tmp/\xC3\xA4<1>.png"};
  });
  Run([](TApplicationSettings& s) {
    EXPECT_EQ(s.Image.DefaultJPGQuality, 40);
    EXPECT_EQ(s.Image.RecentFiles, TStringList{"/tmp/\xC3\xA4<1>.png"});
  });
}

TEST_F(Startup, DamagedFileKeptWhenTheUserSaysNo) {
  // The text breaks off inside a tag on its fourth line, which is the line number in the caption
  // below.
  const QByteArray damaged = "<settings>\r\n\t<display>\r\n\t\t<rulers>False</rulers>\r\n\t<display";
  WriteAll(file_, damaged);
  TAnswering answers({mrNo});
  Run([](TApplicationSettings& s) { EXPECT_FALSE(s.Display.Rulers); });  // read before the error
  ASSERT_EQ(answers.Asked.size(), 1u);
  EXPECT_EQ(answers.Asked[0].caption, QStringLiteral("Error loading settings in line 4"));
  EXPECT_EQ(answers.Asked[0].text,
            QStringLiteral(
                "XML content is not finished properly. Do you want to recreate a new file overriding your "
                "settings with default values?"));
  // Saying no also holds for the shutdown: FinishTessly has run by now and the file is still byte
  // for byte the damaged one.
  EXPECT_EQ(ReadAll(file_), damaged);
}

TEST_F(Startup, DamagedFileRecreatedWhenTheUserSaysYes) {
  // Here the fourth line closes image while display is open. Unlike the unfinished file, this
  // error names its line in the text and not in the caption.
  WriteAll(file_, "<settings>\r\n\t<display>\r\n\t\t<rulers>False</rulers>\r\n\t</image>\r\n");
  TAnswering answers({mrYes});
  Run();
  ASSERT_EQ(answers.Asked.size(), 1u);
  EXPECT_EQ(answers.Asked[0].caption, QStringLiteral("Error loading settings"));
  EXPECT_TRUE(answers.Asked[0].text.startsWith(
      QStringLiteral("Error parsing settings file in line 4: </display> tag expected. Do you want")));
  const QByteArray written = ReadAll(file_);
  // Recreating the file keeps what was read before the error: rulers stays False.
  EXPECT_TRUE(written.contains("<rulers>False</rulers>"));
  EXPECT_TRUE(written.endsWith("</settings>\r\n"));
}

TEST_F(Startup, ReadOnlyFileIsReadButNotWritten) {
  // The trailing h marks a hexadecimal number: 80h is 8 * 16 = 128.
  const QByteArray text = "<settings><image><defaultwidth>80h</defaultwidth></image></settings>";
  WriteAll(file_, text);
  // No answers are prepared in this test, so a question about the failed write would block the
  // run. Mode bits do not hold back a process running as root.
  ASSERT_EQ(::chmod(file_.toLocal8Bit().constData(), 0444), 0);
  Run([](TApplicationSettings& s) { EXPECT_EQ(s.Image.DefaultWidth, 128); });
  EXPECT_EQ(ReadAll(file_), text);
}

TEST_F(Startup, ToolSettingsFilesOnTheCommandLineGoToTheirTool) {
  // A tool-settings file is known by its magic, even under a picture's name;
  // no tool of this build keeps settings, so it is refused as incompatible
  // instead of failing as a picture. Switches are skipped.
  QTemporaryDir dir;
  const QString effect = dir.filePath(QStringLiteral("effect.png"));
  WriteAll(effect, QByteArray::fromStdString(ToolSettingsHeaderBytes(0, "Fade") + "LOVE"));
  const QString picture = dir.filePath(QStringLiteral("picture.bmp"));
  TDIB pixels;
  pixels.SetSize(4, 4, 24);
  ASSERT_TRUE(SavePicture(picture.toStdString(), pixels));
  TAnswering answers({mrOk});
  Run([&](TApplicationSettings&) {
    // Called directly with a list, as the test program's own arguments are not Tessly's. The
    // switch is skipped, the effect file gives the one dialog, and only the picture becomes a
    // document.
    OpenCommandLine(ToolFrame()->Main(), {QStringLiteral("-remove"), effect, picture});
    EXPECT_EQ(ToolFrame()->Main()->DocumentCount(), 1);
  });
  ASSERT_EQ(answers.Asked.size(), 1u);
  EXPECT_EQ(answers.Asked[0].text, QString::fromUtf8(kToolSettingsIncompatible));
}

TEST(SettingsStore, WriteFailureOffersRetry) {
  // Folders cannot be created under /proc, even by root, so each attempt to save fails.
  TSettingsStore store(QStringLiteral("/proc/tessly-settings/Settings.xml"));
  TApplicationSettings settings;
  // Each mrRetry leads to another attempt and another question; mrCancel ends Save, hence three
  // questions.
  TAnswering answers({mrRetry, mrRetry, mrCancel});
  store.Save(settings);
  ASSERT_EQ(answers.Asked.size(), 3u);
  EXPECT_EQ(answers.Asked[0].caption, QStringLiteral("Error saving settings"));
  EXPECT_EQ(answers.Asked[0].text,
            QStringLiteral(
                "Settings could not be saved to /proc/tessly-settings/Settings.xml. Probably the file is in "
                "use or write protected."));
}

TEST(WindowPlacement, RestoreNeedsARegisteredReadEntry) {
  TApplicationSettings s;
  QWidget w;
  // The entry main exists without being registered here, so the result is a plain false; colors is
  // unknown and throws in both directions.
  EXPECT_FALSE(RestoreWindow(s, "main", &w));  // not read from a file
  try {
    RestoreWindow(s, "colors", &w);
    ADD_FAILURE();
  } catch (const ETarnimSettingsError& e) {
    EXPECT_STREQ(e.what(), "colors has to be defined before restoring a form with this name.");
  }
  try {
    RetainWindow(s, "colors", &w);
    ADD_FAILURE();
  } catch (const ETarnimSettingsError& e) {
    EXPECT_STREQ(e.what(), "colors has to be defined before retaining a form with this name.");
  }
}

TEST(WindowPlacement, RestoreAppliesTheFlags) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TApplicationSettings s;
  // Registered before the text is read, so that their entries exist when the reader meets them.
  // Neither has the work-area flag.
  s.RegisterWindow("client", woClientSize | woSize);
  s.RegisterWindow("free", woSize);
  ReadSettingsText(s,
                   "<settings><window>"
                   "<main><position><x>30</x><y>40</y></position><size><x>500</x><y>300</y></size>"
                   "<state>wsMaximized</state></main>"
                   "<image><position><x>-50</x><y>20</y></position><size><x>10</x><y>10</y></size></image>"
                   "<client><position><x>5</x><y>6</y></position><size><x>0</x><y>99</y></size></client>"
                   "<free><position><x>100000</x><y>7</y></position></free>"
                   "</window></settings>");
  QWidget main, image, client, free;
  image.resize(200, 100);
  client.resize(120, 80);
  ASSERT_TRUE(RestoreWindow(s, "main", &main));
  EXPECT_TRUE(main.windowState() & Qt::WindowMaximized);
  // The window has not been shown, so it carries the maximized state together with the normal size
  // and position it will return to.
  EXPECT_EQ(main.size(), QSize(500, 300));
  EXPECT_EQ(main.pos(), QPoint(30, 40));
  ASSERT_TRUE(RestoreWindow(s, "image", &image));
  EXPECT_EQ(image.size(), QSize(200, 100));  // no size flag
  // The left edge moves from -50 to the edge of the work area, while 20 stays unless the area
  // starts lower; an area starting at 0, 0 gives 0, 20.
  EXPECT_EQ(image.pos(), QPoint(area.left(), 20 < area.top() ? area.top() : 20));
  ASSERT_TRUE(RestoreWindow(s, "client", &client));
  EXPECT_EQ(client.size(), QSize(120, 80));  // width 0 leaves the size
  EXPECT_EQ(client.pos(), QPoint(5, 6));     // no work-area flag
  ASSERT_TRUE(RestoreWindow(s, "free", &free));
  EXPECT_EQ(free.pos(), QPoint(100000, 7));
}

TEST(WindowPlacement, RetainKeepsTheNormalPlacementOfAMaximisedWindow) {
  TApplicationSettings s;
  QLabel w(QStringLiteral("window"));
  w.setGeometry(60, 70, 320, 240);
  RetainWindow(s, "main", &w);
  // A reference to the entry itself, so the second RetainWindow call below shows through it.
  TTarnimWindowSettings& e = *s.WindowEntry("main");
  EXPECT_EQ(e.State, wsNormal);
  EXPECT_EQ(e.Position.X, w.frameGeometry().left());
  EXPECT_EQ(e.Size.X, w.frameGeometry().width());
  const int width = e.Size.X;
  w.showMaximized();
  QCoreApplication::processEvents();
  // Without a real change of width the last check would pass even if the maximized size had been
  // stored.
  ASSERT_NE(w.frameGeometry().width(), width);
  RetainWindow(s, "main", &w);
  EXPECT_EQ(e.State, wsMaximized);
  EXPECT_EQ(e.Size.X, width);  // position and size stay as they were
}

int main(int argc, char** argv) {
  // Has to come before the QApplication, whose constructor loads the platform plugin. A value
  // already set wins, so the tests can also run on a real screen.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // One application object serves all tests, including those that run the message loop, since Qt
  // allows only one at a time.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
