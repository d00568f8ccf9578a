// The sliders of both programs through the real event loop: which way keys,
// Page keys and the wheel move them, typed values and their clamping, the
// reset on the caption, dragging, and the range bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <memory>
#include <vector>

#include "../gui_helpers.h"
#include "shell/widgets/NiceScrollBar.h"

namespace {

// A window holding one slider; it counts the Return and Escape keys that
// reach it, as a tool window's OK and Cancel would.
class TKeyWindow : public QWidget {
 public:
  int Returns = 0, Escapes = 0;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
      ++Returns;
    else if (e->key() == Qt::Key_Escape)
      ++Escapes;
    else
      QWidget::keyPressEvent(e);
  }
};

class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TKeyWindow>();
    auto* layout = new QVBoxLayout(window_.get());
    bar_ = new TNiceScrollBar(window_.get());
    bar_->Setup(QStringLiteral("Radius: <pos> pixels"), 0, 300, 5, 20);
    range_ = new TNiceRangeBar(window_.get());
    range_->Setup(QStringLiteral("Frequency: <min>-<max>"), 1, 20, 1, 3);
    layout->addWidget(bar_);
    layout->addWidget(range_);
    window_->resize(260, 100);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    Watch(bar_);
    Watch(range_);
    bar_->setFocus();
  }
  void Watch(TSpinScale* s) {
    QObject::connect(s, &TSpinScale::Change, [this] { ++changes_; });
    QObject::connect(s, &TSpinScale::Scroll, [this](int code) { codes_.push_back(code); });
  }
  void Clear() {
    changes_ = 0;
    codes_.clear();
  }
  static void Wheel(QWidget* w, QPoint delta, bool inverted = false) {
    const QPointF at = QRectF(w->rect()).center();
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  inverted);
    QApplication::sendEvent(w, &e);
  }
  // Types into the value as a user does: click on it, the text, then a key.
  static void Type(TSpinScale* s, const QString& text, Qt::Key end = Qt::Key_Return) {
    QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, s->ValueRect().center());
    ASSERT_TRUE(s->Editor()->isVisible());
    s->Editor()->selectAll();
    QTest::keyClicks(s->Editor(), text);
    QTest::keyClick(s->Editor(), end);
  }

  std::unique_ptr<TKeyWindow> window_;
  TNiceScrollBar* bar_ = nullptr;
  TNiceRangeBar* range_ = nullptr;
  int changes_ = 0;
  std::vector<int> codes_;
};

}  // namespace

// Right, Up, Page Up and End raise the value; the others lower it. Each key
// reports one Change and the scroll codes tools recompute on.
TEST_F(SliderTest, KeysMoveTheRightWay) {
  struct Case {
    Qt::Key key;
    int from, to;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {Qt::Key_Right, 15, 20, {scLineDown}},
      {Qt::Key_Up, 15, 20, {scLineDown}},
      {Qt::Key_Left, 15, 10, {scLineUp}},
      {Qt::Key_Down, 15, 10, {scLineUp}},
      {Qt::Key_PageUp, 15, 45, {scPageDown, scEndScroll}},  // a tenth of 60 steps
      {Qt::Key_PageDown, 150, 120, {scPageUp, scEndScroll}},
      {Qt::Key_Home, 150, 0, {scTop, scEndScroll}},
      {Qt::Key_End, 150, 300, {scBottom, scEndScroll}},
      {Qt::Key_Right, 300, 300, {}},  // at the end nothing moves, nothing recomputes
  };
  for (const Case& c : cases) {
    bar_->SetPosition(c.from);
    Clear();
    QTest::keyClick(bar_, c.key);
    EXPECT_EQ(bar_->Position(), c.to) << c.key;
    EXPECT_EQ(changes_, c.from == c.to ? 0 : 1) << c.key;
    EXPECT_EQ(codes_, c.codes) << c.key;
  }
  // The keypad's arrows too.
  bar_->SetPosition(15);
  QTest::keyClick(bar_, Qt::Key_Right, Qt::KeypadModifier);
  EXPECT_EQ(bar_->Position(), 20);
}

