// The devices at work.
//
// Imports: synthetic metafiles of 50 MB and 500 MB (bench/gem/synthetic_metafile.h) imported
// through ImportFile and the real libqv_unx2.so into the svg device and, as the baseline, into
// the trace device, both writing to /dev/null, timed in the same run; then the peak memory of
// one import into the svg device of each file, in a child process (the goal: the svg device
// within 1.5 times the trace device's time, its peak memory flat in the input's size and at
// most 64 MB at 500 MB).
//
// Elements: the png device's picture drawing a stream of polylines, rectangles and circles
// with the attributes of the picture state, against cairo drawing the same paths with the
// same widths and colours directly on an image of the same size: the time per element of each
// and their ratio.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "bench/gem/filter_copy.h"
#include "bench/gem/synthetic_metafile.h"
#include "devices/cairo/cairo_picture.h"
#include "devices/picture_state.h"

namespace {

using img::bench::Synthetic;

// The filter and the real driver library copied into a folder of their own.
struct Filter : img::bench::FilterCopy {
  Filter() : FilterCopy("/tmp/devices-bench-XXXXXX", {IMG_FILTER_LIBRARY, IMG_HOSTUTIL_LIBRARY, IMG_DRIVER_LIBRARY}) {}

  int import(const std::string &path, const char *device) const {
    return FilterCopy::import(path, "/dev/null", device);
  }
};

Filter &filter() {
  static Filter f;
  return f;
}

const Synthetic &file(int megabytes) {
  static const Synthetic fifty = img::bench::makeFile(filter().folder, int64_t{50} << 20);
  static const Synthetic fiveHundred = img::bench::makeFile(filter().folder, int64_t{500} << 20);
  return megabytes == 50 ? fifty : fiveHundred;
}

double gSeconds[2][2] = {};  // [50 MB, 500 MB][trace, svg]

void BM_Import(benchmark::State &state) {
  const int megabytes = static_cast<int>(state.range(0));
  const bool svg = state.range(1) != 0;
  const Synthetic &s = file(megabytes);
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int result = filter().import(s.path, svg ? "svg" : "trace");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (result != 0) state.SkipWithError("the import failed");
  }
  gSeconds[megabytes == 50 ? 0 : 1][svg ? 1 : 0] = seconds / static_cast<double>(state.iterations());
  state.SetLabel(std::to_string(megabytes) + " MB into " + (svg ? "svg" : "trace"));
  state.SetBytesProcessed(state.iterations() * s.bytes);
  state.SetItemsProcessed(state.iterations() * s.records);
}

BENCHMARK(BM_Import)->Args({50, 0})->Args({50, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Import)->Args({500, 0})->Args({500, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

// Peak resident memory of a process that imports the file once into `device`, in kilobytes;
// -1 when the import failed.
long peakKilobytes(const std::string &path, const char *device) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int result = filter().import(path, device);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long peak = usage.ru_maxrss;
    const bool written = write(pipeEnds[1], &peak, sizeof peak) == sizeof peak;
    _exit(result == 0 && written ? 0 : 1);
  }
  close(pipeEnds[1]);
  long peak = -1;
  if (read(pipeEnds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  close(pipeEnds[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return peak;
}

// ---- Elements ---------------------------------------------------------------------------

constexpr int kElements = 3000;
constexpr int kSide = 1000;  // picture units and pixels

struct Element {
  std::vector<img::picture::Vec> points;  // a polyline's; a rectangle's corners; a circle's centre
  int kind;                               // 0 polyline, 1 rectangle, 2 circle
};

const std::vector<Element> &elements() {
  static const std::vector<Element> list = [] {
    std::vector<Element> out;
    for (int i = 0; i < kElements; ++i) {
      const double x = (i * 37) % 900, y = (i * 53) % 900;
      if (i % 3 == 0)
        out.push_back({{{x, y}, {x + 40, y + 80}, {x + 80, y}, {x + 100, y + 60}, {x + 20, y + 90}}, 0});
      else if (i % 3 == 1)
        out.push_back({{{x, y}, {x + 70, y + 50}}, 1});
      else
        out.push_back({{{x + 40, y + 40}}, 2});
    }
    return out;
  }();
  return list;
}

img::devices::PictureState pictureState() {
  img::devices::PictureState state;
  state.extent[0] = {0, 0};
  state.extent[1] = {kSide, kSide};
  state.scalingMode = 2;
  state.line.width = 3;
  state.line.color = 4;
  state.fill.interiorStyle = DRV_INTERIOR_SOLID;
  state.fill.color = 2;
  state.edge.visible = 1;
  state.edge.width = 2;
  state.edge.color = 1;
  return state;
}

cairo_status_t discard(void *, const unsigned char *, unsigned int) { return CAIRO_STATUS_SUCCESS; }

double gPerElement[2] = {};  // png device, direct cairo

void BM_PngDeviceElements(benchmark::State &state) {
  const img::devices::PictureState picture = pictureState();
  double seconds = 0;
  for (auto _ : state) {
    img::cairo::Picture png(picture, img::cairo::Format::Png, {}, discard, nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    for (const Element &e : elements()) {
      if (e.kind == 0) png.polyline(e.points);
      else if (e.kind == 1) png.rectangle(e.points[0], e.points[1]);
      else png.circle(e.points[0], 30);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  gPerElement[0] = seconds / static_cast<double>(state.iterations()) / kElements;
  state.SetItemsProcessed(state.iterations() * kElements);
}

// The same paths, widths and colours, drawn on an image of the same size by hand.
void BM_CairoDirectElements(benchmark::State &state) {
  double seconds = 0;
  for (auto _ : state) {
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_matrix_t m;
    cairo_matrix_init(&m, 1, 0, 0, -1, 0, kSide);
    cairo_transform(cr, &m);
    const auto t0 = std::chrono::steady_clock::now();
    for (const Element &e : elements()) {
      if (e.kind == 0) {
        for (size_t i = 0; i < e.points.size(); ++i)
          (i == 0 ? cairo_move_to : cairo_line_to)(cr, e.points[i].x, e.points[i].y);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        continue;
      }
      if (e.kind == 1)
        cairo_rectangle(cr, e.points[0].x, e.points[0].y, e.points[1].x - e.points[0].x, e.points[1].y - e.points[0].y);
      else
        cairo_arc(cr, e.points[0].x, e.points[0].y, 30, 0, 2 * std::numbers::pi);
      cairo_set_source_rgb(cr, 1, 0, 0);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  gPerElement[1] = seconds / static_cast<double>(state.iterations()) / kElements;
  state.SetItemsProcessed(state.iterations() * kElements);
}

BENCHMARK(BM_CairoDirectElements)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PngDeviceElements)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  file(50);
  file(500);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int i = 0; i < 2; ++i)
    if (gSeconds[i][0] > 0 && gSeconds[i][1] > 0)
      std::printf("%d MB: svg %.2f s, trace %.2f s, svg / trace %.2f (goal at most 1.5)\n", i == 0 ? 50 : 500,
                  gSeconds[i][1], gSeconds[i][0], gSeconds[i][1] / gSeconds[i][0]);
  std::printf("peak RSS of one import into the svg device: 50 MB file %ld KB, 500 MB file %ld KB (goal at most 65536)\n",
              peakKilobytes(file(50).path, "svg"), peakKilobytes(file(500).path, "svg"));
  if (gPerElement[0] > 0 && gPerElement[1] > 0)
    std::printf("per element: png device %.2f us, cairo directly %.2f us, ratio %.2f\n", gPerElement[0] * 1e6,
                gPerElement[1] * 1e6, gPerElement[0] / gPerElement[1]);
  return 0;
}
