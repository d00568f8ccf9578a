/*
 * Draws a small body covered with a material's colour, normal and packed maps under one movable
 * light, and wraps that picture in a widget and a tool window. The renderer fetches its OpenGL
 * functions by name, builds its shader and meshes in Initialize, takes the maps in SetTextures and
 * draws in Render, in that order and with the same context current throughout. The window hands
 * its settings to the view, whose mouse and wheel handlers change the camera and light there
 * before asking for a repaint. Maps may arrive before the window or its context exists, so window
 * and view each keep copies and pass them on later.
 */
#include "tools/material/Material3DForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "shell/widgets/NiceScrollBar.h"
#include "shell/widgets/WindowKinds.h"

// Enumerations of OpenGL 2.1 and of frame-buffer objects, in case the
// headers at hand stop at 1.x.
#ifndef GL_ARRAY_BUFFER
#define GL_ARRAY_BUFFER 0x8892
// Each group is guarded by its first name alone: a header that defines GL_ARRAY_BUFFER is taken to
// define the rest of the group too. Put a new constant in the group it entered OpenGL with, or it
// may be missing or defined twice.
#define GL_ELEMENT_ARRAY_BUFFER 0x8893
#define GL_STATIC_DRAW 0x88E4
#define GL_FRAGMENT_SHADER 0x8B30
#define GL_VERTEX_SHADER 0x8B31
#define GL_COMPILE_STATUS 0x8B81
#define GL_LINK_STATUS 0x8B82
#define GL_INFO_LOG_LENGTH 0x8B84
#define GL_TEXTURE0 0x84C0
#endif
#ifndef GL_FRAMEBUFFER
#define GL_FRAMEBUFFER 0x8D40
#define GL_RENDERBUFFER 0x8D41
#define GL_COLOR_ATTACHMENT0 0x8CE0
#define GL_DEPTH_ATTACHMENT 0x8D00
#define GL_FRAMEBUFFER_COMPLETE 0x8CD5
#define GL_FRAMEBUFFER_BINDING 0x8CA6
#endif
#ifndef GL_BGR
#define GL_BGR 0x80E0
#endif
#ifndef GL_DEPTH_COMPONENT24
#define GL_DEPTH_COMPONENT24 0x81A6
#endif
#ifndef GL_RGBA8
#define GL_RGBA8 0x8058
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif

