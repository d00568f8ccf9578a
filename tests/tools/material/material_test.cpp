// The material maps: hand-checked normals, accuracy on an analytic height
// field, wrap-around invariance, the fast paths against pixel-by-pixel
// versions, the builder's reuse of stages, and the files of a set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "../test_pictures.h"
#include "common/fixed.h"
#include "common/parallel.h"
#include "image/files.h"
#include "tools/material/material.h"
#include "tools/material/materialfiles.h"

namespace {

// Samples f at each pixel, rounds to the nearest integer and clamps to 0..65535. A function that
// leaves this range gives a flat plateau there instead of wrapping, so a test that needs an exact
// slope must keep f inside it.
TPlane16 Field(int w, int h, const std::function<double(int x, int y)>& f) {
  TPlane16 p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.Row(y)[x] = uint16_t(std::clamp(std::lround(f(x, y)), 0L, 65535L));
  return p;
}

// With the medium and coarse weights at zero, a normal depends only on the closest heights. The
// hand-checked ramps need that: they skip a border of one pixel, and a wider reach would bring the
// jump at the edge into the pixels that count.
TNormalParams FineOnly(TNormalKernel kernel, TNormalConvention convention) {
  TNormalParams p;
  p.Kernel = kernel, p.Convention = convention;
  p.Fine = 100, p.Medium = 0, p.Coarse = 0;
  return p;
}

// A ramp of 1000 per pixel has the slope 1000 * 8 / 65535 at strength 100
// with either kernel; its unit normal is (-0.121172, 0, 0.992631), stored as
// floor(n * 32767.5 + 32768): 28797, 32768, 65294 (8 bits: 112, 128, 254).
// Flat heights give (32768, 32768, 65535), 8 bits (128, 128, 255).
struct NormalCase {
  const char* Name;
  double Dx, Dy;  // height per pixel along x and down the rows
  TNormalKernel Kernel;
  TNormalConvention Convention;
  // Expected 16-bit samples of the stored normal, the same for each pixel inside the border.
  uint16_t X, Y, Z;
};

// A falling ramp mirrors the rising one about the middle: 0.121172 * 32767.5 = 3970.5, so 32768 +
// 3970.5 is cut to 36738 where the rising ramp gives 28797. The y ramps reach the same two numbers
// in green, and the convention decides which.
const NormalCase kNormalCases[] = {
    {"flat", 0, 0, TNormalKernel::Sobel, TNormalConvention::OpenGL, 32768, 32768, 65535},
    {"flat scharr", 0, 0, TNormalKernel::Scharr, TNormalConvention::DirectX, 32768, 32768, 65535},
    {"ramp x sobel", 1000, 0, TNormalKernel::Sobel, TNormalConvention::OpenGL, 28797, 32768, 65294},
    {"ramp x scharr", 1000, 0, TNormalKernel::Scharr, TNormalConvention::OpenGL, 28797, 32768, 65294},
    {"falling x", -1000, 0, TNormalKernel::Sobel, TNormalConvention::OpenGL, 36738, 32768, 65294},
    // Heights growing down the picture face up the picture: green up in
    // OpenGL's convention, down in DirectX's.
    {"ramp y opengl", 0, 1000, TNormalKernel::Scharr, TNormalConvention::OpenGL, 32768, 36738, 65294},
    {"ramp y directx", 0, 1000, TNormalKernel::Scharr, TNormalConvention::DirectX, 32768, 28797, 65294},
};

TEST(MaterialNormal, HandCheckedFields) {
  for (const NormalCase& c : kNormalCases) {
    SCOPED_TRACE(c.Name);
    // A ramp does not wrap: only pixels whose neighbours lie on it count.
    const TPlane16 height = Field(16, 12, [&](int x, int y) { return 32768 + c.Dx * (x - 8) + c.Dy * (y - 6); });
    TNormalMap n;
    NormalFromHeight(height, FineOnly(c.Kernel, c.Convention), n);
    for (int y = 1; y < 11; ++y)
      for (int x = 1; x < 15; ++x) {
        ASSERT_EQ(n.X.At(x, y), c.X) << x << "," << y;
        ASSERT_EQ(n.Y.At(x, y), c.Y) << x << "," << y;
        ASSERT_EQ(n.Z.At(x, y), c.Z) << x << "," << y;
      }
  }
  // The picture of the normal map needs only the planes filled here; the other maps stay empty.
  TMaterialMaps maps;
  maps.Height = Field(4, 4, [](int, int) { return 32768; });
  NormalFromHeight(maps.Height, TNormalParams(), maps.Normal);
  EXPECT_EQ(MaterialMapPicture(maps, TMaterialMap::Normal).GetPixel(2, 3), RGB(128, 128, 255));
  // Full scale is 65535 = 255 * 257, so 28797 / 257 = 112.05 and 65294 / 257 = 254.06. The second
  // value tells this scaling from merely dropping the low byte, which would give 255.
  EXPECT_EQ(To8Bit(28797), 112);
  EXPECT_EQ(To8Bit(65294), 254);
}

// On every pixel of any height field the two conventions differ in green
// alone, mirrored about the middle.
TEST(MaterialNormal, ConventionsFlipGreenOnly) {
  const TPlane16 height = Field(40, 30, [](int x, int y) { return 30000 + 7000 * std::sin(x * 0.7) * std::cos(y * 0.4); });
  TNormalParams p;
  TNormalMap gl, dx;
  NormalFromHeight(height, p, gl);
  p.Convention = TNormalConvention::DirectX;
  NormalFromHeight(height, p, dx);
  EXPECT_EQ(gl.X, dx.X);
  EXPECT_EQ(gl.Z, dx.Z);
  // Counts the pixels where green really differs. Without it a field with no slope down the rows
  // would pass, since both conventions then store 32768 everywhere.
  int flipped = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const int sum = gl.Y.At(x, y) + dx.Y.At(x, y);
      // Both values are rounded down, so a mirrored pair usually loses one together: 28797 + 36738
      // = 65535. Where there is no slope down the rows nothing is cut off, and 32768 + 32768 =
      // 65536.
      ASSERT_TRUE(sum == 65535 || sum == 65536) << x << "," << y << ": " << sum;
      flipped += gl.Y.At(x, y) != dx.Y.At(x, y);
    }
  EXPECT_GT(flipped, 600);
}

