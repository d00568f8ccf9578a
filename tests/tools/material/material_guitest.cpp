// The material window from the Image menu through previews, controls,
// export, OK, undo and Escape; its tool-settings files; and the 3D
// preview's renderer drawing into an offscreen frame buffer of a
// surfaceless EGL context (Mesa's software renderer suffices).
#include <dlfcn.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>
#include <sstream>

#include "../tool_window_fixture.h"
#include "cli/common/recipe.h"
#include "image/userimage.h"
#include "shell/widgets/NiceScrollBar.h"
#include "tools/material/Material3DForm.h"
#include "tools/material/MaterialForm.h"
#include "tools/material/materialfiles.h"

namespace {

class MaterialWindowTest : public TToolWindowTest {
 protected:
  TMaterialForm* Tool() { return qobject_cast<TMaterialForm*>(frame_->Tool(toolMaterial)); }
  void Slide(TMaterialSlider s, int position) {
    frame_->LastPreviewDuration = 0;
    Tool()->Sliders[size_t(s)]->SetPosition(position);
  }
  TDIB Expected(const TMaterialParams& p, TMaterialMap map) {
    TMaterialMaps maps;
    EXPECT_TRUE(ComputeMaterial(Source(), p, maps));
    return MaterialMapPicture(maps, map);
  }
};

TEST_F(MaterialWindowTest, RoadFromTheMenuToUndo) {
  const TDIB original = test_pictures::Noise(96, 64, 4);
  Open(original);
  QAction* action = form_->FindAction(QStringLiteral("&Image/Material ma&ps..."));
  ASSERT_TRUE(action);
  form_->UpdateActions();
  ASSERT_TRUE(action->isEnabled());
  action->trigger();
  TMaterialForm* tool = Tool();
  ASSERT_TRUE(tool);
  ASSERT_EQ(frame_->ActiveTool(), toolMaterial);
  EXPECT_EQ(tool->windowTitle(), "Material");
  // The normal map at the defaults is shown tiled, the others as thumbnails.
  TMaterialParams p;
  EXPECT_EQ(tool->Shown(), TMaterialMap::Normal);
  EXPECT_TRUE(SamePixels(Result(), Expected(p, TMaterialMap::Normal)));
  for (QToolButton* b : tool->MapButtons) EXPECT_FALSE(b->icon().isNull()) << b->text().toStdString();

  Slide(msNormalStrength, 400);
  p.Normal.Strength = 400;
  EXPECT_TRUE(SamePixels(Result(), Expected(p, TMaterialMap::Normal)));
  tool->ConventionComboBox->setCurrentIndex(1);
  p.Normal.Convention = TNormalConvention::DirectX;
  EXPECT_TRUE(SamePixels(Result(), Expected(p, TMaterialMap::Normal)));
  EXPECT_EQ(tool->Preview3D()->EngineComboBox->currentIndex(), 1);
  tool->HeightInvertCheckBox->click();
  p.Height.Invert = true;
  tool->MapButtons[size_t(TMaterialMap::Height)]->click();
  EXPECT_EQ(tool->Shown(), TMaterialMap::Height);
  const TDIB height = Expected(p, TMaterialMap::Height);
  EXPECT_TRUE(SamePixels(Result(), height));

  // Export through the dialog: the set is written; a second export to the
  // same name asks before it replaces the files.
  tool->PackedCheckBox->click();
  const QString prefix = dir_.filePath(QStringLiteral("wall"));
  guitest::AcceptFileDialogWhenModal(prefix + QStringLiteral(".png"));
  tool->ExportButton->click();
  for (const char* suffix : {"_BaseColor", "_Height", "_Normal", "_Roughness", "_AO", "_ORM"})
    EXPECT_TRUE(QFileInfo::exists(prefix + QString::fromUtf8(suffix) + ".png")) << suffix;
  TPlane16 exported;
  std::string error;
  ASSERT_TRUE(LoadHeightPng((prefix + "_Height.png").toStdString(), exported, error)) << error;
  EXPECT_EQ(exported, tool->Maps().Height);
  QString asked;
  guitest::ClickWhenModal(QStringLiteral("No"), &asked);
  EXPECT_FALSE(tool->ExportTo(prefix));
  EXPECT_TRUE(asked.contains(QStringLiteral("wall_Normal.png"))) << asked.toStdString();

  // The 3D preview opens beside the window and closes with it.
  tool->PreviewButton->click();
  EXPECT_TRUE(tool->Preview3D()->isVisible());

  Button(tool, kToolOkTag)->click();
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_FALSE(tool->Preview3D()->isVisible());
  EXPECT_EQ(form_->UndoCount(), 1);
  EXPECT_TRUE(SamePixels(Source(), height));
  // The change is recorded as tessly-cli's material-map step, which makes
  // the same picture again.
  const std::vector<TToolStep> steps = form_->CurrentDocument()->StepsDone();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].Tool, "material-map");
  TRecipe recipe;
  recipe.Steps.push_back({steps[0].Tool, steps[0].Options});
  ASSERT_TRUE(CheckRecipeStep(recipe.Steps[0], 1, error)) << error;
  TDIB again = original;
  ASSERT_EQ(ApplyRecipe(recipe, again, error), 0) << error;
  EXPECT_TRUE(SamePixels(again, height));
  form_->UndoCommand();
  EXPECT_TRUE(SamePixels(Source(), original));

  // Escape cancels: nothing changes.
  action->trigger();
  ASSERT_EQ(frame_->ActiveTool(), toolMaterial);
  QTest::keyClick(tool, Qt::Key_Escape);
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_TRUE(SamePixels(Source(), original));
  EXPECT_EQ(form_->UndoCount(), 0);
}

