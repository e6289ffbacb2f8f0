// Writing and reading compound-document streams through the library and through libgsf in the
// same run, case by case:
//   regular: one stream of 256 MiB, written and read in calls of 512 bytes, 4 KiB and 64 KiB;
//   mini:    2048 streams of 4000 bytes each (below the 4096-byte cutoff, so they live in the
//            mini stream), written and read in calls of 512 bytes and 4 KiB (a 4 KiB call moves
//            a whole stream; larger calls do the same work).
// Each case runs the two sides in alternation and keeps the best time of each. "x_gsf" is the
// library's throughput over libgsf's for the same work (the goal: at least 1). Read512 also
// gives "vs_64k", the time of the library's 512-byte reads over its 64 KiB reads (at most 2).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gsf_peer.h"
#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "work_folder.h"

namespace {

constexpr size_t kLargeCall = 64 << 10;

// The shape of the container a case writes or reads.
struct Shape {
  const char *name;
  size_t streams;
  size_t size;  // bytes per stream
};
constexpr Shape kRegular{"regular", 1, size_t{256} << 20};
constexpr Shape kMini{"mini", 2048, 4000};

size_t totalBytes(const Shape &shape) { return shape.streams * shape.size; }

const std::string &workFolder() {
  static const img::bench::WorkFolder folder("storage-bench");
  return folder.path();
}
std::string oursPath(const Shape &shape) { return workFolder() + "/ours-" + shape.name + ".cfb"; }
std::string theirsPath(const Shape &shape) { return workFolder() + "/gsf-" + shape.name + ".cfb"; }

std::vector<char> &chunkData() {
  static std::vector<char> data = [] {
    std::vector<char> d(kLargeCall);
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<char>(i * 131 + i / 509);
    return d;
  }();
  return data;
}

std::string streamName(size_t i) {
  std::string name = "S";
  name += std::to_string(i);
  return name;
}

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

bool oursWrite(const std::string &path, const Shape &shape, size_t call) {
  void *file = tavOpen(const_cast<char *>(path.c_str()), nullptr, TAV_OPEN_READWRITE);
  if (file == nullptr) return false;
  void *root = tavCreateStorage(file, nullptr, "Root Entry");
  bool ok = root != nullptr;
  for (size_t i = 0; ok && i < shape.streams; ++i) {
    void *stream = tavCreateStream(root, streamName(i).c_str());
    ok = stream != nullptr;
    for (size_t done = 0; ok && done < shape.size; done += call) {
      const auto n = static_cast<int32_t>(std::min(call, shape.size - done));
      ok = tavWrite(stream, chunkData().data(), n) == n;
    }
    if (stream) tavCloseStream(stream);
  }
  if (root) ok = tavCloseStorage(root) == 0 && ok;
  return tavClose(file) == 0 && ok;
}

size_t oursRead(const std::string &path, const Shape &shape, size_t call, char *buffer) {
  void *file = tavOpen(const_cast<char *>(path.c_str()), nullptr, TAV_OPEN_READ);
  if (file == nullptr) return 0;
  size_t total = 0;
  if (void *root = tavOpenStorage(file, "Root Entry")) {
    for (size_t i = 0; i < shape.streams; ++i) {
      void *stream = tavOpenStream(root, streamName(i).c_str());
      if (stream == nullptr) break;
      for (int32_t got; (got = tavRead(stream, buffer, static_cast<int32_t>(call))) > 0;) total += static_cast<size_t>(got);
      tavCloseStream(stream);
    }
    tavCloseStorage(root);
  }
  tavClose(file);
  return total;
}

// Runs the two sides of a comparison in alternation, `state` iterations each, and returns the
// best time of each side: the machine's other load then weighs on both alike.
// `prepare(side)` runs untimed before each side (0 the baseline, 1 the library).
template <class Prepare, class Baseline, class Ours>
std::pair<double, double> alternate(benchmark::State &state, size_t bytes, Prepare prepare, Baseline baseline, Ours ours) {
  double bestBaseline = 1e30, bestOurs = 1e30;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      prepare(side);
      const auto start = std::chrono::steady_clock::now();
      const bool ok = side == 0 ? baseline() : ours();
      const double t = seconds(start);
      if (!ok) state.SkipWithError("the work failed");
      (side == 0 ? bestBaseline : bestOurs) = std::min(side == 0 ? bestBaseline : bestOurs, t);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes * 2));
  return {bestBaseline, bestOurs};
}

