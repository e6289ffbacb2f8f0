// Writing and reading one 256 MB stream of a compound document, through the library and
// through libgsf in the same run. The library's figures are also given as ratios: each
// "vs_gsf" is the library's time over libgsf's for the same work (at most 1 is the goal), and
// "vs_64k" the time of 512-byte reads over 64 KB reads (at most 2).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "gsf_peer.h"
#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "work_folder.h"

namespace {

constexpr size_t kStreamSize = size_t{256} << 20;
constexpr size_t kLargeCall = 64 << 10;
constexpr size_t kSmallCall = 512;

const std::string &workFolder() {
  static const img::bench::WorkFolder folder("storage-bench");
  return folder.path();
}
const std::string kOurs = "/ours.cfb";
const std::string kTheirs = "/gsf.cfb";

std::vector<char> &chunkData() {
  static std::vector<char> data = [] {
    std::vector<char> d(kLargeCall);
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<char>(i * 131 + i / 509);
    return d;
  }();
  return data;
}

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

bool oursWrite(const std::string &path) {
  void *file = tavOpen(const_cast<char *>(path.c_str()), nullptr, TAV_OPEN_READWRITE);
  if (file == nullptr) return false;
  void *root = tavCreateStorage(file, nullptr, "Root Entry");
  void *stream = root ? tavCreateStream(root, "Big") : nullptr;
  bool ok = stream != nullptr;
  for (size_t done = 0; ok && done < kStreamSize; done += kLargeCall)
    ok = tavWrite(stream, chunkData().data(), static_cast<int32_t>(kLargeCall)) == static_cast<int32_t>(kLargeCall);
  if (stream) tavCloseStream(stream);
  if (root) ok = tavCloseStorage(root) == 0 && ok;
  return tavClose(file) == 0 && ok;
}

size_t oursRead(const std::string &path, size_t call, char *buffer) {
  void *file = tavOpen(const_cast<char *>(path.c_str()), nullptr, TAV_OPEN_READ);
  if (file == nullptr) return 0;
  size_t total = 0;
  if (void *root = tavOpenStorage(file, "Root Entry")) {
    if (void *stream = tavOpenStream(root, "Big")) {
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
std::pair<double, double> alternate(benchmark::State &state, Prepare prepare, Baseline baseline, Ours ours) {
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
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStreamSize * 2));
  return {bestBaseline, bestOurs};
}

void report(benchmark::State &state, const char *ratio, std::pair<double, double> best) {
  state.counters["base_ms"] = best.first * 1000;
  state.counters["ours_ms"] = best.second * 1000;
  state.counters[ratio] = best.second / best.first;
  state.counters["peak_MB"] = peakMegabytes();
}

// Writing 256 MB in 64 KB calls: libgsf, then the library. Each writes a new file (the old
// one is removed outside the timing).
void Write64k(benchmark::State &state) {
  const std::string ours = workFolder() + kOurs, theirs = workFolder() + kTheirs;
  report(state, "vs_gsf",
         alternate(
             state,
             [&](int side) { std::filesystem::remove(side == 0 ? theirs : ours); },
             [&] { return peer::gsfWrite(theirs, kStreamSize, chunkData().data(), kLargeCall); },
             [&] { return oursWrite(ours); }));
}

// Reading the stream back in 64 KB calls: libgsf from its file, the library from its own.
void Read64k(benchmark::State &state) {
  std::vector<char> buffer(kLargeCall);
  report(state, "vs_gsf",
         alternate(
             state, [](int) {}, [&] { return peer::gsfRead(workFolder() + kTheirs, kLargeCall, buffer.data()) == kStreamSize; },
             [&] { return oursRead(workFolder() + kOurs, kLargeCall, buffer.data()) == kStreamSize; }));
}

// The library reading in 512-byte calls against its own 64 KB calls.
void Read512(benchmark::State &state) {
  std::vector<char> buffer(kLargeCall);
  report(state, "vs_64k",
         alternate(
             state, [](int) {}, [&] { return oursRead(workFolder() + kOurs, kLargeCall, buffer.data()) == kStreamSize; },
             [&] { return oursRead(workFolder() + kOurs, kSmallCall, buffer.data()) == kStreamSize; }));
}

constexpr int kRounds = 5;
BENCHMARK(Write64k)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(Read64k)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(Read512)->Iterations(kRounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