namespace {

// ---- The functions the renderer calls ----------------------------------------

struct TGl {
  // An entry added to this table also needs a get line in Resolve. TImpl value-initialises the
  // table, so a forgotten one stays null and crashes at its first call.
  void (*Viewport)(GLint, GLint, GLsizei, GLsizei);
  void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
  void (*Clear)(GLbitfield);
  void (*Enable)(GLenum);
  void (*Disable)(GLenum);
  void (*DepthFunc)(GLenum);
  void (*DepthMask)(GLboolean);
  void (*GetIntegerv)(GLenum, GLint*);
  GLenum (*GetError)();
  void (*PixelStorei)(GLenum, GLint);
  void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
  GLuint (*CreateShader)(GLenum);
  void (*ShaderSource)(GLuint, GLsizei, const char* const*, const GLint*);
  void (*CompileShader)(GLuint);
  void (*GetShaderiv)(GLuint, GLenum, GLint*);
  void (*GetShaderInfoLog)(GLuint, GLsizei, GLsizei*, char*);
  void (*DeleteShader)(GLuint);
  GLuint (*CreateProgram)();
  void (*AttachShader)(GLuint, GLuint);
  void (*BindAttribLocation)(GLuint, GLuint, const char*);
  void (*LinkProgram)(GLuint);
  void (*GetProgramiv)(GLuint, GLenum, GLint*);
  void (*GetProgramInfoLog)(GLuint, GLsizei, GLsizei*, char*);
  void (*UseProgram)(GLuint);
  void (*DeleteProgram)(GLuint);
  GLint (*GetUniformLocation)(GLuint, const char*);
  void (*Uniform1i)(GLint, GLint);
  void (*Uniform1f)(GLint, GLfloat);
  void (*Uniform2f)(GLint, GLfloat, GLfloat);
  void (*Uniform3f)(GLint, GLfloat, GLfloat, GLfloat);
  void (*UniformMatrix4fv)(GLint, GLsizei, GLboolean, const GLfloat*);
  void (*GenBuffers)(GLsizei, GLuint*);
  void (*BindBuffer)(GLenum, GLuint);
  void (*BufferData)(GLenum, std::ptrdiff_t, const void*, GLenum);
  void (*DeleteBuffers)(GLsizei, const GLuint*);
  void (*VertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
  void (*EnableVertexAttribArray)(GLuint);
  void (*DisableVertexAttribArray)(GLuint);
  void (*DrawElements)(GLenum, GLsizei, GLenum, const void*);
  void (*GenTextures)(GLsizei, GLuint*);
  void (*BindTexture)(GLenum, GLuint);
  void (*ActiveTexture)(GLenum);
  void (*TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
  void (*TexParameteri)(GLenum, GLenum, GLint);
  void (*TexParameterf)(GLenum, GLenum, GLfloat);
  void (*DeleteTextures)(GLsizei, const GLuint*);
  // Optional: without them, textures go without mipmaps and
  // RenderToPicture gives nothing.
  void (*GenerateMipmap)(GLenum);
  // The frame-buffer entries from here down are used by RenderToPicture alone, which tests all
  // nine before it calls one. Resolve does not report their absence.
  void (*GenFramebuffers)(GLsizei, GLuint*);
  void (*BindFramebuffer)(GLenum, GLuint);
  void (*FramebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
  GLenum (*CheckFramebufferStatus)(GLenum);
  void (*DeleteFramebuffers)(GLsizei, const GLuint*);
  void (*GenRenderbuffers)(GLsizei, GLuint*);
  void (*BindRenderbuffer)(GLenum, GLuint);
  void (*RenderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
  void (*DeleteRenderbuffers)(GLsizei, const GLuint*);
};

// Fills the table; the name of the first required function missing, or "".
std::string Resolve(const TMaterialRenderer::TResolver& resolve, TGl& gl) {
  std::string missing;
  // Stores the resolved address under the member's own pointer type, so each name must be paired
  // with the member of the matching signature; the cast hides a mismatch from the compiler.
  // Optional entries pass false and may stay null.
  auto get = [&](auto& f, const char* name, bool required = true) {
    f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(resolve(name));
    // The test for an empty name keeps the first missing function; later ones are still looked up
    // but do not replace it.
    if (!f && required && missing.empty()) missing = name;
  };
  get(gl.Viewport, "glViewport");
  get(gl.ClearColor, "glClearColor");
  get(gl.Clear, "glClear");
  get(gl.Enable, "glEnable");
  get(gl.Disable, "glDisable");
  get(gl.DepthFunc, "glDepthFunc");
  get(gl.DepthMask, "glDepthMask");
  get(gl.GetIntegerv, "glGetIntegerv");
  get(gl.GetError, "glGetError");
  get(gl.PixelStorei, "glPixelStorei");
  get(gl.ReadPixels, "glReadPixels");
  get(gl.CreateShader, "glCreateShader");
  get(gl.ShaderSource, "glShaderSource");
  get(gl.CompileShader, "glCompileShader");
  get(gl.GetShaderiv, "glGetShaderiv");
  get(gl.GetShaderInfoLog, "glGetShaderInfoLog");
  get(gl.DeleteShader, "glDeleteShader");
  get(gl.CreateProgram, "glCreateProgram");
  get(gl.AttachShader, "glAttachShader");
  get(gl.BindAttribLocation, "glBindAttribLocation");
  get(gl.LinkProgram, "glLinkProgram");
  get(gl.GetProgramiv, "glGetProgramiv");
  get(gl.GetProgramInfoLog, "glGetProgramInfoLog");
  get(gl.UseProgram, "glUseProgram");
  get(gl.DeleteProgram, "glDeleteProgram");
  get(gl.GetUniformLocation, "glGetUniformLocation");
  get(gl.Uniform1i, "glUniform1i");
  get(gl.Uniform1f, "glUniform1f");
  get(gl.Uniform2f, "glUniform2f");
  get(gl.Uniform3f, "glUniform3f");
  get(gl.UniformMatrix4fv, "glUniformMatrix4fv");
  get(gl.GenBuffers, "glGenBuffers");
  get(gl.BindBuffer, "glBindBuffer");
  get(gl.BufferData, "glBufferData");
  get(gl.DeleteBuffers, "glDeleteBuffers");
  get(gl.VertexAttribPointer, "glVertexAttribPointer");
  get(gl.EnableVertexAttribArray, "glEnableVertexAttribArray");
  get(gl.DisableVertexAttribArray, "glDisableVertexAttribArray");
  get(gl.DrawElements, "glDrawElements");
  get(gl.GenTextures, "glGenTextures");
  get(gl.BindTexture, "glBindTexture");
  get(gl.ActiveTexture, "glActiveTexture");
  get(gl.TexImage2D, "glTexImage2D");
  get(gl.TexParameteri, "glTexParameteri");
  get(gl.TexParameterf, "glTexParameterf");
  get(gl.DeleteTextures, "glDeleteTextures");
  get(gl.GenerateMipmap, "glGenerateMipmap", false);
  get(gl.GenFramebuffers, "glGenFramebuffers", false);
  get(gl.BindFramebuffer, "glBindFramebuffer", false);
  get(gl.FramebufferRenderbuffer, "glFramebufferRenderbuffer", false);
  get(gl.CheckFramebufferStatus, "glCheckFramebufferStatus", false);
  get(gl.DeleteFramebuffers, "glDeleteFramebuffers", false);
  get(gl.GenRenderbuffers, "glGenRenderbuffers", false);
  get(gl.BindRenderbuffer, "glBindRenderbuffer", false);
  get(gl.RenderbufferStorage, "glRenderbufferStorage", false);
  get(gl.DeleteRenderbuffers, "glDeleteRenderbuffers", false);
  return missing;
}

// ---- Shader -------------------------------------------------------------------

// Attributes by location.
enum { kPosition = 0, kNormal = 1, kTangent = 2, kTexCoord = 3 };

// GLSL 1.20 is the shading language of OpenGL 2.1. The attribute and uniform names are looked up
// as strings in Initialize, so a renaming must be made in both places: an unknown uniform gets
// location -1, and setting that is silently ignored. aTangent.w is the sign that turns the cross
// product toward the picture's top; the meshes below all use 1.
const char* const kVertexShader = R"(#version 120
attribute vec3 aPosition;
attribute vec3 aNormal;
attribute vec4 aTangent;
attribute vec2 aTexCoord;
uniform mat4 uViewProjection;
uniform vec2 uRepeat;
varying vec3 vPosition;
varying vec3 vNormal;
varying vec3 vTangent;
varying vec3 vUp;
varying vec2 vTexCoord;
void main() {
  vPosition = aPosition;
  vNormal = aNormal;
  vTangent = aTangent.xyz;
  // The direction toward the picture's top on the surface.
  vUp = cross(aNormal, aTangent.xyz) * aTangent.w;
  vTexCoord = aTexCoord * uRepeat;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Physically based shading of one directional light (GGX distribution,
// Schlick-GGX shadowing and Schlick's Fresnel term), an ambient term under
// the occlusion map, gamma 2.2 on the way in and out.
const char* const kFragmentShader = R"(#version 120
uniform sampler2D uBaseMap;
uniform sampler2D uNormalMap;
uniform sampler2D uPackedMap;
uniform vec3 uLight;
uniform vec3 uEye;
uniform float uGreen;
varying vec3 vPosition;
varying vec3 vNormal;
varying vec3 vTangent;
varying vec3 vUp;
varying vec2 vTexCoord;
const float kPi = 3.14159265;
void main() {
  vec3 base = pow(texture2D(uBaseMap, vTexCoord).rgb, vec3(2.2));
  vec3 t = texture2D(uNormalMap, vTexCoord).rgb * 2.0 - 1.0;
  t.y *= uGreen;
  vec3 n = normalize(normalize(vTangent) * t.x + normalize(vUp) * t.y + normalize(vNormal) * t.z);
  vec3 orm = texture2D(uPackedMap, vTexCoord).rgb;
  float occlusion = orm.r, roughness = max(orm.g, 0.05), metallic = orm.b;
  vec3 l = normalize(uLight), v = normalize(uEye - vPosition), h = normalize(l + v);
  float nl = max(dot(n, l), 0.0), nv = max(dot(n, v), 0.001), nh = max(dot(n, h), 0.0), vh = max(dot(v, h), 0.0);
  float a = roughness * roughness, a2 = a * a;
  float d = nh * nh * (a2 - 1.0) + 1.0;
  float distribution = a2 / (kPi * d * d);
  float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
  float shadowing = nl / (nl * (1.0 - k) + k) * nv / (nv * (1.0 - k) + k);
  vec3 f0 = mix(vec3(0.04), base, metallic);
  vec3 fresnel = f0 + (1.0 - f0) * pow(1.0 - vh, 5.0);
  vec3 specular = distribution * shadowing * fresnel / (4.0 * max(nl, 0.001) * nv);
  vec3 diffuse = (1.0 - fresnel) * (1.0 - metallic) * base / kPi;
  vec3 color = (diffuse + specular) * nl * 3.2 + (0.08 + 0.12 * (1.0 - metallic)) * base * occlusion;
  gl_FragColor = vec4(pow(clamp(color, 0.0, 1.0), vec3(1.0 / 2.2)), 1.0);
}
)";

// ---- Meshes -------------------------------------------------------------------

struct TVertex {
  // Twelve floats, 48 bytes, interleaved in one buffer. Render takes the offsets from offsetof, so
  // the fields may change places, but their lengths 3, 3, 4 and 2 are written out again in its
  // attribute calls.
  float Position[3], Normal[3], Tangent[4], TexCoord[2];
};

struct TMesh {
  std::vector<TVertex> Vertices;
  std::vector<GLuint> Indices;
  // Render multiplies these by the view's repeat count, so a mesh can ask for more copies in one
  // direction than in the other.
  float RepeatX = 1, RepeatY = 1;  // texture copies per repetition step
};

// The corners go around the quad in order; it is cut along the diagonal a-c into two triangles
// that wind the same way.
void AddQuadIndices(TMesh& m, GLuint a, GLuint b, GLuint c, GLuint d) {
  m.Indices.insert(m.Indices.end(), {a, b, c, a, c, d});
}

// A face: centre + u * side + v * up for u, v in -1..1, texture s = (u + 1)
// / 2 and t = (v + 1) / 2 (t grows toward the picture's top).
void AddFace(TMesh& m, const float centre[3], const float side[3], const float up[3], float scale) {
  // The number of this face's first vertex, taken before any is added, so that several faces can
  // share one mesh.
  const GLuint first = GLuint(m.Vertices.size());
  // The normal is side x up. With perpendicular unit vectors it has length 1; for the plane, (1,
  // 0, 0) x (0, 1, 0) = (0, 0, 1), toward the viewer. Swapping side and up would turn the face's
  // normal inward.
  float normal[3] = {side[1] * up[2] - side[2] * up[1], side[2] * up[0] - side[0] * up[2],
                     side[0] * up[1] - side[1] * up[0]};
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      const float u = i ? 1.f : -1.f, v = j ? 1.f : -1.f;
      TVertex vx{};
      for (int k = 0; k < 3; ++k) {
        vx.Position[k] = scale * (centre[k] + u * side[k] + v * up[k]);
        vx.Normal[k] = normal[k];
        vx.Tangent[k] = side[k];
      }
      // For normal = side x up, the shader's cross(normal, tangent) gives up again, so the sign is
      // +1.
      vx.Tangent[3] = 1;
      vx.TexCoord[0] = float(i), vx.TexCoord[1] = float(j);
      m.Vertices.push_back(vx);
    }
  // The loops store lower left, lower right, upper left, upper right as first + 0 to first + 3.
  // Going around the face therefore takes the order 0, 1, 3, 2.
  AddQuadIndices(m, first, first + 1, first + 3, first + 2);
}

// Upright, facing the front (+z) like a wall: the picture as it is seen in
// the image view, its top up.
TMesh PlaneMesh() {
  TMesh m;
  const float centre[3] = {0, 0, 0}, side[3] = {1, 0, 0}, up[3] = {0, 1, 0};
  // The scale is half the edge: the wall spans -1.5 to 1.5 in x and y.
  AddFace(m, centre, side, up, 1.5f);
  return m;
}

TMesh CubeMesh() {
  TMesh m;
  // Outward normal = side x up.
  const float faces[6][3][3] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
      {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  // Each centre lies one unit out along the normal, so one scale sets both the faces' size and
  // their distance, and the edges meet at 0.85.
  for (const auto& f : faces) AddFace(m, f[0], f[1], f[2], 0.85f);
  return m;
}

// Latitude and longitude; the texture wraps once around (twice as many
// copies around as from pole to pole keeps the tiles square).
TMesh SphereMesh() {
  TMesh m;
  const int around = 96, rings = 48;
  // Both loops include their end: 49 rows of 97 vertices. The last column lies at the same place
  // as the first but has s = 1 instead of 0; sharing one column would squeeze the whole texture
  // backwards into the last strip.
  for (int j = 0; j <= rings; ++j) {
    // The latitude runs from -90 degrees in row 0 to +90 degrees in row 48, so t = j / rings grows
    // upward as it does on the flat faces.
    const double theta = M_PI * (double(j) / rings - 0.5);
    for (int i = 0; i <= around; ++i) {
      const double phi = 2 * M_PI * i / around;
      TVertex v{};
      const double p[3] = {std::cos(theta) * std::sin(phi), std::sin(theta), std::cos(theta) * std::cos(phi)};
      for (int k = 0; k < 3; ++k) v.Position[k] = float(1.1 * p[k]), v.Normal[k] = float(p[k]);
      // The unit direction of growing phi, along which s grows. It does not depend on the
      // latitude, so it stays defined at the poles, where the circle shrinks to a point.
      v.Tangent[0] = float(std::cos(phi)), v.Tangent[1] = 0, v.Tangent[2] = float(-std::sin(phi)), v.Tangent[3] = 1;
      v.TexCoord[0] = float(double(i) / around), v.TexCoord[1] = float(double(j) / rings);
      m.Vertices.push_back(v);
    }
  }
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < around; ++i) {
      // A row holds around + 1 = 97 vertices, so the vertex above a is a + 97. The first quad is
      // 0, 1, 98, 97, counter-clockwise seen from outside. At the poles one of each quad's two
      // triangles has no area and draws nothing.
      const GLuint a = GLuint(j * (around + 1) + i), b = a + 1, c = a + around + 2, d = a + around + 1;
      AddQuadIndices(m, a, b, c, d);
    }
  m.RepeatX = 2;
  return m;
}

// ---- Matrices (column-major, as OpenGL takes them) ---------------------------

struct TMatrix {
  float M[16] = {};
};

// Returns a times b, so b acts on a vector first. An element is M[column * 4 + row]; mixing up the
// two would transpose the result.
TMatrix Multiply(const TMatrix& a, const TMatrix& b) {
  TMatrix r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.M[k * 4 + row] * b.M[c * 4 + k];
      r.M[c * 4 + row] = s;
    }
  return r;
}

// fovY is the full vertical angle in radians. The camera looks along -z, and M[11] = -1 puts the
// distance into w for the perspective division. Depth maps to -1 at zNear and 1 at zFar, so both
// must be positive and different.
TMatrix Perspective(float fovY, float aspect, float zNear, float zFar) {
  TMatrix r;
  const float f = 1.0f / std::tan(fovY / 2);
  r.M[0] = f / aspect, r.M[5] = f;
  r.M[10] = (zFar + zNear) / (zNear - zFar), r.M[11] = -1;
  r.M[14] = 2 * zFar * zNear / (zNear - zFar);
  return r;
}

void Normalize(float v[3]) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector is left as it is rather than divided by zero.
  if (l > 0) v[0] /= l, v[1] /= l, v[2] /= l;
}

// A camera at eye that looks at the origin with +y upward. Looking straight up or down would make
// the cross product s vanish and flatten the picture, which is why ViewProjection limits the pitch
// before it calls this.
TMatrix LookAt(const float eye[3]) {
  float f[3] = {-eye[0], -eye[1], -eye[2]};
  Normalize(f);
  float s[3] = {f[1] * 0 - f[2] * 1, f[2] * 0 - f[0] * 0, f[0] * 1 - f[1] * 0};  // f x (0, 1, 0)
  Normalize(s);
  const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  TMatrix r;
  r.M[0] = s[0], r.M[4] = s[1], r.M[8] = s[2];
  r.M[1] = u[0], r.M[5] = u[1], r.M[9] = u[2];
  r.M[2] = -f[0], r.M[6] = -f[1], r.M[10] = -f[2];
  r.M[12] = -(s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]);
  r.M[13] = -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]);
  r.M[14] = f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2];
  r.M[15] = 1;
  return r;
}