TEST_F(MaterialWindowTest, SettingsTravelThroughToolSettingsFiles) {
  Open(Pattern(64, 48));
  form_->ToolCommand(toolMaterial * 1000);
  TMaterialForm* tool = Tool();
  ASSERT_EQ(frame_->ActiveTool(), toolMaterial);
  Slide(msOcclusionSpread, 12);
  Slide(msRoughnessLevel, 35);
  tool->KernelComboBox->setCurrentIndex(0);
  tool->NamesComboBox->setCurrentIndex(2);
  tool->MapButtons[size_t(TMaterialMap::Occlusion)]->click();
  ASSERT_TRUE(frame_->CanSaveToolSettings());
  const QString file = dir_.filePath(QStringLiteral("material.tsx"));
  frame_->SaveToolSettings(file);

  Slide(msOcclusionSpread, 30);
  tool->KernelComboBox->setCurrentIndex(1);
  tool->NamesComboBox->setCurrentIndex(0);
  tool->MapButtons[size_t(TMaterialMap::Normal)]->click();
  frame_->OpenToolSettings({file});
  ASSERT_EQ(frame_->ActiveTool(), toolMaterial);
  const TMaterialParams p = tool->Params();
  EXPECT_EQ(p.Occlusion.Spread, 12);
  EXPECT_EQ(p.Roughness.Level, 35);
  EXPECT_EQ(p.Normal.Kernel, TNormalKernel::Sobel);
  EXPECT_EQ(tool->ExportSettings().Names, TMaterialNames::PolyHaven);
  EXPECT_EQ(tool->Shown(), TMaterialMap::Occlusion);
  TMaterialMaps maps;
  ASSERT_TRUE(ComputeMaterial(Source(), p, maps));
  EXPECT_TRUE(SamePixels(Result(), MaterialMapPicture(maps, TMaterialMap::Occlusion)));

  // A record with a value out of range is refused as a whole.
  TMaterialSettings settings, written;
  written.Params.Occlusion.Spread = 300;
  std::stringstream bad;
  written.WriteData(bad);
  EXPECT_THROW(settings.ReadData(bad), std::runtime_error);
  EXPECT_EQ(settings.Params, TMaterialParams());
}

// ---- The renderer in a context of its own ---------------------------------------

// A surfaceless EGL context with desktop OpenGL, made current; libEGL is
// opened at run time, so the test needs no EGL at build time.
class TEglContext {
 public:
  TEglContext() {
    if (const char* why = Open())
      why_ = why;
    else
      ok_ = true;
  }
  ~TEglContext() {
    if (display_ && terminate_) terminate_(display_);
  }
  bool Ok() const { return ok_; }
  const std::string& Why() const { return why_; }
  void* Resolve(const char* name) const { return getProc_(name); }

 private:
  // Nothing when the context is current, else why not.
  const char* Open() {
    lib_ = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib_) return "libEGL.so.1 cannot be opened";
    getProc_ = reinterpret_cast<void* (*)(const char*)>(dlsym(lib_, "eglGetProcAddress"));
    if (!getProc_) return "eglGetProcAddress is missing";
    using Display = void*;
    auto getDisplay = reinterpret_cast<Display (*)(unsigned, void*, const intptr_t*)>(
        getProc_("eglGetPlatformDisplayEXT"));
    auto init = reinterpret_cast<unsigned (*)(Display, int*, int*)>(getProc_("eglInitialize"));
    auto bind = reinterpret_cast<unsigned (*)(unsigned)>(getProc_("eglBindAPI"));
    auto choose = reinterpret_cast<unsigned (*)(Display, const int*, void**, int, int*)>(getProc_("eglChooseConfig"));
    auto create = reinterpret_cast<void* (*)(Display, void*, void*, const int*)>(getProc_("eglCreateContext"));
    auto current = reinterpret_cast<unsigned (*)(Display, void*, void*, void*)>(getProc_("eglMakeCurrent"));
    terminate_ = reinterpret_cast<unsigned (*)(Display)>(getProc_("eglTerminate"));
    if (!getDisplay || !init || !bind || !choose || !create || !current) return "EGL 1.5 functions are missing";
    constexpr unsigned kSurfacelessMesa = 0x31DD, kOpenGlApi = 0x30A2;
    display_ = getDisplay(kSurfacelessMesa, nullptr, nullptr);
    int major = 0, minor = 0;
    if (!display_ || !init(display_, &major, &minor)) return "no surfaceless EGL display";
    if (!bind(kOpenGlApi)) return "EGL offers no desktop OpenGL";
    const int attributes[] = {0x3033 /* SURFACE_TYPE */, 0x0001 /* PBUFFER */, 0x3040 /* RENDERABLE_TYPE */,
                              0x0008 /* OPENGL */, 0x3038 /* NONE */};
    void* config = nullptr;
    int count = 0;
    choose(display_, attributes, &config, 1, &count);
    void* context = create(display_, count ? config : nullptr, nullptr, nullptr);
    if (!context || !current(display_, nullptr, nullptr, context)) return "no current OpenGL context";
    return nullptr;
  }
  void* lib_ = nullptr;
  void* (*getProc_)(const char*) = nullptr;
  unsigned (*terminate_)(void*) = nullptr;
  void* display_ = nullptr;
  bool ok_ = false;
  std::string why_;
};