// Sums of sines that tile: the exact normal of h (in 1/65535 of the relief
// depth) is (-s dh/dx, s dh/dy, 1) normalised, s = Strength / 100 * 8 /
// 65535 pixels per unit. Mean angular error under 2 degrees, maximum under 5.
TEST(MaterialNormal, AnalyticFieldIsAccurate) {
  const int n = 256;
  // Each wave below runs a whole number of cycles over n pixels, so the field meets itself at the
  // edges and border pixels can be judged like the rest.
  const double k = 2 * M_PI / n;
  // The amplitudes add up to 22000, which keeps the heights within 10768..54768. Field therefore
  // never clamps, and the derivatives below hold at each pixel. They are worked out by hand from
  // this formula, so the three must change together.
  auto h = [&](double x, double y) {
    return 32768 + 9000 * std::sin(2 * k * x) + 7000 * std::sin(k * (3 * x + 2 * y)) + 6000 * std::cos(5 * k * y);
  };
  auto dhdx = [&](double x, double y) { return 9000 * 2 * k * std::cos(2 * k * x) + 7000 * 3 * k * std::cos(k * (3 * x + 2 * y)); };
  auto dhdy = [&](double x, double y) { return 7000 * 2 * k * std::cos(k * (3 * x + 2 * y)) - 6000 * 5 * k * std::sin(5 * k * y); };
  const TPlane16 height = Field(n, n, [&](int x, int y) { return h(x, y); });
  struct Setting {
    const char* Name;
    TNormalParams Params;
  };
  TNormalParams fine = FineOnly(TNormalKernel::Scharr, TNormalConvention::OpenGL), sobel = fine, defaults;
  sobel.Kernel = TNormalKernel::Sobel;
  for (Setting setting : {Setting{"scharr, fine", fine}, Setting{"sobel, fine", sobel}, Setting{"defaults", defaults}}) {
    for (int strength : {100, 1000}) {
      TNormalParams p = setting.Params;
      p.Strength = strength;
      TNormalMap map;
      NormalFromHeight(height, p, map);
      const double s = strength / 100.0 * kNormalDepth / 65535.0;
      // The stored 16 bits, and the 8 bits a map is usually saved with.
      for (int bits : {16, 8}) {
        // Undoes the storage for each depth. At 16 bits 32768 decodes to exactly 0, but at 8 bits
        // the middle, 127.5, lies between two codes: a flat 128 decodes to 0.0039 in x and y,
        // about 0.3 degrees of tilt. The limits below have to leave room for that.
        auto decode = [bits](uint16_t v) {
          return bits == 16 ? (v - 32768.0) / 32767.5 : (To8Bit(v) - 127.5) / 127.5;
        };
        double sum = 0, worst = 0, steepest = 0;
        for (int y = 0; y < n; ++y)
          for (int x = 0; x < n; ++x) {
            // The exact normal before scaling, with el as its length. The sign of ey belongs to
            // OpenGL's convention: y grows down the picture while green points up.
            const double ex = -s * dhdx(x, y), ey = s * dhdy(x, y), el = std::sqrt(ex * ex + ey * ey + 1);
            const double nx = decode(map.X.At(x, y)), ny = decode(map.Y.At(x, y)), nz = decode(map.Z.At(x, y));
            // Divides by both lengths, because a decoded normal is no longer exactly of unit
            // length after rounding.
            const double dot = (nx * ex + ny * ey + nz) / el / std::sqrt(nx * nx + ny * ny + nz * nz);
            // Rounding can push the cosine of two equal directions just above 1, where acos
            // returns NaN and would spoil the sum.
            const double angle = std::acos(std::min(1.0, dot)) * 180 / M_PI;
            sum += angle, worst = std::max(worst, angle);
            // The tilt of the exact normal from straight up, whose z is 1 / el. It is only
            // printed, to show how steep the field was for the measured error.
            steepest = std::max(steepest, std::acos(1 / el) * 180 / M_PI);
          }
        const double mean = sum / (n * n);
        std::printf("normal accuracy, %s, strength %d (steepest %.1f deg), %d bits: mean %.3f deg, max %.3f deg\n",
                    setting.Name, strength, steepest, bits, mean, worst);
        EXPECT_LT(mean, 2.0) << setting.Name << " " << strength << " " << bits;
        EXPECT_LT(worst, 5.0) << setting.Name << " " << strength << " " << bits;
      }
    }
  }
}