// The unit vector of a yaw around the y axis and a pitch above the horizon: 0, 0 gives (0, 0, 1),
// the front of the plane, and yaw 90 gives +x. Camera and light share this, and PlaceLight inverts
// it.
void Direction(float yawDegrees, float pitchDegrees, float d[3]) {
  const float yaw = yawDegrees * float(M_PI) / 180, pitch = pitchDegrees * float(M_PI) / 180;
  d[0] = std::cos(pitch) * std::sin(yaw), d[1] = std::sin(pitch), d[2] = std::cos(pitch) * std::cos(yaw);
}

TMatrix ViewProjection(int width, int height, const TPreviewView& v, float eye[3]) {
  // eye is a result as well as a step: the unit direction is stretched to the camera's distance,
  // used by LookAt, and later given to the shader for its highlights.
  Direction(v.Yaw, std::clamp(v.Pitch, -85.0f, 85.0f), eye);
  for (int k = 0; k < 3; ++k) eye[k] *= v.Distance;
  // The 40 degrees are vertical, so a wider window shows more at the sides without changing the
  // body's height on the screen. A height of 0 counts as 1 to keep the aspect ratio finite.
  return Multiply(Perspective(40 * float(M_PI) / 180, float(width) / float(std::max(height, 1)), 0.05f, 50.0f),
                  LookAt(eye));
}

}  // namespace

