// Recipes in the window: the tool steps that made a picture saved as a
// recipe and applied again; the Batch window run on the real event loop,
// cancelled half-way, and run again over outputs that exist.
#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../tools/tool_window_fixture.h"
#include "cli/common/batch.h"
#include "cli/common/recipe.h"
#include "shell/BatchForm.h"
#include "tools/color/ZoomForm.h"
#include "tools/seamless/ScrollForm.h"
#include "tools/seamless/SeamCutForm.h"
#include "shell/widgets/NiceScrollBar.h"
#include "tools/seamless/geometry.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class BatchWindowTest : public TToolWindowTest {
 protected:
  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
};

TEST_F(BatchWindowTest, StepsOfTheWindowBecomeARecipeThatMakesTheSamePicture) {
  const TDIB original = Pattern(120, 90);
  Open(original);
  // Seam cut with its defaults, then invert (undone again: not a step),
  // a flip, and resize to 60 pixels wide.
  form_->FindAction(QStringLiteral("&Image/Seam c&ut..."))->trigger();
  ASSERT_EQ(frame_->ActiveTool(), toolSeamCut);
  Button(frame_->Tool(toolSeamCut), kToolOkTag)->click();
  form_->AdjustCommand(0);
  form_->UndoCommand();
  form_->GeometryCommand(kFlipVertical);
  form_->FindAction(QStringLiteral("&Image/&Resize..."))->trigger();
  auto* zoom = qobject_cast<TZoomForm*>(frame_->Tool(toolResize));
  ASSERT_TRUE(zoom);
  zoom->XPixelsIntegerEdit->setValue(60);
  Button(zoom, kToolOkTag)->click();
  ASSERT_EQ(Source().Width(), 60);

  const std::string recipeFile = Path("steps.json");
  guitest::AcceptFileDialogWhenModal(QString::fromStdString(recipeFile));
  form_->SaveRecipeCommand();
  TRecipe recipe;
  std::string error;
  ASSERT_TRUE(LoadRecipe(recipeFile, recipe, error)) << error;
  ASSERT_EQ(recipe.Steps.size(), 3u) << Bytes(recipeFile);
  EXPECT_EQ(recipe.Steps[0].Tool, "seam-cut");
  EXPECT_EQ(recipe.Steps[1].Tool, "flip");
  EXPECT_EQ(recipe.Steps[2].Tool, "resize");
  TDIB again = original;
  ASSERT_EQ(ApplyRecipe(recipe, again, error), 0) << error;
  EXPECT_TRUE(SamePixels(again, Source()));

  // Applied to the original in a second tab: the same picture, one undo step.
  Open(original, QStringLiteral("second.bmp"));
  guitest::AcceptFileDialogWhenModal(QString::fromStdString(recipeFile));
  form_->ApplyRecipeCommand();
  EXPECT_TRUE(SamePixels(Source(), again));
  EXPECT_EQ(form_->UndoCount(), 1);
  EXPECT_EQ(form_->CurrentDocument()->StepsDone().size(), 3u);
  form_->UndoCommand();
  EXPECT_TRUE(SamePixels(Source(), original));
}

// Every tool window that gives its settings as a command-line step: OK with
// its settings as they open, and the step, run through the command table,
// makes the same picture.
TEST_F(BatchWindowTest, EachToolWindowsStepMakesWhatItsOkMade) {
  const struct {
    int tag;
    const char* tool;
  } cases[] = {{toolSeamCut * 1000, "seam-cut"}, {toolResize * 1000, "resize"},  {toolRecolor * 1000, "recolor"},
               {toolShiftEdges * 1000, "shift-edges"},
               {toolFade * 1000, "fade"},        {toolFilter * 1000 + 1, "blur"}, {toolFilter * 1000 + 2, "motion"},
               {toolFilter * 1000 + 3, "wave2d"}, {toolFilter * 1000 + 4, "wave3d"}, {toolFilter * 1000 + 5, "relief"},
               {toolFilter * 1000 + 7, "mosaic"}, {toolFilter * 1000 + 8, "spherize"}};
  const TDIB original = test_pictures::Noise(64, 48, 7);
  int n = 0;
  for (const auto& c : cases) {
    Open(original, QStringLiteral("p%1.bmp").arg(n++));
    form_->ToolCommand(c.tag);
    ASSERT_EQ(frame_->ActiveTool(), c.tag / 1000) << c.tool;
    if (auto* shift = qobject_cast<TScrollForm*>(frame_->Tool(toolShiftEdges)); shift && c.tag == toolShiftEdges * 1000) {
      shift->XNiceScrollBar->SetPosition(30);
      int dx = 5, dy = 7;  // a drag in the view: pixels
      shift->ViewDrag(dx, dy);
    }
    Button(frame_->Tool(c.tag / 1000), kToolOkTag)->click();
    const std::vector<TToolStep> steps = form_->CurrentDocument()->StepsDone();
    ASSERT_EQ(steps.size(), 1u) << c.tool;
    EXPECT_EQ(steps[0].Tool, c.tool);
    TRecipe recipe;
    recipe.Steps.push_back({steps[0].Tool, steps[0].Options});
    std::string error;
    ASSERT_TRUE(CheckRecipeStep(recipe.Steps[0], 1, error)) << error;
    TDIB again = original;
    ASSERT_EQ(ApplyRecipe(recipe, again, error), 0) << error;
    EXPECT_TRUE(SamePixels(again, Source())) << c.tool;
  }
}