TEST(MaterialNormal, FastPathMatchesPixelByPixel) {
  // The products wrap at 65536, so neighbouring heights jump by large amounts, and the odd sizes
  // leave a remainder for code that works in blocks.
  const TPlane16 height = Field(37, 23, [](int x, int y) { return (x * 7919 + y * 104729 + x * y * 31) % 65536; });
  for (TNormalKernel kernel : {TNormalKernel::Sobel, TNormalKernel::Scharr})
    for (int medium : {0, 40})
      for (int strength : {1, 100, 1000}) {
        TNormalParams p;
        p.Kernel = kernel, p.Medium = medium, p.Coarse = 100 - medium, p.Strength = strength;
        // The convention is tied to the medium weight, so both are covered without another loop: 0
        // goes with OpenGL, 40 with DirectX.
        p.Convention = medium ? TNormalConvention::DirectX : TNormalConvention::OpenGL;
        // Both versions read the same blurs, so a mismatch points to the normal computation and
        // not to the blurring.
        THeightBlurs blurs(height);
        TNormalMap fast, slow;
        NormalFromHeight(blurs, p, fast);
        NormalFromHeightReference(blurs, p, slow);
        EXPECT_EQ(fast, slow) << int(kernel) << " " << medium << " " << strength;
      }
}