// ---- The renderer -----------------------------------------------------------------

struct TMaterialRenderer::TImpl {
  TGl Gl{};
  GLuint Program = 0;
  GLint ViewProjection = -1, Repeat = -1, Light = -1, Eye = -1, Green = -1;
  struct TGpuMesh {
    GLuint Vertices = 0, Indices = 0;
    GLsizei Count = 0;
    // Indexed by the integer value of TPreviewShape; Initialize fills the slots and Render picks
    // one by the same value.
    float RepeatX = 1, RepeatY = 1;
  } Meshes[3];
  GLuint Textures[3] = {};
  // Set once SetTextures has uploaded a full set. Until then Render just clears the background.
  bool HaveTextures = false;

  // Returns the shader's name, or 0 with the compiler's log in error. The failed shader object is
  // deleted here, so the caller has nothing to free for it.
  GLuint Compile(GLenum kind, const char* source, std::string& error) {
    const GLuint s = Gl.CreateShader(kind);
    Gl.ShaderSource(s, 1, &source, nullptr);
    Gl.CompileShader(s);
    GLint ok = 0;
    Gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      // One byte less than the array, which was zeroed, so the text ends with a null even when the
      // log is cut off.
      Gl.GetShaderInfoLog(s, sizeof log - 1, nullptr, log);
      error = std::string("The 3D preview's shader does not compile: ") + log;
      Gl.DeleteShader(s);
      return 0;
    }
    return s;
  }

  // Copies the mesh into buffers of the current context, so the TMesh can be a temporary. Both
  // bindings are reset afterwards so that later buffer calls cannot change this mesh by mistake.
  void Upload(TGpuMesh& g, const TMesh& m) {
    Gl.GenBuffers(1, &g.Vertices);
    Gl.GenBuffers(1, &g.Indices);
    Gl.BindBuffer(GL_ARRAY_BUFFER, g.Vertices);
    Gl.BufferData(GL_ARRAY_BUFFER, std::ptrdiff_t(m.Vertices.size() * sizeof(TVertex)), m.Vertices.data(),
                  GL_STATIC_DRAW);
    Gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.Indices);
    Gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, std::ptrdiff_t(m.Indices.size() * sizeof(GLuint)), m.Indices.data(),
                  GL_STATIC_DRAW);
    Gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    Gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    g.Count = GLsizei(m.Indices.size());
    g.RepeatX = m.RepeatX, g.RepeatY = m.RepeatY;
  }
};

