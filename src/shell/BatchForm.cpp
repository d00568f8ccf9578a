/*
 * Runs a recipe, or the open tool's settings, over many pictures and reports the outcome. Start
 * collects and checks the choices, plans the items and hands recipe_, settings_ and items_ to a
 * worker thread that calls RunBatch. The worker touches no widget: it queues FileFinished for
 * progress and finally RunEnded, which joins the thread and writes the summary. Cancelling goes
 * the other way through cancel_, which reject and the destructor set and RunBatch receives by
 * pointer.
 */
#include "shell/BatchForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>

#include "image/filenames.h"
#include "image/files.h"
#include "shell/DialogForm.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// "about 2 min 5 s", "about 40 s".
QString TimeLeft(double seconds) {
  // Rounds to whole seconds before splitting: 124.6 becomes 125, shown as 2 min 5 s.
  const int s = int(seconds + 0.5);
  if (s >= 60) return QStringLiteral("about %1 min %2 s left").arg(s / 60).arg(s % 60);
  return QStringLiteral("about %1 s left").arg(s);
}

// A failed file's line of the report: the reason, led by the file's name
// unless the reason names it already.
QString FailureLine(const TBatchItem& item) {
  // Tests whether the error begins with the source name; an error shorter than the name does not
  // match and gets the prefix.
  if (item.Error.compare(0, item.Source.size(), item.Source) == 0) return Q(item.Error);
  return Q(item.Source + ": " + item.Error);
}

QPushButton* Button(const QString& caption, QWidget* parent, const std::function<void()>& action) {
  auto* b = new QPushButton(caption, parent);
  // Push buttons in a dialog are auto-default, so Enter could otherwise press a browse button
  // instead of Start.
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, parent, action);
  return b;
}

}  // namespace

