#pragma once
// The lit 3D preview of a material ("3D preview"): a plane, a sphere or a
// cube carrying the base colour, normal, roughness and occlusion maps,
// repeated 1 x 1 to 4 x 4 times, lit by a light the user drags and seen by
// a camera that orbits with the mouse. It shows at a glance whether the maps
// tile without seams and whether the normal map's convention matches the
// engine that reads it.
//
// TMaterialRenderer draws with our own small shader (GLSL 1.20) through
// OpenGL functions it resolves itself, so it runs in the window's
// QOpenGLWidget and in any other context made current (the tests use a
// surfaceless EGL one); software OpenGL (Mesa's llvmpipe) suffices.
#include <QOpenGLWidget>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "image/dib.h"

class QComboBox;
class QLabel;
class QVBoxLayout;
class TNiceScrollBar;

enum class TPreviewShape { Plane, Sphere, Cube };

// What the preview shows and from where. Angles in degrees: yaw around the
// vertical axis (0 looks from the front, +z), pitch above the horizon.
struct TPreviewView {
  TPreviewShape Shape = TPreviewShape::Sphere;
  int Repeat = 1;  // copies of the tile each way, 1..4 (the sphere's girth twice that)
  float Yaw = 25, Pitch = 20, Distance = 3.6f;
  float LightYaw = -45, LightPitch = 40;  // where the light comes from
  bool DirectX = false;                   // green of the normal map points down the picture
};

class TMaterialRenderer {
 public:
  using TResolver = std::function<void*(const char* name)>;
  TMaterialRenderer();
  ~TMaterialRenderer();
  TMaterialRenderer(const TMaterialRenderer&) = delete;
  TMaterialRenderer& operator=(const TMaterialRenderer&) = delete;

  // With a context current: resolves the functions, compiles the shader and
  // builds the meshes. False with the reason (a function or the shader
  // missing) and nothing held.
  bool Initialize(const TResolver& resolve, std::string& error);
  bool Ready() const;
  // The maps as 24-bit pictures: base colour, normal map, packed map (red
  // occlusion, green roughness, blue metallic). Tiled with repetition and
  // mipmaps, so their edges meet as the tiles do.
  void SetTextures(const TDIB& base, const TDIB& normal, const TDIB& packed);
  bool HasTextures() const;
  // Draws into the frame buffer bound now, width x height pixels, and
  // leaves the state as a QPainter expects it.
  void Render(int width, int height, const TPreviewView& view);
  // Draws into a frame buffer of its own and reads it back as a 24-bit
  // picture; empty when frame buffers are missing.
  TDIB RenderToPicture(int width, int height, const TPreviewView& view);
  // Frees everything the context holds, with it current.
  void Release();

  // The light's marker in a window of width x height (pixels from the top
  // left): its direction seen from the camera, on a ring around the body of
  // 0.44 times the window's shorter side. False when the light shines from
  // behind the body.
  static bool LightMarker(int width, int height, const TPreviewView& view, float& x, float& y);
  // Turns the light so that its marker lands at (x, y), in front of the
  // body (on the ring when (x, y) lies outside it).
  static void PlaceLight(int width, int height, TPreviewView& view, float x, float y);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> d_;
};

// The OpenGL view: left-drag turns the camera, the right button (or Shift
// with the left one) puts the light where the pointer is, the wheel zooms.
class TMaterialGlView : public QOpenGLWidget {
  Q_OBJECT
 public:
  // Shows view, which stays the caller's; the mouse changes it.
  TMaterialGlView(TPreviewView& view, QWidget* parent);
  ~TMaterialGlView() override;
  TPreviewView& View;
  // Takes the maps (uploaded at the next paint).
  void SetMaps(const TDIB& base, const TDIB& normal, const TDIB& packed);
  // Why there is no picture ("" while drawing works).
  const QString& Problem() const { return problem_; }

 signals:
  void ViewChanged();

 protected:
  void initializeGL() override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  QSize sizeHint() const override { return {420, 420}; }

 private:
  void ReleaseGl();
  bool LightButtons(const QMouseEvent* e) const;
  void PlaceLightAt(QPointF p);
  TMaterialRenderer renderer_;
  TDIB base_, normal_, packed_;
  bool texturesPending_ = false;
  QString problem_;
  QPoint last_;
};

// The window: the view with its shape, repetition and engine choices. The
// OpenGL view is made when the window is first shown, and only where the
// platform offers OpenGL; elsewhere a sentence says so.
class TMaterial3DForm : public QWidget {
  Q_OBJECT
 public:
  explicit TMaterial3DForm(QWidget* parent);
  // The maps at most this many pixels wide: enough for a view of a few
  // hundred pixels, quick to upload while sliders move.
  static constexpr int kTextureSide = 1024;
  void SetMaps(const TDIB& base, const TDIB& normal, const TDIB& packed);
  // The engine's reading follows the map's convention when that changes.
  void SetConvention(bool directX);
  // The view (nullptr until shown or prepared, and without OpenGL).
  TMaterialGlView* View() const { return view_; }
  // Makes the view (or the sentence without OpenGL) and sizes the window
  // for it; showing the window does this too.
  void Prepare();

  TPreviewView Settings;
  QComboBox *ShapeComboBox, *EngineComboBox;
  TNiceScrollBar* RepeatNiceScrollBar;

 signals:
  void Hidden();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void Changed();
  QVBoxLayout* layout_;
  TMaterialGlView* view_ = nullptr;
  QLabel* unavailable_ = nullptr;
  TDIB base_, normal_, packed_;
};
