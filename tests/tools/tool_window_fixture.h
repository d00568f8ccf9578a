#pragma once
// A main window with the tool frame and every tool window, offscreen, for
// the tool windows' GUI tests; and the pictures they compare. Their main is
// guitest::RunTesslyGuiTests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "../gui_helpers.h"
#include "image/files.h"
#include "test_pictures.h"
#include "image/userimage.h"
#include "shell/MainForm.h"
#include "shell/SmartToolForm.h"
#include "shell/core/settings.h"

class TToolWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = std::make_unique<TApplicationSettings>();
    SetApplicationSettings(settings_.get());
    Start();
    ASSERT_TRUE(dir_.isValid());
  }
  void TearDown() override {
    Stop();
    SetApplicationSettings(nullptr);
  }
  // The main window and its tool windows, made and taken down again (tests
  // of settings read at start-up restart them).
  virtual void Start() {
    form_ = std::make_unique<TMainForm>();
    form_->show();
    frame_ = InstallToolFrame(form_.get());
  }
  void Stop() {
    for (int i = 0; i < form_->DocumentCount(); ++i) form_->Document(i)->Modified = false;
    if (frame_->ActiveTool() >= 0) frame_->CloseTool(kToolCancelTag);
    form_->SetToolFrame(nullptr);
    form_.reset();
  }
  // Opens the picture as a document, through a file as a user would (a
  // file of its own name for each document a test keeps open).
  void Open(const TDIB& picture, const QString& name = QStringLiteral("picture.bmp")) {
    const QString path = dir_.filePath(name);
    ASSERT_TRUE(SavePicture(path.toStdString(), picture));
    ASSERT_TRUE(form_->OpenFile(path));
  }
  // The OK (kToolOkTag) or Cancel (kToolCancelTag) button of a tool window.
  static QPushButton* Button(QWidget* tool, int tag) {
    for (QPushButton* b : tool->findChildren<QPushButton*>())
      if (b->property("tag").toInt() == tag) return b;
    return nullptr;
  }
  TDIB& Source() { return form_->SourceImage(); }
  TDIB& Result() { return form_->ResultImage(); }

  static TDIB Pattern(int w, int h) { return test_pictures::Pattern(w, h); }
  static bool SamePixels(const TDIB& a, const TDIB& b) { return test_pictures::Same(a, b); }

  std::unique_ptr<TApplicationSettings> settings_;
  std::unique_ptr<TMainForm> form_;
  TSmartToolFrame* frame_ = nullptr;
  QTemporaryDir dir_;
};