TMaterialRenderer::TMaterialRenderer() = default;
// This makes no OpenGL calls. Release must run first, with the context current, or the program,
// buffers and textures stay allocated in the context.
TMaterialRenderer::~TMaterialRenderer() = default;

bool TMaterialRenderer::Ready() const { return d_ && d_->Program; }
bool TMaterialRenderer::HasTextures() const { return d_ && d_->HaveTextures; }

// Needs a current context. Everything is built in a local TImpl that moves into d_ as the last
// step, so after a failure Ready stays as it was and error says why.
bool TMaterialRenderer::Initialize(const TResolver& resolve, std::string& error) {
  auto d = std::make_unique<TImpl>();
  const std::string missing = Resolve(resolve, d->Gl);
  if (!missing.empty()) {
    error = "OpenGL 2.1 is not available (" + missing + " is missing)";
    return false;
  }
  TGl& gl = d->Gl;
  const GLuint vs = d->Compile(GL_VERTEX_SHADER, kVertexShader, error);
  if (!vs) return false;
  const GLuint fs = d->Compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
  if (!fs) {
    gl.DeleteShader(vs);
    return false;
  }
  const GLuint p = gl.CreateProgram();
  gl.AttachShader(p, vs);
  gl.AttachShader(p, fs);
  // The locations take effect when the program is linked, so they have to be bound before
  // LinkProgram. Render relies on them when it sets the attribute pointers.
  gl.BindAttribLocation(p, kPosition, "aPosition");
  gl.BindAttribLocation(p, kNormal, "aNormal");
  gl.BindAttribLocation(p, kTangent, "aTangent");
  gl.BindAttribLocation(p, kTexCoord, "aTexCoord");
  gl.LinkProgram(p);
  // The program keeps attached shaders alive; deleting them now means they disappear together with
  // it.
  gl.DeleteShader(vs);
  gl.DeleteShader(fs);
  GLint ok = 0;
  gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    gl.GetProgramInfoLog(p, sizeof log - 1, nullptr, log);
    error = std::string("The 3D preview's shader does not link: ") + log;
    gl.DeleteProgram(p);
    return false;
  }
  d->Program = p;
  d->ViewProjection = gl.GetUniformLocation(p, "uViewProjection");
  d->Repeat = gl.GetUniformLocation(p, "uRepeat");
  d->Light = gl.GetUniformLocation(p, "uLight");
  d->Eye = gl.GetUniformLocation(p, "uEye");
  d->Green = gl.GetUniformLocation(p, "uGreen");
  // A sampler is set to the number of a texture unit, and Uniform1i writes to the program in use.
  // The units 0, 1 and 2 match the order base, normal, packed in SetTextures and Render.
  gl.UseProgram(p);
  gl.Uniform1i(gl.GetUniformLocation(p, "uBaseMap"), 0);
  gl.Uniform1i(gl.GetUniformLocation(p, "uNormalMap"), 1);
  gl.Uniform1i(gl.GetUniformLocation(p, "uPackedMap"), 2);
  gl.UseProgram(0);
  d->Upload(d->Meshes[int(TPreviewShape::Plane)], PlaneMesh());
  d->Upload(d->Meshes[int(TPreviewShape::Sphere)], SphereMesh());
  d->Upload(d->Meshes[int(TPreviewShape::Cube)], CubeMesh());
  gl.GenTextures(3, d->Textures);
  d_ = std::move(d);
  return true;
}

void TMaterialRenderer::SetTextures(const TDIB& base, const TDIB& normal, const TDIB& packed) {
  if (!Ready()) return;
  TGl& gl = d_->Gl;
  const TDIB* pictures[3] = {&base, &normal, &packed};
  for (int i = 0; i < 3; ++i) {
    const TDIB& p = *pictures[i];
    // All three pictures are checked before the first upload, so one that is empty or not 24-bit
    // leaves the previous set in use instead of mixing old and new maps.
    if (p.Empty() || p.BitCount() != 24) return;
  }
  // Matches the padding of the picture's rows: a row 5 pixels wide has 15 bytes of colour and
  // takes 16.
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (int i = 0; i < 3; ++i) {
    const TDIB& p = *pictures[i];
    gl.ActiveTexture(GL_TEXTURE0 + GLenum(i));
    gl.BindTexture(GL_TEXTURE_2D, d_->Textures[i]);
    // The pixel block holds the bottom row first, blue before red, rows
    // padded to 4 bytes: texture row 0 is the picture's bottom, so t grows
    // toward its top.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, p.Width(), p.Height(), 0, GL_BGR, GL_UNSIGNED_BYTE, p.ConstBits());
    // The shader multiplies the coordinates by the repeat counts, so they run past 1, up to 8
    // around the sphere; without repeating, the edge pixels would be smeared over the rest.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (gl.GenerateMipmap) {
      gl.GenerateMipmap(GL_TEXTURE_2D);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, 8.0f);
      gl.GetError();  // anisotropy is an extension; without it nothing changes
    } else {
      // OpenGL's default minifying filter expects mipmaps, and a texture that lacks them counts as
      // incomplete and cannot be sampled. Plain linear filtering does without them.
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
  }
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl.ActiveTexture(GL_TEXTURE0);
  d_->HaveTextures = true;
}

