// The generator window through the real main window and tool frame,
// offscreen: menu entries, pages, preview, the noise kept across colour,
// stripe and blend changes, Randomize, the relief window, OK, undo, Escape.
#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QStackedWidget>
#include <QTest>

#include "../tool_window_fixture.h"
#include "shell/gradients/GradientBox.h"
#include "shell/widgets/NiceScrollBar.h"
#include "tools/generators/GenerateForm.h"
#include "tools/generators/SmallReliefForm.h"
#include "tools/generators/generate.h"

class GenerateWindowTest : public TToolWindowTest {
 protected:
  void Start() override {
    TToolWindowTest::Start();
    gen_ = qobject_cast<TGenerateForm*>(frame_->Tool(toolGenerate));
    ASSERT_TRUE(gen_ && gen_->ReliefWindow());
  }
  // The texture the window's settings give, from the core.
  TDIB Expected() {
    const TGeneratorParams p = gen_->Params();
    TNoiseBuffer noise;
    GeneratorNoise(p, Source().Width(), Source().Height(), noise);
    TDIB out;
    ComposeTexture(Source(), noise, gen_->Page(p.Type).Gradient->Gradient(), p, out);
    return out;
  }

  TGenerateForm* gen_ = nullptr;
};

TEST_F(GenerateWindowTest, MarbleRoadKeepsTheNoiseForColoursAndStripes) {
  const TDIB original = Pattern(64, 48);
  Open(original);
  form_->UpdateActions();
  QAction* entry = form_->FindAction(QStringLiteral("&Generate/&Marble..."));
  ASSERT_TRUE(entry && entry->isEnabled());
  for (const char* other : {"&Generate/&Clouds...", "&Generate/&Skin...", "&Generate/&Wood..."})
    EXPECT_TRUE(form_->FindAction(QString::fromUtf8(other))->isEnabled()) << other;
  entry->trigger();
  ASSERT_EQ(frame_->ActiveTool(), toolGenerate);
  EXPECT_EQ(gen_->windowTitle(), "Generate");
  EXPECT_EQ(gen_->GeneratorType(), genMarble);
  EXPECT_EQ(gen_->FilterNotebook->currentWidget(), gen_->Page(genMarble).Page);
  EXPECT_EQ(gen_->FilterNotebook->indexOf(gen_->Page(genSkin).Page), 3);  // the notebook's own order
  EXPECT_EQ(gen_->Page(genMarble).Freq->CaptionText(), "Freq.: 2-7");
  EXPECT_EQ(gen_->Page(genMarble).Stripes->CaptionText(), "Stripes: 5");
  EXPECT_EQ(gen_->Page(genMarble).Amp->CaptionText(), "Intertwist: 50%");
  EXPECT_EQ(gen_->Page(genWood).Freq->CaptionText(), "Freq.: 1-2");
  EXPECT_EQ(gen_->Page(genWood).Rings->CaptionText(), "Max. rings: 20");
  EXPECT_EQ(gen_->TransNiceScrollBar->CaptionText(), "Transparence: 0%");
  EXPECT_EQ(gen_->ReliefNiceScrollBar->CaptionText(), "Relief: 0%");
  EXPECT_EQ(gen_->ModeComboBox->count(), 26);
  EXPECT_EQ(gen_->Page(genMarble).Gradient->Gradient().Name(), "Default marble color");
  EXPECT_TRUE(SamePixels(Result(), Expected()));
  EXPECT_TRUE(SamePixels(Source(), original));
  EXPECT_EQ(gen_->NoiseComputations, 1);

  // Colours, stripes, direction, transparence, blend and relief reuse it.
  const TGeneratorPage& marble = gen_->Page(genMarble);
  marble.Stripes->SetPosition(9);
  marble.Amp->SetPosition(20);
  marble.Direction->button(sdVertical)->click();
  gen_->TransNiceScrollBar->SetPosition(25);
  gen_->ModeComboBox->setCurrentIndex(1);  // Multiply
  gen_->ReliefNiceScrollBar->SetPosition(40);
  marble.Gradient->Gradient().Color().Keys().Items(0)->SetColor(RGB(200, 30, 30));
  EXPECT_EQ(gen_->NoiseComputations, 1);
  const TGeneratorParams p = gen_->Params();
  EXPECT_EQ(p.Stripes, 9);
  EXPECT_EQ(p.Direction, sdVertical);
  EXPECT_EQ(p.Mode, 1);
  EXPECT_TRUE(SamePixels(Result(), Expected()));

  // The noise sliders recompute when a step ends, not while dragging.
  marble.Freq->SetRange(3, 6);
  emit marble.Freq->Scroll(scTrack);
  EXPECT_EQ(gen_->NoiseComputations, 1);
  emit marble.Freq->Scroll(scPosition);
  EXPECT_EQ(gen_->NoiseComputations, 2);
  EXPECT_TRUE(SamePixels(Result(), Expected()));

  // Randomize: new seeds for the shown generator only, and new noise.
  const auto seeds = gen_->Seeds;
  gen_->DiceNiceButton->click();
  EXPECT_EQ(gen_->NoiseComputations, 3);
  EXPECT_NE(gen_->Seeds[genMarble], seeds[genMarble]);
  for (int type : {genClouds, genSkin, genWood}) EXPECT_EQ(gen_->Seeds[size_t(type)], seeds[size_t(type)]);
  for (int seed : gen_->Seeds[genMarble]) EXPECT_TRUE(seed >= 0 && seed < kSeedBound);
  const TDIB shown = Expected();
  EXPECT_TRUE(SamePixels(Result(), shown));

  // OK commits one undo step; undo brings the picture back.
  Button(gen_, kToolOkTag)->click();
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_TRUE(SamePixels(Source(), shown));
  EXPECT_EQ(form_->UndoCount(), 1);
  form_->UndoCommand();
  EXPECT_TRUE(SamePixels(Source(), original));
}