// One notch of the wheel is one step: away from the user raises, towards
// lowers, a tilt to the right raises; half notches add up; a desktop that
// inverts scrolling does not turn the slider round.
TEST_F(SliderTest, WheelStepsTheValue) {
  struct Case {
    QPoint delta;
    bool inverted;
    int to;
  };
  const Case cases[] = {
      {{0, 120}, false, 20}, {{0, -240}, false, 5}, {{-120, 0}, false, 20},
      {{120, 0}, false, 10}, {{0, -120}, true, 20},
  };
  for (const Case& c : cases) {
    bar_->SetPosition(15);
    Clear();
    Wheel(bar_, c.delta, c.inverted);
    EXPECT_EQ(bar_->Position(), c.to) << c.delta.x() << "," << c.delta.y();
    EXPECT_EQ(codes_, std::vector<int>{c.to > 15 ? scLineDown : scLineUp});
  }
  bar_->SetPosition(15);
  Wheel(bar_, {0, 60});
  EXPECT_EQ(bar_->Position(), 15);
  Wheel(bar_, {0, 60});
  EXPECT_EQ(bar_->Position(), 20);
}

// A typed value is taken with Enter, clamped into the range and onto the
// step grid, and the caption shows what was taken; Escape and text without
// a number keep the old value. Enter and Escape while typing stay with the
// slider; afterwards the slider has the keys and Enter reaches the window.
TEST_F(SliderTest, TypedValuesClampAndShow) {
  struct Case {
    const char* typed;
    int to;
    const char* caption;
  };
  const Case cases[] = {
      {"140", 140, "Radius: 140 pixels"},
      {"999", 300, "Radius: 300 pixels"},
      {"-40", 0, "Radius: 0 pixels"},
      {"52", 50, "Radius: 50 pixels"},
      {"58 pixels", 60, "Radius: 60 pixels"},
      {"abc", 60, "Radius: 60 pixels"},
      {"99999999999999999999", 300, "Radius: 300 pixels"},
  };
  for (const Case& c : cases) {
    Clear();
    const int before = bar_->Position();
    Type(bar_, QString::fromUtf8(c.typed));
    EXPECT_FALSE(bar_->Editor()->isVisible()) << c.typed;
    EXPECT_EQ(bar_->Position(), c.to) << c.typed;
    EXPECT_EQ(bar_->CaptionText(), QString::fromUtf8(c.caption)) << c.typed;
    EXPECT_EQ(codes_, before == c.to ? std::vector<int>{} : std::vector<int>{scEndScroll}) << c.typed;
  }
  Type(bar_, QStringLiteral("100"), Qt::Key_Escape);
  EXPECT_EQ(bar_->Position(), 300);
  EXPECT_EQ(window_->Returns, 0);
  EXPECT_EQ(window_->Escapes, 0);
  EXPECT_TRUE(bar_->hasFocus());
  QTest::keyClick(bar_, Qt::Key_Return);
  QTest::keyClick(bar_, Qt::Key_Escape);
  EXPECT_EQ(window_->Returns, 1);
  EXPECT_EQ(window_->Escapes, 1);

  // A digit typed on the slider starts the editor with it.
  QTest::keyClick(bar_, Qt::Key_7);
  ASSERT_TRUE(bar_->Editor()->isVisible());
  EXPECT_TRUE(bar_->Editor()->hasFocus());
  QTest::keyClick(bar_->Editor(), Qt::Key_5);
  QTest::keyClick(bar_->Editor(), Qt::Key_Enter);
  EXPECT_EQ(bar_->Position(), 75);

  // Leaving the editor takes what was typed.
  QTest::mouseClick(bar_, Qt::LeftButton, Qt::NoModifier, bar_->ValueRect().center());
  bar_->Editor()->setText(QStringLiteral("35"));
  range_->setFocus();
  EXPECT_FALSE(bar_->Editor()->isVisible());
  EXPECT_EQ(bar_->Position(), 35);
}

// Numbers shown otherwise than the position (milliseconds, colours) are
// typed as shown and take the position showing the nearest number.
TEST_F(SliderTest, TypedValuesOfShownNumbers) {
  bar_->Setup(QStringLiteral("Delay: <pos> msec"), 1, 50, 1, 5);
  bar_->SetValueDisplay([](int p) { return p * 10; });
  EXPECT_EQ(bar_->CaptionText(), "Delay: 50 msec");
  Type(bar_, QStringLiteral("120"));
  EXPECT_EQ(bar_->Position(), 12);
  Type(bar_, QStringLiteral("5000"));
  EXPECT_EQ(bar_->Position(), 50);
  bar_->Setup(QStringLiteral("Colors: <pos>"), 3, 8, 1, 8);
  bar_->SetValueDisplay([](int b) { return 1 << b; },
                        [](int b) { return QStringLiteral("%1 (%2 bit)").arg(1 << b).arg(b); });
  Type(bar_, QStringLiteral("32"));
  EXPECT_EQ(bar_->CaptionText(), "Colors: 32 (5 bit)");
  Type(bar_, QStringLiteral("2"));
  EXPECT_EQ(bar_->Position(), 3);
}