// Draws into whichever frame buffer is bound, so it serves both the widget and RenderToPicture.
// Sizes are in device pixels. The context must be current.
void TMaterialRenderer::Render(int width, int height, const TPreviewView& view) {
  if (!Ready()) return;
  TGl& gl = d_->Gl;
  gl.Viewport(0, 0, width, height);
  gl.ClearColor(0.16f, 0.17f, 0.19f, 1);
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!d_->HaveTextures) return;
  gl.Enable(GL_DEPTH_TEST);
  gl.DepthFunc(GL_LESS);
  gl.DepthMask(GL_TRUE);
  gl.UseProgram(d_->Program);
  float eye[3], light[3];
  const TMatrix vp = ViewProjection(width, height, view, eye);
  Direction(view.LightYaw, view.LightPitch, light);
  const auto& mesh = d_->Meshes[std::clamp(int(view.Shape), 0, 2)];
  const float repeat = float(std::clamp(view.Repeat, 1, 4));
  gl.UniformMatrix4fv(d_->ViewProjection, 1, GL_FALSE, vp.M);
  // With a repeat of 3 the sphere gets 6 copies around and 3 from pole to pole, the plane and each
  // face of the cube 3 by 3.
  gl.Uniform2f(d_->Repeat, repeat * mesh.RepeatX, repeat * mesh.RepeatY);
  gl.Uniform3f(d_->Light, light[0], light[1], light[2]);
  gl.Uniform3f(d_->Eye, eye[0], eye[1], eye[2]);
  // The shader multiplies the normal map's y by this. A value of -1 reads the green channel as
  // growing downward, so the same map shows its relief turned over in that direction.
  gl.Uniform1f(d_->Green, view.DirectX ? -1.0f : 1.0f);
  for (int i = 0; i < 3; ++i) {
    gl.ActiveTexture(GL_TEXTURE0 + GLenum(i));
    gl.BindTexture(GL_TEXTURE_2D, d_->Textures[i]);
  }
  gl.BindBuffer(GL_ARRAY_BUFFER, mesh.Vertices);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.Indices);
  const GLsizei stride = sizeof(TVertex);
  // Each call records the buffer bound to GL_ARRAY_BUFFER at that moment, so the mesh must be
  // bound first. The last argument is a byte offset into that buffer, not an address.
  gl.VertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                         reinterpret_cast<const void*>(offsetof(TVertex, Position)));
  gl.VertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(TVertex, Normal)));
  gl.VertexAttribPointer(kTangent, 4, GL_FLOAT, GL_FALSE, stride,
                         reinterpret_cast<const void*>(offsetof(TVertex, Tangent)));
  gl.VertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                         reinterpret_cast<const void*>(offsetof(TVertex, TexCoord)));
  for (GLuint a : {kPosition, kNormal, kTangent, kTexCoord}) gl.EnableVertexAttribArray(a);
  // With an element buffer bound, the null pointer means offset 0 in it. Count is the number of
  // indices, not of triangles.
  gl.DrawElements(GL_TRIANGLES, mesh.Count, GL_UNSIGNED_INT, nullptr);
  // What a QPainter drawing over the picture expects to find.
  for (GLuint a : {kPosition, kNormal, kTangent, kTexCoord}) gl.DisableVertexAttribArray(a);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // Counting down leaves unit 0 as the active one, which code that binds a texture without
  // choosing a unit depends on.
  for (int i = 2; i >= 0; --i) {
    gl.ActiveTexture(GL_TEXTURE0 + GLenum(i));
    gl.BindTexture(GL_TEXTURE_2D, 0);
  }
  gl.UseProgram(0);
  gl.Disable(GL_DEPTH_TEST);
}

// Renders into a temporary frame buffer and reads it back as a 24-bit picture. The result is empty
// when the renderer is not ready, a size is below 1, a frame-buffer function is absent or the
// buffer is incomplete. Without textures it is a picture of the background colour.
TDIB TMaterialRenderer::RenderToPicture(int width, int height, const TPreviewView& view) {
  if (!Ready() || width < 1 || height < 1) return {};
  TGl& gl = d_->Gl;
  if (!gl.GenFramebuffers || !gl.BindFramebuffer || !gl.FramebufferRenderbuffer || !gl.CheckFramebufferStatus ||
      !gl.DeleteFramebuffers || !gl.GenRenderbuffers || !gl.BindRenderbuffer || !gl.RenderbufferStorage ||
      !gl.DeleteRenderbuffers)
    return {};
  // The binding is remembered because a QOpenGLWidget draws into a frame buffer of its own, so
  // going back to 0 would send later drawing to the wrong place.
  GLint before = 0;
  gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
  GLuint fbo = 0, buffers[2] = {};
  gl.GenFramebuffers(1, &fbo);
  gl.GenRenderbuffers(2, buffers);
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
  gl.BindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
  gl.BindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
  gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  TDIB picture;
  if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    Render(width, height, view);
    picture.SetSize(width, height, 24);
    // Rows are written padded to 4 bytes, the layout that SetTextures also reads; tighter packing
    // would shear pictures whose width is not a multiple of 4.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    // Rows come bottom first, as the picture's pixel block holds them.
    gl.ReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, picture.PBits());
  }
  gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(before));
  gl.DeleteRenderbuffers(2, buffers);
  gl.DeleteFramebuffers(1, &fbo);
  return picture;
}

// Frees the OpenGL objects, so their context must be current. Resetting d_ makes Ready false and a
// second call harmless, which matters because the view calls this both when its context goes away
// and from its destructor.
void TMaterialRenderer::Release() {
  if (!d_) return;
  TGl& gl = d_->Gl;
  for (auto& m : d_->Meshes) {
    gl.DeleteBuffers(1, &m.Vertices);
    gl.DeleteBuffers(1, &m.Indices);
  }
  gl.DeleteTextures(3, d_->Textures);
  gl.DeleteProgram(d_->Program);
  d_.reset();
}

namespace {

// The camera's right, up and backward axes (toward the viewer).
void CameraAxes(const TPreviewView& view, float right[3], float up[3], float back[3]) {
  // The pitch has the same limits as in ViewProjection, so the light's marker agrees with the
  // picture. They also keep back away from the vertical, where right would have no length.
  Direction(view.Yaw, std::clamp(view.Pitch, -85.0f, 85.0f), back);
  // This is (0, 1, 0) x back written out; it is horizontal, and the next product gives an up that
  // is perpendicular to both.
  right[0] = back[2], right[1] = 0, right[2] = -back[0];
  Normalize(right);
  up[0] = back[1] * right[2] - back[2] * right[1];
  up[1] = back[2] * right[0] - back[0] * right[2];
  up[2] = back[0] * right[1] - back[1] * right[0];
}

// In a 320 x 320 view the radius is 140.8, which leaves 19.2 to the edge, enough for the marker's
// circle of radius 6.
float RingRadius(int width, int height) { return 0.44f * float(std::min(width, height)); }

}  // namespace