TEST(MaterialPlane, TentBlurMatchesPixelByPixel) {
  struct Case {
    int W, H, R;
  };
  // Some radii exceed the picture, such as 20 on a width of 6, where the window wraps round more
  // than once. Radius 0 and sides of a single pixel are the other extremes.
  for (Case c : {Case{1, 1, 3}, Case{5, 1, 1}, Case{1, 7, 2}, Case{13, 9, 1}, Case{13, 9, 4}, Case{40, 33, 8},
                 Case{6, 50, 20}, Case{64, 64, 0}}) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " r " << c.R);
    const TPlane16 in = Field(c.W, c.H, [](int x, int y) { return (x * 40503 + y * 9973 + x * y * 7) % 65536; });
    TPlane16 fast, slow;
    TentBlur(in, c.R, fast);
    TentBlurReference(in, c.R, slow);
    EXPECT_EQ(fast, slow);
  }
  // A constant stays exactly that constant, whatever the radius.
  const TPlane16 flat = Field(31, 17, [](int, int) { return 65535; });
  TPlane16 out;
  // The largest sample with a radius well beyond both sides makes the sums large: an overflow, or
  // weights that do not add up exactly, would show here.
  TentBlur(flat, 100, out);
  EXPECT_EQ(out, flat);
}

// Maps of every kind for one picture, as planes and pictures.
struct AllMaps {
  TMaterialMaps Maps;
  // Uses EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
  // constructor. After a failure the test goes on with whatever Maps holds.
  explicit AllMaps(const TDIB& picture, const TMaterialParams& p = {}) { EXPECT_TRUE(ComputeMaterial(picture, p, Maps)); }
};

// Pixel (x, y) of the result comes from (x + dx, y + dy), so the content moves left and up for
// positive shifts. With dx = 7 on a width of 53, x = 50 reads column 4. The direction must match
// ShiftPlane's, since ExpectShifted uses both.
TDIB ShiftPicture(const TDIB& p, int dx, int dy) {
  return test_pictures::Filled(p.Width(), p.Height(), [&](int x, int y) {
    return p.GetPixel(WrapIndex(x + dx, p.Width()), WrapIndex(y + dy, p.Height()));
  });
}

// A shift of 0, 0 makes this a plain comparison of two sets. Metallic is not compared here, so a
// test that changes it has to check it separately.
void ExpectShifted(const TMaterialMaps& shifted, const TMaterialMaps& maps, int dx, int dy) {
  EXPECT_EQ(shifted.Height, ShiftPlane(maps.Height, dx, dy));
  EXPECT_EQ(shifted.Normal.X, ShiftPlane(maps.Normal.X, dx, dy));
  EXPECT_EQ(shifted.Normal.Y, ShiftPlane(maps.Normal.Y, dx, dy));
  EXPECT_EQ(shifted.Normal.Z, ShiftPlane(maps.Normal.Z, dx, dy));
  EXPECT_EQ(shifted.Roughness, ShiftPlane(maps.Roughness, dx, dy));
  EXPECT_EQ(shifted.Occlusion, ShiftPlane(maps.Occlusion, dx, dy));
  EXPECT_TRUE(test_pictures::Same(shifted.BaseColor, ShiftPicture(maps.BaseColor, dx, dy)));
}