TEST_F(GenerateWindowTest, GeneratorChoiceReliefWindowAndEscape) {
  const TDIB original = Pattern(40, 30);
  Open(original);
  form_->ToolCommand(toolGenerate * 1000 + 1);  // Clouds
  ASSERT_EQ(gen_->GeneratorType(), genClouds);
  const int before = gen_->NoiseComputations;
  // Choosing another generator shows its page, remembers it and makes its
  // noise.
  gen_->FilterComboBox->setCurrentIndex(genWood);
  EXPECT_EQ(gen_->FilterNotebook->currentWidget(), gen_->Page(genWood).Page);
  EXPECT_EQ(settings_->Filter.GeneratorType, genWood);
  EXPECT_EQ(gen_->NoiseComputations, before + 1);
  EXPECT_TRUE(SamePixels(Result(), Expected()));
  // Rings shape the noise: the end of a step makes it again.
  gen_->Page(genWood).Rings->SetPosition(7);
  emit gen_->Page(genWood).Rings->Scroll(scPosition);
  EXPECT_EQ(gen_->NoiseComputations, before + 2);
  EXPECT_EQ(gen_->Params().Rings, 7);
  EXPECT_TRUE(SamePixels(Result(), Expected()));

  // The small relief window: its channel recomputes at once; its colours
  // alone emboss the texture.
  gen_->SpeedButton1Click(gen_->mapToGlobal(QPoint(10, 10)));
  TSmallReliefForm* relief = gen_->ReliefWindow();
  EXPECT_TRUE(relief->isVisible());
  EXPECT_EQ(relief->windowTitle(), "Relief");
  EXPECT_EQ(relief->AngleNiceScrollBar->CaptionText(), QString::fromUtf8("Angle: 135°"));
  EXPECT_EQ(relief->ColorsNiceScrollBar->CaptionText(), "Colors: 100%");
  const TDIB flat = Result();
  relief->ColorsNiceScrollBar->SetPosition(30);
  relief->ReliefChannelSelector->setCurrentIndex(ccRGB);
  EXPECT_EQ(gen_->Params().ReliefColors, 30);
  EXPECT_EQ(gen_->Params().ReliefChannel, ccRGB);
  EXPECT_FALSE(SamePixels(Result(), flat));
  EXPECT_TRUE(SamePixels(Result(), Expected()));
  EXPECT_EQ(gen_->NoiseComputations, before + 2);

  // Escape cancels: the picture is as it was, the windows close.
  QTest::keyClick(gen_, Qt::Key_Escape);
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_FALSE(relief->isVisible());
  EXPECT_TRUE(SamePixels(Source(), original));
  EXPECT_EQ(form_->UndoCount(), 0);
}

int main(int argc, char** argv) { return guitest::RunTesslyGuiTests(argc, argv); }