// Projects the light's direction flat onto the screen, without perspective. In a 320 x 320 view
// seen from the front, a light at yaw 30, pitch 0 has a sideways part of 0.5 and lands at x = 160
// + 140.8 * 0.5 = 230.4, y = 160. The result is true when the light is on the viewer's side.
bool TMaterialRenderer::LightMarker(int width, int height, const TPreviewView& view, float& x, float& y) {
  float right[3], up[3], back[3], light[3];
  CameraAxes(view, right, up, back);
  Direction(view.LightYaw, view.LightPitch, light);
  auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const float r = RingRadius(width, height);
  x = 0.5f * float(width) + r * dot(right, light);
  // Subtracted because widget coordinates grow downward while up points to the top.
  y = 0.5f * float(height) - r * dot(up, light);
  return dot(back, light) >= 0;
}

// The inverse of LightMarker for the half facing the viewer. The point (230.4, 160) from the
// example there gives vx = 0.5, vz = 0.866 and again yaw 30. Width and height must be above 0,
// since the ring's radius divides.
void TMaterialRenderer::PlaceLight(int width, int height, TPreviewView& view, float x, float y) {
  float right[3], up[3], back[3];
  CameraAxes(view, right, up, back);
  const float r = RingRadius(width, height);
  float vx = (x - 0.5f * float(width)) / r, vy = (0.5f * float(height) - y) / r;
  const float l = std::sqrt(vx * vx + vy * vy);
  // A point outside the ring is pulled back to its rim along the same direction, so dragging past
  // the edge still steers the light.
  if (l > 1) vx /= l, vy /= l;
  // The third component follows from the unit length. After the pull to the rim, rounding can make
  // the difference slightly negative, and the root would then be NaN; the clamp before asin guards
  // against the same thing.
  const float vz = std::sqrt(std::max(0.0f, 1 - vx * vx - vy * vy));
  float light[3];
  for (int k = 0; k < 3; ++k) light[k] = vx * right[k] + vy * up[k] + vz * back[k];
  view.LightYaw = std::atan2(light[0], light[2]) * 180 / float(M_PI);
  view.LightPitch = std::asin(std::clamp(light[1], -1.0f, 1.0f)) * 180 / float(M_PI);
}

// ---- The view -------------------------------------------------------------------

TMaterialGlView::TMaterialGlView(TPreviewView& view, QWidget* parent) : QOpenGLWidget(parent), View(view) {
  setMinimumSize(320, 320);
  setCursor(Qt::OpenHandCursor);
  setToolTip(QStringLiteral("Drag to turn the view; press the right button (or Shift and the left one) where "
                            "the light should come from; turn the wheel to come closer"));
}

TMaterialGlView::~TMaterialGlView() {
  // There is no context if the widget was never shown, and then nothing to free. Otherwise it must
  // be made current, because the deletions act on the current context.
  if (context()) {
    makeCurrent();
    ReleaseGl();
    doneCurrent();
  }
}

void TMaterialGlView::ReleaseGl() { renderer_.Release(); }

// May be called without a current context: it stores the maps and marks them, and the next paintGL
// uploads them.
void TMaterialGlView::SetMaps(const TDIB& base, const TDIB& normal, const TDIB& packed) {
  base_ = base, normal_ = normal, packed_ = packed;
  texturesPending_ = true;
  update();
}

void TMaterialGlView::initializeGL() {
  QOpenGLContext* c = context();
  if (!c) {
    problem_ = QStringLiteral("OpenGL is not available");
    return;
  }
  // Qt can replace the widget's context, for instance when it moves to another top-level window.
  // The objects are freed while the old context still exists, and initializeGL then runs again for
  // the new one.
  connect(c, &QOpenGLContext::aboutToBeDestroyed, this, [this] {
    makeCurrent();
    ReleaseGl();
    doneCurrent();
  });
  std::string error;
  if (!renderer_.Initialize([c](const char* name) { return reinterpret_cast<void*>(c->getProcAddress(name)); },
                            error))
    problem_ = QString::fromStdString(error);
  // A new context holds none of the textures, so the stored maps must be uploaded again even if
  // they did not change.
  texturesPending_ = true;
}

void TMaterialGlView::paintGL() {
  if (renderer_.Ready() && texturesPending_ && !base_.Empty()) {
    renderer_.SetTextures(base_, normal_, packed_);
    texturesPending_ = false;
  }
  // OpenGL counts device pixels, while the painter and the mouse use logical ones: at a ratio of
  // 1.5 a view 300 wide is rendered 450 wide. The marker below therefore uses width() and height()
  // unscaled.
  const qreal ratio = devicePixelRatioF();
  const int w = int(width() * ratio), h = int(height() * ratio);
  renderer_.Render(w, h, View);
  // The painter draws over the finished picture and shares its context, so it has to come after
  // Render, which puts back the state it changed.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!problem_.isEmpty()) {
    p.fillRect(rect(), QColor(40, 42, 46));
    p.setPen(Qt::white);
    p.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, problem_);
    return;
  }
  // The light's marker: where it shines from, seen on a ring around the
  // body; hollow when the light is behind it.
  float x, y;
  const bool front = TMaterialRenderer::LightMarker(width(), height(), View, x, y);
  p.setPen(QPen(QColor(255, 225, 90), 2));
  p.setBrush(front ? QBrush(QColor(255, 225, 90)) : QBrush());
  p.drawEllipse(QPointF(x, y), 6, 6);
}

void TMaterialGlView::mousePressEvent(QMouseEvent* e) {
  last_ = e->position().toPoint();
  if (LightButtons(e)) PlaceLightAt(e->position());
}

// Looks at the buttons being held rather than the one that caused the event, so it works for moves
// too, where no single button is the cause.
bool TMaterialGlView::LightButtons(const QMouseEvent* e) const {
  return (e->buttons() & Qt::RightButton) ||
         ((e->buttons() & Qt::LeftButton) && (e->modifiers() & Qt::ShiftModifier));
}

void TMaterialGlView::PlaceLightAt(QPointF p) {
  TMaterialRenderer::PlaceLight(width(), height(), View, float(p.x()), float(p.y()));
  update();
  emit ViewChanged();
}