TEST_F(BatchWindowTest, CancelLeavesFinishedOutputsWholeAndNoPartialFiles) {
  fs::create_directories(Path("in"));
  const int kFiles = 24;
  for (int i = 0; i < kFiles; ++i)
    ASSERT_TRUE(SavePicture(Path("in/p" + std::to_string(100 + i) + ".png"), test_pictures::Noise(160, 120, unsigned(i))));
  std::ofstream(Path("recipe.json")) << "{\"steps\": [{\"tool\": \"blur\", \"options\": {\"radius\": 150}},"
                                        " {\"tool\": \"invert\"}]}";
  TBatchForm batch(form_.get());
  batch.show();
  batch.AddSources({QString::fromStdString(Path("in"))});
  batch.RecipeEdit->setText(QString::fromStdString(Path("recipe.json")));
  batch.OutDirEdit->setText(QString::fromStdString(Path("out")));
  // Cancel as soon as the first picture is done, from the event loop.
  const QMetaObject::Connection cancelAtFirst = QObject::connect(&batch, &TBatchForm::fileFinished, &batch, [&] {
    if (batch.Running()) batch.CancelButton->click();
  });
  batch.StartButton->click();
  ASSERT_TRUE(batch.Running());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !batch.Running(); }, 60000));
  QObject::disconnect(cancelAtFirst);

  TRecipe recipe;
  std::string error;
  ASSERT_TRUE(LoadRecipe(Path("recipe.json"), recipe, error));
  int done = 0;
  for (const TBatchItem& item : batch.Items()) {
    ASSERT_NE(item.State, TBatchItem::Failed) << item.Error;
    if (item.State != TBatchItem::Done) {
      EXPECT_FALSE(fs::exists(item.Output)) << item.Output;
      continue;
    }
    ++done;
    TDIB expected;
    ASSERT_TRUE(LoadPicture(item.Source, expected));
    ASSERT_EQ(ApplyRecipe(recipe, expected, error), 0);
    ASSERT_TRUE(SavePicture(Path("expected.png"), expected));
    EXPECT_EQ(Bytes(item.Output), Bytes(Path("expected.png"))) << item.Output;
  }
  EXPECT_GE(done, 1);
  EXPECT_LT(done, kFiles);
  // Nothing in the folder but the finished outputs: no temporary, no part.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), done);
  EXPECT_TRUE(batch.ReportText->toPlainText().contains(QStringLiteral("cancelled")))
      << batch.ReportText->toPlainText().toStdString();

  // Again, with a damaged picture among them: the outputs that exist are
  // asked about, "No" leaves them as they were, the others are made, the
  // damaged one is reported with its reason.
  std::ofstream(Path("in/zz.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n not really";
  std::map<std::string, fs::file_time_type> existing;
  for (const fs::directory_entry& e : fs::directory_iterator(Path("out"))) existing[e.path().string()] = e.last_write_time();
  QString asked;
  guitest::ClickWhenModal(QStringLiteral("No"), &asked);
  batch.StartButton->click();
  EXPECT_TRUE(asked.contains(QStringLiteral("exist already"))) << asked.toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !batch.Running(); }, 60000));
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), kFiles);
  for (const auto& [file, time] : existing) EXPECT_EQ(fs::last_write_time(file), time) << file;
  const QString report = batch.ReportText->toPlainText();
  EXPECT_TRUE(report.contains(QStringLiteral("zz.png"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("exists already"))) << report.toStdString();
}

}  // namespace

int main(int argc, char** argv) { return guitest::RunTesslyGuiTests(argc, argv); }
