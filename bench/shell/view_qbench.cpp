// Repainting the image view of a 4096 x 4096 picture: one full render of a
// 1600 x 1000 view (about a full-HD window's picture area) at several zooms,
// with and without rulers and border lines. The peer is a plain copy of the
// same number of display bytes (the cheapest possible repaint).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstring>

#include "shell/WallPaper.h"
#include "shell/widgets/QtDIB.h"

namespace {

constexpr int kViewW = 1600, kViewH = 1000;

TDIB BigPicture(int size) {
  TDIB d(size, size, 24);
  for (int y = 0; y < size; ++y) {
    uint8_t* row = d.ScanLine(y);
    for (int x = 0; x < size * 3; ++x) row[x] = uint8_t(x * 7 + y * 13);
  }
  return d;
}

const QImage& Display4096() {
  static const QImage image = ToQImage(BigPicture(4096));
  return image;
}

void BM_ViewRepaint(benchmark::State& state) {
  TWallPaper view;
  view.SetBitmap(Display4096());
  view.SetZoom(int(state.range(0)));
  view.SetRulers(state.range(1) != 0);
  view.SetBorderLines(state.range(1) != 0);
  view.ScrollTo(1234, 567);
  QImage target(kViewW, kViewH, QImage::Format_RGB32);
  for (auto _ : state) {
    view.Render(target);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.SetLabel("zoom " + std::to_string(state.range(0)) + (state.range(1) ? " rulers+lines" : ""));
}
BENCHMARK(BM_ViewRepaint)
    ->Args({100, 0})
    ->Args({50, 0})
    ->Args({100, 1})
    ->Args({50, 1})
    ->Args({25, 0})
    ->Args({300, 0})
    ->Unit(benchmark::kMillisecond);

// The full paint path: render and draw onto a widget-sized raster surface.
void BM_ViewRepaintAndBlit(benchmark::State& state) {
  TWallPaper view;
  view.SetBitmap(Display4096());
  view.SetZoom(int(state.range(0)));
  QImage frame(kViewW, kViewH, QImage::Format_RGB32), surface(kViewW, kViewH, QImage::Format_RGB32);
  for (auto _ : state) {
    view.Render(frame);
    QPainter p(&surface);
    p.drawImage(0, 0, frame);
    benchmark::DoNotOptimize(surface.constBits());
  }
}
BENCHMARK(BM_ViewRepaintAndBlit)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);

// Peer: copying the view's bytes once.
void BM_PlainCopyOfViewBytes(benchmark::State& state) {
  QImage src(kViewW, kViewH, QImage::Format_RGB32), dst(kViewW, kViewH, QImage::Format_RGB32);
  src.fill(Qt::gray);
  for (auto _ : state) {
    std::memcpy(dst.bits(), src.constBits(), size_t(src.sizeInBytes()));
    benchmark::DoNotOptimize(dst.constBits());
  }
}
BENCHMARK(BM_PlainCopyOfViewBytes)->Unit(benchmark::kMillisecond);

// Once per change, not per repaint: the result TDIB to the display bitmap.
void BM_ResultToDisplayBitmap(benchmark::State& state) {
  TDIB picture = BigPicture(int(state.range(0)));
  for (auto _ : state) {
    QImage image = ToQImage(picture);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ResultToDisplayBitmap)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// What a changing preview of the same size costs the view: the display
// bitmap is converted in place.
void BM_ViewSetBitmapSameSize(benchmark::State& state) {
  TDIB picture = BigPicture(int(state.range(0)));
  TWallPaper view;
  view.SetBitmap(picture);
  for (auto _ : state) {
    view.SetBitmap(picture);
    benchmark::DoNotOptimize(view.Bitmap().constBits());
  }
}
BENCHMARK(BM_ViewSetBitmapSameSize)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