void TMaterialGlView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint(), d = p - last_;
  // Updated before the light is handled, so that changing from placing the light to turning the
  // view in mid-drag does not make the view jump.
  last_ = p;
  if (LightButtons(e)) {
    PlaceLightAt(e->position());
    return;
  }
  if (e->buttons() & Qt::LeftButton) {
    // Half a degree per pixel. The camera moves against the pointer, so the body seems to follow
    // it: dragging 100 pixels to the right lowers the yaw by 50 degrees. The yaw needs no limit,
    // since it is used through sine and cosine.
    View.Yaw -= d.x() * 0.5f;
    View.Pitch = std::clamp(View.Pitch + d.y() * 0.5f, -85.0f, 85.0f);
  } else {
    return;
  }
  update();
  emit ViewChanged();
}

void TMaterialGlView::wheelEvent(QWheelEvent* e) {
  // One notch of a usual wheel is 120 units and scales the distance by 0.9, so 4 becomes 3.6;
  // turning back divides by it again. Finer devices give fractions of that step. The lower limit
  // of 1.8 keeps the camera outside the cube, whose corners lie 1.47 from the centre.
  View.Distance = std::clamp(View.Distance * std::pow(0.9f, e->angleDelta().y() / 120.0f), 1.8f, 9.0f);
  update();
  emit ViewChanged();
}

// ---- The window -------------------------------------------------------------------

TMaterial3DForm::TMaterial3DForm(QWidget* parent) : QWidget(parent, kToolWindowFlags) {
  setWindowTitle(QStringLiteral("3D preview"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(6, 6, 6, 6);
  layout_->setSpacing(4);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  ShapeComboBox = new QComboBox(this);
  // The index of an entry is cast to TPreviewShape below, so the entries must keep the order of
  // its values.
  ShapeComboBox->addItems({QStringLiteral("Plane"), QStringLiteral("Sphere"), QStringLiteral("Cube")});
  ShapeComboBox->setCurrentIndex(int(Settings.Shape));
  ShapeComboBox->setToolTip(QStringLiteral("the body that carries the material"));
  EngineComboBox = new QComboBox(this);
  EngineComboBox->addItems({QStringLiteral("OpenGL (Y up)"), QStringLiteral("DirectX (Y down)")});
  EngineComboBox->setToolTip(
      QStringLiteral("how the engine reads the normal map's green: when it differs from the map's convention, "
                     "the relief looks lit from the wrong side"));
  auto* shapeLabel = new QLabel(QStringLiteral("&Shape:"), this);
  auto* engineLabel = new QLabel(QStringLiteral("&Engine:"), this);
  shapeLabel->setBuddy(ShapeComboBox);
  engineLabel->setBuddy(EngineComboBox);
  grid->addWidget(shapeLabel, 0, 0);
  grid->addWidget(ShapeComboBox, 0, 1);
  grid->addWidget(engineLabel, 1, 0);
  grid->addWidget(EngineComboBox, 1, 1);
  RepeatNiceScrollBar = new TNiceScrollBar(this);
  RepeatNiceScrollBar->Setup(QStringLiteral("Repeat: <pos> x <pos>"), 1, 4, 1, Settings.Repeat,
                             QStringLiteral("copies of the tile across and down"));
  grid->addWidget(RepeatNiceScrollBar, 0, 2, 2, 1);
  grid->setColumnStretch(2, 1);
  layout_->addLayout(grid);
  auto* hint = new QLabel(QStringLiteral("Drag: turn · right button: place the light · wheel: zoom"), this);
  hint->setEnabled(false);
  hint->setWordWrap(true);
  layout_->addWidget(hint);

  // The signals are connected after the controls got their starting values, so setting those up
  // does not call Changed.
  connect(ShapeComboBox, &QComboBox::currentIndexChanged, this, [this](int i) {
    Settings.Shape = TPreviewShape(std::clamp(i, 0, 2));
    Changed();
  });
  connect(EngineComboBox, &QComboBox::currentIndexChanged, this, [this](int i) {
    Settings.DirectX = i == 1;
    Changed();
  });
  connect(RepeatNiceScrollBar, &TNiceScrollBar::Change, this, [this] {
    Settings.Repeat = RepeatNiceScrollBar->Position();
    Changed();
  });
}

// Does nothing while there is no view yet. The new value is already in Settings, which Prepare
// gives to the view it creates.
void TMaterial3DForm::Changed() {
  if (view_) view_->update();
}

void TMaterial3DForm::SetMaps(const TDIB& base, const TDIB& normal, const TDIB& packed) {
  // The maps are kept here as well because the view is created when the window is first shown;
  // Prepare passes them on then.
  base_ = base, normal_ = normal, packed_ = packed;
  if (view_) view_->SetMaps(base, normal, packed);
}

// Goes through the selector, whose signal updates Settings.DirectX and repaints, so control and
// picture stay in step. Choosing the entry that is already selected sends no signal.
void TMaterial3DForm::SetConvention(bool directX) { EngineComboBox->setCurrentIndex(directX ? 1 : 0); }

void TMaterial3DForm::showEvent(QShowEvent* e) {
  // The content is put in place before the window's own show handling, so it opens at the size
  // that Prepare gives it.
  Prepare();
  QWidget::showEvent(e);
}

// Works once: afterwards either the view or the message exists, and further calls return without
// trying OpenGL again.
void TMaterial3DForm::Prepare() {
  if (!view_ && !unavailable_) {
    // A platform without OpenGL (a display without GLX, the offscreen one)
    // gets a sentence instead of an empty view.
    QOpenGLContext probe;
    if (probe.create()) {
      // The view gets Settings itself, not a separate set, because its mouse handlers write the
      // camera and the light there and Changed merely asks for a repaint.
      view_ = new TMaterialGlView(Settings, this);
      // Placed above the controls with the layout's stretch, so the picture takes the extra height
      // when the window grows.
      layout_->insertWidget(0, view_, 1);
      if (!base_.Empty()) view_->SetMaps(base_, normal_, packed_);
    } else {
      unavailable_ = new QLabel(QStringLiteral("The 3D preview needs OpenGL, which this display does not offer."),
                                this);
      unavailable_->setAlignment(Qt::AlignCenter);
      unavailable_->setWordWrap(true);
      unavailable_->setMinimumSize(320, 320);
      layout_->insertWidget(0, unavailable_, 1);
    }
    adjustSize();
  }
}

void TMaterial3DForm::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // Sent from the event rather than from a close button, so the owner hears of it however the
  // window was hidden.
  emit Hidden();
}