TEST(MaterialMaps, ShiftedPictureGivesShiftedMaps) {
  const TDIB picture = test_pictures::Noise(53, 41, 7);
  TMaterialParams other;
  other.ShadingSize = 50, other.Height.Invert = true, other.Height.Medium = 0;
  other.Normal.Kernel = TNormalKernel::Sobel, other.Normal.Convention = TNormalConvention::DirectX;
  other.Occlusion.Spread = 100, other.Roughness.Invert = true, other.Delight.Amount = 40;
  for (const TMaterialParams& p : {TMaterialParams(), other}) {
    const AllMaps maps(picture, p);
    // The shifts cover a small step, about half the picture, and a step across the edge: 40 on a
    // height of 41 lands on the same rows as -1.
    for (auto [dx, dy] : {std::pair{7, -5}, std::pair{26, 20}, std::pair{-1, 40}}) {
      SCOPED_TRACE(testing::Message() << "shift " << dx << "," << dy);
      // Shifting first and computing afterwards must equal computing first and shifting the maps.
      // That holds only if each stage wraps at the edges and none depends on a pixel's absolute
      // position.
      const AllMaps shifted(ShiftPicture(picture, dx, dy), p);
      ExpectShifted(shifted.Maps, maps.Maps, dx, dy);
    }
  }
}

TEST(MaterialMaps, SameOnOneAndTwoThreads) {
  const TDIB picture = test_pictures::Noise(300, 97, 3);
  SetWorkerThreads(1);
  const AllMaps one(picture);
  SetWorkerThreads(2);
  const AllMaps two(picture);
  // The thread count stays in force after the test, so it is reset here to keep later tests from
  // running with the 2 set above.
  SetWorkerThreads(0);
  ExpectShifted(two.Maps, one.Maps, 0, 0);
}

TEST(MaterialMaps, UniformPicture) {
  const TDIB grey = test_pictures::Filled(20, 10, [](int, int) { return RGB(90, 120, 200); });
  TMaterialParams p;
  p.Roughness.Level = 30;
  const AllMaps m(grey, p);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      // A picture without contrast gives the middle height whatever its brightness, hence flat
      // normals and full openness.
      ASSERT_EQ(m.Maps.Height.At(x, y), 32768);
      ASSERT_EQ(m.Maps.Normal.X.At(x, y), 32768);
      ASSERT_EQ(m.Maps.Normal.Y.At(x, y), 32768);
      ASSERT_EQ(m.Maps.Normal.Z.At(x, y), 65535);
      ASSERT_EQ(m.Maps.Occlusion.At(x, y), 65535);
      ASSERT_EQ(m.Maps.Roughness.At(x, y), 19661);  // (30 * 65535 + 50) / 100
    }
  EXPECT_TRUE(test_pictures::Same(m.Maps.BaseColor, grey));
  // Red holds the occlusion, green the roughness and blue the metallic value: 65535 gives 255,
  // 19661 / 257 = 76.5 gives 77, and Metallic was left at its default.
  EXPECT_EQ(MaterialMapPicture(m.Maps, TMaterialMap::Packed).GetPixel(0, 0), RGB(255, 77, 0));
}

// Delighting takes a light fall-off out: a picture lit from one side comes
// out far more even, and without it (Amount 0) exactly as it was.
TEST(MaterialMaps, DelightEvensOutShading) {
  const int n = 128;
  const TDIB lit = test_pictures::Filled(n, n, [&](int x, int y) {
    // One full sine across the width, from 10 to 110, so the shading tiles. The grain adds at most
    // 16 and stands for detail that is not lighting.
    const int shade = int(60 + 50 * std::sin(2 * M_PI * x / n));
    const int grain = ((x * 7 + y * 13) % 5) * 4;
    return RGB(shade + grain, shade + grain, shade + grain);
  });
  // Takes the mean red of every eighth column and returns the brightest minus the darkest.
  // Averaging down a column levels the grain, and the step still hits the sine's peaks at x = 32
  // and x = 96, so the lit picture measures about 100.
  auto spread = [&](const TDIB& d) {
    int lo = 255, hi = 0;
    for (int x = 0; x < n; x += 8) {
      int sum = 0;
      for (int y = 0; y < n; ++y) sum += GetRValue(d.GetPixel(x, y));
      lo = std::min(lo, sum / n), hi = std::max(hi, sum / n);
    }
    return hi - lo;
  };
  TDIB even, kept;
  ASSERT_TRUE(DelightColor(lit, kDefaultShadingSize, TDelightParams{100}, even));
  ASSERT_TRUE(DelightColor(lit, kDefaultShadingSize, TDelightParams{0}, kept));
  EXPECT_TRUE(test_pictures::Same(kept, lit));
  EXPECT_GT(spread(lit), 90);
  EXPECT_LT(spread(even), spread(lit) / 4);
}