TDIB Uniform(int side, TColor c) { return test_pictures::Filled(side, side, [c](int, int) { return c; }); }

// Lowest and highest grey (green channel) over the picture, and its mean.
struct Spread {
  int Low = 255, High = 0;
  double Mean = 0;
};
Spread Measure(const TDIB& d) {
  Spread s;
  for (int y = 0; y < d.Height(); ++y)
    for (int x = 0; x < d.Width(); ++x) {
      const int g = GetGValue(d.GetPixel(x, y));
      s.Low = std::min(s.Low, g), s.High = std::max(s.High, g), s.Mean += g;
    }
  s.Mean /= double(d.Width()) * d.Height();
  return s;
}

TEST(MaterialPreview3D, RendersIntoAnOffscreenFrameBuffer) {
  TEglContext egl;
  if (!egl.Ok()) GTEST_SKIP() << "no OpenGL without a display here: " << egl.Why();
  TMaterialRenderer renderer;
  std::string error;
  ASSERT_TRUE(renderer.Initialize([&](const char* n) { return egl.Resolve(n); }, error)) << error;
  const TDIB base = Uniform(64, RGB(150, 150, 150)), flat = Uniform(64, RGB(128, 128, 255));
  const TDIB matt = Uniform(64, RGB(255, 255, 0));  // open, fully rough, not metallic
  renderer.SetTextures(base, flat, matt);
  // Seen head-on the plane fills the picture; the light comes from straight
  // above its surface.
  TPreviewView view;
  view.Shape = TPreviewShape::Plane;
  view.Pitch = 0, view.Yaw = 0, view.LightYaw = 0, view.LightPitch = 0;
  const TDIB plane = renderer.RenderToPicture(96, 96, view);
  ASSERT_FALSE(plane.Empty());
  const Spread even = Measure(plane);
  EXPECT_GT(even.Low, 60);
  EXPECT_LE(even.High - even.Low, 2) << even.Low << ".." << even.High;

  // A relief breaks the uniformity.
  const TDIB bumps = test_pictures::Filled(64, 64, [](int x, int y) {
    const int dx = int(100 * std::sin(x * 0.5)), dy = int(100 * std::cos(y * 0.5));
    return RGB(128 + dx, 128 + dy, 200);
  });
  renderer.SetTextures(base, bumps, matt);
  const Spread bumpy = Measure(renderer.RenderToPicture(96, 96, view));
  EXPECT_GT(bumpy.High - bumpy.Low, 20);

  // Normals leaning toward the picture's top, lit from the picture's top:
  // read as OpenGL's convention they face the light, read as DirectX's
  // they face away.
  renderer.SetTextures(base, Uniform(64, RGB(128, 210, 200)), matt);
  view.LightPitch = 35;
  const double openGl = Measure(renderer.RenderToPicture(96, 96, view)).Mean;
  view.DirectX = true;
  const double directX = Measure(renderer.RenderToPicture(96, 96, view)).Mean;
  EXPECT_GT(openGl, directX + 30) << openGl << " vs " << directX;

  // The sphere and the cube draw too, each leaving the background around it.
  for (TPreviewShape shape : {TPreviewShape::Sphere, TPreviewShape::Cube}) {
    view.Shape = shape, view.Pitch = 20, view.DirectX = false;
    const TDIB d = renderer.RenderToPicture(96, 96, view);
    ASSERT_FALSE(d.Empty());
    EXPECT_NE(d.GetPixel(48, 48), d.GetPixel(1, 1)) << int(shape);
  }
  renderer.Release();
}

}  // namespace

int main(int argc, char** argv) { return guitest::RunTesslyGuiTests(argc, argv); }