// A double-click on the caption goes back to the default as one action; a
// single click there jumps like a click anywhere on the track, once the
// time for a double-click has passed.
TEST_F(SliderTest, CaptionDoubleClickResets) {
  bar_->SetPosition(200);
  Clear();
  const QPoint caption = bar_->CaptionRect().center();
  QTest::mouseDClick(bar_, Qt::LeftButton, Qt::NoModifier, caption);
  EXPECT_EQ(bar_->Position(), 20);
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(codes_, std::vector<int>{scEndScroll});
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  EXPECT_EQ(bar_->Position(), 20) << "the double-click must not jump afterwards";

  range_->SetRange(5, 9);
  QTest::mouseDClick(range_, Qt::LeftButton, Qt::NoModifier, range_->CaptionRect().center());
  EXPECT_EQ(range_->Low(), 1);
  EXPECT_EQ(range_->High(), 3);

  Clear();
  QTest::mouseClick(bar_, Qt::LeftButton, Qt::NoModifier, caption);
  EXPECT_EQ(bar_->Position(), 20);
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  EXPECT_NE(bar_->Position(), 20);
  EXPECT_EQ(codes_, std::vector<int>{scPosition});
}

// Dragging follows the pointer (track codes) and ends with the position
// code; the left edge is the minimum, the right edge the maximum.
TEST_F(SliderTest, DraggingFollowsThePointer) {
  const QRect value = bar_->ValueRect();
  const int y = bar_->height() / 2;
  const int middle = (bar_->CaptionRect().right() + value.left()) / 2;
  Clear();
  QTest::mousePress(bar_, Qt::LeftButton, Qt::NoModifier, QPoint(middle, y));
  const int pressed = bar_->Position();
  QTest::mouseMove(bar_, QPoint(bar_->width() - 1, y));
  QTest::mouseRelease(bar_, Qt::LeftButton, Qt::NoModifier, QPoint(bar_->width() - 1, y));
  EXPECT_GT(pressed, 20);
  EXPECT_LT(pressed, 300);
  EXPECT_EQ(bar_->Position(), 300);
  ASSERT_GE(codes_.size(), 2u);
  EXPECT_EQ(codes_.front(), scTrack);
  EXPECT_EQ(codes_.back(), scPosition);
  QTest::mousePress(bar_, Qt::LeftButton, Qt::NoModifier, QPoint(middle, y));
  QTest::mouseMove(bar_, QPoint(0, y));
  QTest::mouseRelease(bar_, Qt::LeftButton, Qt::NoModifier, QPoint(0, y));
  EXPECT_EQ(bar_->Position(), 0);
}

// The range bar: keys and wheel move the end last taken, typed "a-b" sets
// both ends in either order, clamped.
TEST_F(SliderTest, RangeBar) {
  range_->setFocus();
  QTest::keyClick(range_, Qt::Key_Right);
  EXPECT_EQ(range_->High(), 4);
  Wheel(range_, {0, -120});
  EXPECT_EQ(range_->High(), 3);
  Type(range_, QStringLiteral("7-2"));
  EXPECT_EQ(range_->Low(), 2);
  EXPECT_EQ(range_->High(), 7);
  EXPECT_EQ(range_->CaptionText(), "Frequency: 2-7");
  Type(range_, QStringLiteral("0 - 99"));
  EXPECT_EQ(range_->Low(), 1);
  EXPECT_EQ(range_->High(), 20);
  Type(range_, QStringLiteral("12"));  // one number: the end last taken
  EXPECT_EQ(range_->Low(), 1);
  EXPECT_EQ(range_->High(), 12);
}

// Disabled, a slider neither moves nor opens its editor.
TEST_F(SliderTest, DisabledSliderStaysPut) {
  bar_->setEnabled(false);
  QTest::mouseClick(bar_, Qt::LeftButton, Qt::NoModifier, bar_->ValueRect().center());
  EXPECT_FALSE(bar_->Editor()->isVisible());
  QTest::mouseDClick(bar_, Qt::LeftButton, Qt::NoModifier, bar_->CaptionRect().center());
  Wheel(bar_, {0, 120});
  EXPECT_EQ(bar_->Position(), 20);
}

int main(int argc, char** argv) { return guitest::RunTesslyGuiTests(argc, argv); }