void report(benchmark::State &state, const char *ratio, double value, std::pair<double, double> best) {
  state.counters["base_ms"] = best.first * 1000;
  state.counters["ours_ms"] = best.second * 1000;
  state.counters[ratio] = value;
  state.counters["peak_MB"] = peakMegabytes();
}

// Both containers of a shape, written once (64 KiB calls) for the read cases.
void ensureWritten(const Shape &shape) {
  if (std::filesystem::exists(oursPath(shape)) && std::filesystem::exists(theirsPath(shape))) return;
  if (!oursWrite(oursPath(shape), shape, kLargeCall) ||
      !peer::gsfWrite(theirsPath(shape), shape.streams, shape.size, chunkData().data(), kLargeCall))
    std::abort();
}

// Writing the shape in calls of `call` bytes: libgsf, then the library. Each writes a new file
// (the old one is removed outside the timing).
void Write(benchmark::State &state, const Shape &shape, size_t call) {
  const std::string ours = oursPath(shape), theirs = theirsPath(shape);
  const auto best = alternate(
      state, totalBytes(shape), [&](int side) { std::filesystem::remove(side == 0 ? theirs : ours); },
      [&] { return peer::gsfWrite(theirs, shape.streams, shape.size, chunkData().data(), call); },
      [&] { return oursWrite(ours, shape, call); });
  report(state, "x_gsf", best.first / best.second, best);
}

// Reading the shape back in calls of `call` bytes: libgsf from its file, the library from its own.
void Read(benchmark::State &state, const Shape &shape, size_t call) {
  ensureWritten(shape);
  std::vector<char> buffer(kLargeCall);
  const size_t want = totalBytes(shape);
  const auto best = alternate(
      state, want, [](int) {},
      [&] { return peer::gsfRead(theirsPath(shape), shape.streams, call, buffer.data()) == want; },
      [&] { return oursRead(oursPath(shape), shape, call, buffer.data()) == want; });
  report(state, "x_gsf", best.first / best.second, best);
}

// The library reading the regular stream in 512-byte calls against its own 64 KiB calls.
void Read512(benchmark::State &state) {
  ensureWritten(kRegular);
  std::vector<char> buffer(kLargeCall);
  const size_t want = totalBytes(kRegular);
  const auto best = alternate(
      state, want, [](int) {}, [&] { return oursRead(oursPath(kRegular), kRegular, kLargeCall, buffer.data()) == want; },
      [&] { return oursRead(oursPath(kRegular), kRegular, 512, buffer.data()) == want; });
  report(state, "vs_64k", best.second / best.first, best);
}

constexpr int kRounds = 5;

void registerCases() {
  struct Case {
    const Shape &shape;
    size_t call;
  };
  const Case cases[] = {{kRegular, 512}, {kRegular, 4096}, {kRegular, kLargeCall}, {kMini, 512}, {kMini, 4096}};
  for (const char *direction : {"Write", "Read"}) {
    for (const Case &c : cases) {
      const std::string name = std::string(direction) + "/" + c.shape.name + "/call:" + std::to_string(c.call);
      const bool write = direction[0] == 'W';
      benchmark::RegisterBenchmark(name.c_str(), [c, write](benchmark::State &state) {
        write ? Write(state, c.shape, c.call) : Read(state, c.shape, c.call);
      })->Iterations(kRounds)->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark("Read512", Read512)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  registerCases();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