// The builder recomputes only what changed and gives what a fresh
// computation gives after every change.
TEST(MaterialMaps, BuilderMatchesFreshComputation) {
  const TDIB picture = test_pictures::Noise(64, 48, 11);
  TMaterialBuilder builder;
  TMaterialParams p;
  // The changes pile up in p, so each step differs from the one before in one setting only. The
  // first changes nothing and covers the builder's initial computation.
  std::vector<std::function<void(TMaterialParams&)>> changes = {
      [](TMaterialParams&) {},
      [](TMaterialParams& q) { q.Normal.Strength = 300; },
      [](TMaterialParams& q) { q.Occlusion.Spread = 5; },
      [](TMaterialParams& q) { q.Occlusion.Spread = 64; },
      [](TMaterialParams& q) { q.Height.Coarse = 0; },
      [](TMaterialParams& q) { q.Roughness.Detail = 90; },
      [](TMaterialParams& q) { q.Delight.Amount = 10; },
      [](TMaterialParams& q) { q.ShadingSize = 5; },
      [](TMaterialParams& q) { q.Metallic = 100; },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    changes[i](p);
    ASSERT_TRUE(builder.Update(picture, p));
    const AllMaps fresh(picture, p);
    // The index in the trace tells which change left an outdated stage behind.
    SCOPED_TRACE(i);
    ExpectShifted(builder.Maps(), fresh.Maps, 0, 0);
    EXPECT_EQ(builder.Maps().Metallic, p.Metallic);
  }
  // Another picture of the same size is noticed.
  const TDIB other = test_pictures::Noise(64, 48, 12);
  // The parameters are unchanged too, so a builder that compared only size and settings would hand
  // back the first picture's maps.
  ASSERT_TRUE(builder.Update(other, p));
  ExpectShifted(builder.Maps(), AllMaps(other, p).Maps, 0, 0);
  // An empty picture is refused and also clears the maps, so results of the previous picture
  // cannot be taken for current ones.
  EXPECT_FALSE(builder.Update(TDIB(), p));
  EXPECT_TRUE(builder.Maps().Empty());
}

class MaterialFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name of the running test is part of the path, which keeps the tests of this fixture out
    // of each other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("material_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  // gtest calls this after a failed ASSERT as well, so the files go away either way.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(MaterialFiles, NamesOfThePresets) {
  TMaterialExport e;
  auto names = MaterialFileNames("out/brick", e, TNormalConvention::OpenGL);
  EXPECT_EQ(names[size_t(TMaterialMap::BaseColor)], "out/brick_BaseColor.png");
  EXPECT_EQ(names[size_t(TMaterialMap::Height)], "out/brick_Height.png");
  EXPECT_EQ(names[size_t(TMaterialMap::Normal)], "out/brick_Normal.png");
  EXPECT_EQ(names[size_t(TMaterialMap::Roughness)], "out/brick_Roughness.png");
  EXPECT_EQ(names[size_t(TMaterialMap::Occlusion)], "out/brick_AO.png");
  // The array has an entry for each map; an empty name marks one that is not exported, here
  // because Packed is off by default.
  EXPECT_EQ(names[size_t(TMaterialMap::Packed)], "");
  e.Packed = true, e.Names = TMaterialNames::Unreal;
  names = MaterialFileNames("b", e, TNormalConvention::DirectX);
  EXPECT_EQ(names[size_t(TMaterialMap::Normal)], "b_N.png");
  EXPECT_EQ(names[size_t(TMaterialMap::Packed)], "b_ORM.png");
  e.Names = TMaterialNames::PolyHaven;
  // This preset's name for the normal map carries the convention, unlike the Unreal name checked
  // above.
  EXPECT_EQ(MaterialFileNames("b", e, TNormalConvention::DirectX)[size_t(TMaterialMap::Normal)], "b_nor_dx.png");
  EXPECT_EQ(MaterialFileNames("b", e, TNormalConvention::OpenGL)[size_t(TMaterialMap::Packed)], "b_arm.png");
}