TBatchForm::TBatchForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Batch"));
  auto* layout = new QVBoxLayout(this);

  auto* recipeBox = new QGroupBox(QStringLiteral("Steps"), this);
  auto* recipeLayout = new QVBoxLayout(recipeBox);
  auto* fileRow = new QHBoxLayout;
  RecipeFileRadio = new QRadioButton(QStringLiteral("&Recipe:"), recipeBox);
  RecipeFileRadio->setChecked(true);
  RecipeEdit = new QLineEdit(recipeBox);
  fileRow->addWidget(RecipeFileRadio);
  fileRow->addWidget(RecipeEdit, 1);
  fileRow->addWidget(Button(QStringLiteral("Bro&wse..."), this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Open recipe"), RecipeEdit->text(),
                                                       QStringLiteral("Recipes (*.json);;All files (*)"));
    // Picking a file also selects the recipe choice, even if the tool's settings were selected
    // before.
    if (!file.isEmpty()) RecipeEdit->setText(file), RecipeFileRadio->setChecked(true);
  }));
  recipeLayout->addLayout(fileRow);
  ToolStepRadio = new QRadioButton(QStringLiteral("The open &tool's current settings"), recipeBox);
  recipeLayout->addWidget(ToolStepRadio);
  layout->addWidget(recipeBox);

  auto* sourceBox = new QGroupBox(QStringLiteral("Pictures"), this);
  auto* sourceLayout = new QHBoxLayout(sourceBox);
  SourceList = new QListWidget(sourceBox);
  SourceList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  sourceLayout->addWidget(SourceList, 1);
  auto* sourceButtons = new QVBoxLayout;
  sourceButtons->addWidget(Button(QStringLiteral("Add &files..."), this, [this] {
    AddSources(QFileDialog::getOpenFileNames(this, QStringLiteral("Add pictures"), QString(),
                                             QString::fromStdString(DialogFilter(kOpenFilter))));
  }));
  sourceButtons->addWidget(Button(QStringLiteral("Add f&older..."), this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Add a folder of pictures"));
    if (!folder.isEmpty()) AddSources({folder});
  }));
  // Deleting a QListWidgetItem also takes it out of its list.
  sourceButtons->addWidget(Button(QStringLiteral("Re&move"), this, [this] { qDeleteAll(SourceList->selectedItems()); }));
  sourceButtons->addStretch();
  sourceLayout->addLayout(sourceButtons);
  layout->addWidget(sourceBox, 1);

  auto* outputBox = new QGroupBox(QStringLiteral("Output"), this);
  auto* form = new QFormLayout(outputBox);
  auto* dirRow = new QHBoxLayout;
  OutDirEdit = new QLineEdit(outputBox);
  dirRow->addWidget(OutDirEdit, 1);
  dirRow->addWidget(Button(QStringLiteral("Br&owse..."), this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Output folder"), OutDirEdit->text());
    if (!folder.isEmpty()) OutDirEdit->setText(folder);
  }));
  auto* dirLabel = new QLabel(QStringLiteral("Fol&der:"), outputBox);
  dirLabel->setBuddy(OutDirEdit);
  form->addRow(dirLabel, dirRow);
  // SaveFileName serves as a probe below: a format is offered only if "x." plus its extension
  // comes back unchanged.
  FormatCombo = new QComboBox(outputBox);
  // Whatever the picture writers know, in the order users expect.
  for (const char* ext : {"png", "jpg", "bmp", "webp", "tga"})
    if (SaveFileName(std::string("x.") + ext) == std::string("x.") + ext) FormatCombo->addItem(QString::fromLatin1(ext));
  form->addRow(QStringLiteral("For&mat:"), FormatCombo);
  PatternEdit = new QLineEdit(QString::fromLatin1(kDefaultBatchPattern), outputBox);
  PatternEdit->setToolTip(QStringLiteral("{name}: the picture's name without extension, {ext}: the format's"));
  form->addRow(QStringLiteral("&Name:"), PatternEdit);
  ReplaceSourcesCheck = new QCheckBox(QStringLiteral("Replace the source &pictures"), outputBox);
  form->addRow(QString(), ReplaceSourcesCheck);
  layout->addWidget(outputBox);

  Progress = new QProgressBar(this);
  // Not 0 to 0, which Qt draws as a busy indicator.
  Progress->setRange(0, 1);
  Progress->setValue(0);
  Progress->setFormat(QStringLiteral("%v of %m"));
  Progress->setTextVisible(false);
  ProgressLabel = new QLabel(this);
  layout->addWidget(Progress);
  layout->addWidget(ProgressLabel);
  ReportText = new QPlainTextEdit(this);
  ReportText->setReadOnly(true);
  ReportText->setMinimumHeight(80);
  layout->addWidget(ReportText, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  StartButton = Button(QStringLiteral("&Start"), this, [this] { Start(); });
  StartButton->setDefault(true);
  CancelButton = Button(QStringLiteral("&Cancel"), this, [this] { reject(); });
  buttons->addWidget(StartButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  // Touches both radio buttons, so it has to come after they are created.
  SetToolStep(nullptr);
  resize(560, 560);
}

// Destroying a std::thread that is still joinable ends the program, and the worker uses members of
// this form, so it is told to stop and then waited for.
TBatchForm::~TBatchForm() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

// Copies the step, so the pointer need only be valid during the call. With null the old copy stays
// but hasToolStep_ keeps it from being used.
void TBatchForm::SetToolStep(const TToolStep* step) {
  hasToolStep_ = step != nullptr;
  if (step) toolStep_ = *step;
  ToolStepRadio->setEnabled(hasToolStep_);
  ToolStepRadio->setText(hasToolStep_ ? QStringLiteral("The open &tool's current settings (%1)").arg(Q(step->Tool))
                                      : QStringLiteral("The open &tool's current settings"));
  // A disabled radio button could otherwise remain the selected one.
  if (!hasToolStep_) RecipeFileRadio->setChecked(true);
}

void TBatchForm::AddSources(const QStringList& names) {
  for (const QString& n : names)
    if (!n.isEmpty() && SourceList->findItems(n, Qt::MatchExactly).isEmpty()) SourceList->addItem(n);
}

// Turns either choice into a recipe; the tool's settings become a recipe of one step. It shows its
// own message on failure, so Start just returns.
bool TBatchForm::MakeRecipe(TRecipe& recipe) {
  std::string error;
  if (ToolStepRadio->isChecked() && hasToolStep_) {
    recipe = TRecipe();
    TRecipeStep step;
    step.Tool = toolStep_.Tool;
    step.Options = toolStep_.Options;
    if (!CheckRecipeStep(step, 1, error)) {
      ShowMessage(Q(error));
      return false;
    }
    recipe.Steps.push_back(std::move(step));
    return true;
  }
  if (RecipeEdit->text().isEmpty()) {
    ShowMessage(QStringLiteral("Choose a recipe file or the open tool's settings."));
    return false;
  }
  if (!LoadRecipe(RecipeEdit->text().toStdString(), recipe, error)) {
    ShowMessage(Q(error));
    return false;
  }
  return true;
}

void TBatchForm::Start() {
  if (Running()) return;
  TRecipe recipe;
  if (!MakeRecipe(recipe)) return;
  std::vector<std::string> names;
  for (int i = 0; i < SourceList->count(); ++i) names.push_back(SourceList->item(i)->text().toStdString());
  const std::vector<std::string> sources = ExpandBatchSources(names);
  if (sources.empty()) {
    ShowMessage(QStringLiteral("Add the pictures to work on (files or a folder)."));
    return;
  }
  TBatchSettings s;
  s.OutDir = OutDirEdit->text().toStdString();
  s.Pattern = PatternEdit->text().toStdString();
  s.Format = FormatCombo->currentText().toStdString();
  s.ReplaceSources = ReplaceSourcesCheck->isChecked();
  std::string problem;
  if (s.OutDir.empty()) {
    ShowMessage(QStringLiteral("Choose the folder for the outputs."));
    return;
  }
  // Messages come worded for the command line, so their option prefixes are swapped for this
  // form's labels.
  if (!CheckBatchSettings(s, sources.size(), problem)) {
    // The command line's option names mean nothing here.
    ShowMessage(Q(problem).replace(QStringLiteral("--pattern: "), QStringLiteral("Name: "))
                    .replace(QStringLiteral("--format: "), QStringLiteral("Format: ")));
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(s.OutDir, ec);
  // The folder itself is tested, not the return value, because create_directories also returns
  // false when the folder was there already.
  if (!std::filesystem::is_directory(s.OutDir)) {
    ShowMessage(Q(OpenFailedMessage(s.OutDir, ec ? ec.message() : "Not a folder")));
    return;
  }
  std::vector<TBatchItem> items = PlanBatch(sources, s);
  // Recognises these items partly by the words "exists already" in their error; if PlanBatch words
  // it differently, the question is no longer asked.
  const auto exists = std::count_if(items.begin(), items.end(), [](const TBatchItem& i) {
    return i.State == TBatchItem::Failed && i.OutputExists && i.Error.find("exists already") != std::string::npos;
  });
  if (exists > 0) {
    const int answer = AskButtons(
        QStringLiteral("%1 of the %2 outputs exist already in %3.\nReplace them? (No leaves them and skips their pictures.)")
            .arg(exists)
            .arg(items.size())
            .arg(OutDirEdit->text()),
        dfYes | dfNo | dfCancel);
    if (answer == mrCancel) return;
    // The first plan has marked these items as failed, so replacing needs a new plan with the new
    // setting. Answering No keeps the first plan, and they appear in the report as failures.
    if (answer == mrYes) {
      s.ReplaceOutputs = true;
      items = PlanBatch(sources, s);
    }
  }
  // The worker goes on after Start has returned, so all it reads must live in members and be set
  // before the thread starts.
  recipe_ = std::move(recipe);
  settings_ = s;
  items_ = std::move(items);
  // Items that failed in planning are reported below but do not count towards progress.
  toRun_ = size_t(std::count_if(items_.begin(), items_.end(),
                                [](const TBatchItem& i) { return i.State == TBatchItem::Waiting; }));
  finished_ = 0;
  cancel_ = false;
  ReportText->clear();
  for (const TBatchItem& i : items_)
    if (i.State == TBatchItem::Failed) ReportText->appendPlainText(FailureLine(i));
  Progress->setRange(0, int(std::max<size_t>(toRun_, 1)));
  Progress->setTextVisible(true);
  Progress->setValue(0);
  ProgressLabel->setText(QStringLiteral("File 1 of %1").arg(toRun_));
  SetRunning(true);
  timer_.start();
  worker_ = std::thread([this] {
    RunBatch(recipe_, settings_, items_, 0, &cancel_, [this](size_t i) {
      // Queued, so it runs on the form's thread, the one that may use the widgets.
      QMetaObject::invokeMethod(this, [this, i] { FileFinished(i); }, Qt::QueuedConnection);
    });
    // Posted after RunBatch returns, so it is handled after the FileFinished calls queued earlier.
    QMetaObject::invokeMethod(this, [this] { RunEnded(); }, Qt::QueuedConnection);
  });
}

void TBatchForm::FileFinished(size_t index) {
  const TBatchItem& item = items_[index];
  // Progress follows the number of finished files, not index, so it does not depend on the order
  // in which they end.
  ++finished_;
  Progress->setValue(int(finished_));
  if (item.State == TBatchItem::Failed) ReportText->appendPlainText(FailureLine(item));
  // After a cancel the label keeps the message that reject put there.
  if (!cancel_) {
    // Average time per finished file: 4 of 10 done in 20 s is 5 s each, so the 6 left give "about
    // 30 s left".
    const double perFile = double(timer_.elapsed()) / 1000.0 / double(finished_);
    // Names the file after the finished ones; std::min keeps the last update at "File 10 of 10"
    // instead of 11.
    QString text = QStringLiteral("File %1 of %2").arg(std::min(finished_ + 1, toRun_)).arg(toRun_);
    if (finished_ < toRun_) text += QStringLiteral(", ") + TimeLeft(perFile * double(toRun_ - finished_));
    ProgressLabel->setText(text);
  }
  emit fileFinished(int(index));
}

void TBatchForm::RunEnded() {
  // Joining first means the worker has finished with items_ before they are counted, and leaves
  // worker_ free for another run.
  if (worker_.joinable()) worker_.join();
  int done = 0, failed = 0, cancelled = 0;
  for (const TBatchItem& i : items_) {
    done += i.State == TBatchItem::Done;
    failed += i.State == TBatchItem::Failed;
    // Items still waiting were never started, which the summary counts as cancelled.
    cancelled += i.State == TBatchItem::Cancelled || i.State == TBatchItem::Waiting;
  }
  QString summary = QStringLiteral("%1 done, %2 failed").arg(done).arg(failed);
  if (cancelled) summary += QStringLiteral(", %1 cancelled").arg(cancelled);
  summary += QStringLiteral(" (%1 s)").arg(double(timer_.elapsed()) / 1000.0, 0, 'f', 1);
  ProgressLabel->setText(summary);
  ReportText->appendPlainText(summary);
  // Comes before the signal, so a listener finds the form ready for a new run.
  SetRunning(false);
  emit runFinished();
}

void TBatchForm::SetRunning(bool running) {
  // While a run is under way only Cancel answers; the choices stay visible.
  for (QGroupBox* box : findChildren<QGroupBox*>()) box->setEnabled(!running);
  StartButton->setEnabled(!running);
  // Enabling the boxes must not offer the tool choice when there is no tool step.
  if (!running) ToolStepRadio->setEnabled(hasToolStep_);
}

// Escape and closing the window arrive here as well as Cancel. During a run they only ask the
// worker to stop and the form stays open, as RunEnded still has to report; once the run is over,
// the same action closes it.
void TBatchForm::reject() {
  if (Running()) {
    cancel_ = true;
    ProgressLabel->setText(QStringLiteral("Cancelling: the pictures under way end without an output..."));
    return;
  }
  QDialog::reject();
}