// The height goes to a 16-bit grey PNG and comes back sample for sample; at
// 8 bits each sample comes back as To8Bit(v) * 257. The other maps read back
// as the 8-bit pictures of the window.
TEST_F(MaterialFiles, SetRoundTrip) {
  const AllMaps m(test_pictures::Noise(45, 30, 5));
  TMaterialExport e;
  e.Packed = true;
  std::vector<std::string> written;
  std::string error;
  ASSERT_TRUE(ExportMaterial(m.Maps, Path("set"), e, TNormalConvention::OpenGL, &written, error)) << error;
  EXPECT_EQ(written.size(), 6u);
  TPlane16 height;
  ASSERT_TRUE(LoadHeightPng(Path("set_Height.png"), height, error)) << error;
  EXPECT_EQ(height, m.Maps.Height);
  for (TMaterialMap map : {TMaterialMap::BaseColor, TMaterialMap::Normal, TMaterialMap::Roughness,
                           TMaterialMap::Occlusion, TMaterialMap::Packed}) {
    TDIB read;
    // With all six maps exported, the list of written files follows the order of the enum, so a
    // map's value serves as its index.
    ASSERT_TRUE(LoadPicture(written[size_t(map)], read));
    EXPECT_TRUE(test_pictures::Same(read, MaterialMapPicture(m.Maps, map))) << written[size_t(map)];
  }

  ASSERT_TRUE(SaveMaterialMap(m.Maps, TMaterialMap::Height, 8, Path("h8.png"), error)) << error;
  ASSERT_TRUE(LoadHeightPng(Path("h8.png"), height, error)) << error;
  // Multiplying by 257 spreads 0..255 over the full 0..65535. The low bits are lost on the way:
  // 28797 is saved as 112 and returns as 28784.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 45; ++x) ASSERT_EQ(height.At(x, y), To8Bit(m.Maps.Height.At(x, y)) * 257);
}

TEST_F(MaterialFiles, FailuresLeaveThingsAsTheyWere) {
  const AllMaps m(test_pictures::Noise(8, 8, 5));
  // Starts with known heights, so the comparison after the two failing loads can show that neither
  // touched the plane.
  TPlane16 height = m.Maps.Height.Clone();
  std::string error;
  EXPECT_FALSE(LoadHeightPng(Path("missing.png"), height, error));
  EXPECT_FALSE(error.empty());
  // This file exists and is a valid picture, so the refusal must come from its not being a PNG.
  ASSERT_TRUE(SavePicture(Path("picture.bmp"), test_pictures::Noise(4, 4, 1)));
  EXPECT_FALSE(LoadHeightPng(Path("picture.bmp"), height, error));
  EXPECT_EQ(height, m.Maps.Height);
  // A folder where a map should go stops the set with a message naming it.
  std::filesystem::create_directory(Path("set_Normal.png"));
  std::vector<std::string> written;
  EXPECT_FALSE(ExportMaterial(m.Maps, Path("set"), TMaterialExport(), TNormalConvention::OpenGL, &written, error));
  EXPECT_NE(error.find("set_Normal.png could not be written"), std::string::npos) << error;
  // The failed export must not have removed or replaced what stood in the way.
  EXPECT_TRUE(std::filesystem::is_directory(Path("set_Normal.png")));
}

}  // namespace
