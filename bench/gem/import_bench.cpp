// Imports a synthetic metafile of mixed records (polylines of 8 vertices, attributes, texts,
// generalized drawing primitives, escapes) through ImportFile and a driver whose operations do
// nothing, with a status callback that answers 0; the baseline is a bare walk of the same file
// through the same stream library (read each record head, skip its data), in the same run.
// Prints MB/s, records/s, the ratio import / walk for a 50 MB and a 500 MB file (each made when
// a benchmark first needs it), and the peak memory of one import of a 5 MB and of a 50 MB file
// (each in a child process).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/gem/filter_copy.h"
#include "bench/gem/synthetic_metafile.h"
#include "im_gem2/tavio.h"

namespace {

using img::bench::makeFile;
using img::bench::Synthetic;

using TavOpenFn = void *(*)(char *, OpenDescriptor *, uint32_t);
using TavCloseFn = int32_t (*)(void *);
using TavReadFn = int32_t (*)(void *, void *, int32_t);
using TavSeekFn = int32_t (*)(void *, int32_t, uint32_t);
using TavReadStructFn = int32_t (*)(void *, const char *, void *, uint32_t);

// The filter copied next to the driver that does nothing, and its stream functions.
struct Filter : img::bench::FilterCopy {
  TavOpenFn tavOpen = function<TavOpenFn>("tavOpen");
  TavCloseFn tavClose = function<TavCloseFn>("tavClose");
  TavReadFn tavRead = function<TavReadFn>("tavRead");
  TavSeekFn tavSeek = function<TavSeekFn>("tavSeek");
  TavReadStructFn tavReadStruct = function<TavReadStructFn>("tavReadStruct");

  Filter() : FilterCopy("/tmp/gem-bench-XXXXXX", {IMG_FILTER_LIBRARY, IMG_HOSTUTIL_LIBRARY, IMG_NULL_DRIVER}) {}

  int import(const std::string &path) const { return FilterCopy::import(path, "-", "null"); }

  // The baseline: every record head read as the interpreter reads it, its data skipped.
  int64_t walk(const std::string &path) {
    std::string name = path;
    void *s = tavOpen(name.data(), nullptr, 0);
    // Skips the header, counted from the start of the file; the seek in the loop uses origin 1 and
    // moves on from the current position.
    tavSeek(s, 30, 0);
    int64_t records = 0;
    uint8_t opcode = 0;
    // Receives the 7 bytes of a head that follow the opcode's low byte: its high byte and three
    // words. In memory the words start at offset 2, so gap stands in for the padding byte that is
    // not in the file.
    struct {
      uint8_t high, gap;
      int16_t vertices, integers, sub;
    } head{};
    while (tavRead(s, &opcode, 1) == 1) {
      // Counted before the test for the end marker, so that the total agrees with
      // Synthetic::records.
      ++records;
      if (opcode == 0xFF) break;
      if (tavReadStruct(s, "C3S", &head, 1) != 1) break;
      // A vertex is two words, or 4 bytes, and an integer one word: the text record with 1 vertex
      // and 8 integers has 4 + 16 = 20 bytes to skip.
      const int32_t length = 4 * head.vertices + 2 * head.integers;
      if (length > 0 && tavSeek(s, length, 1) == -1) break;
    }
    tavClose(s);
    return records;
  }
};

// Built on first use, which happens when file5 or file50 asks for its folder.
Filter &filter() {
  static Filter f;
  return f;
}

const Synthetic &file50() {
  static const Synthetic s = makeFile(filter().folder, int64_t{50} << 20);
  return s;
}
const Synthetic &file500() {
  static const Synthetic s = makeFile(filter().folder, int64_t{500} << 20);
  return s;
}
const Synthetic &file5() {
  static const Synthetic s = makeFile(filter().folder, int64_t{5} << 20);
  return s;
}

const Synthetic &fileOf(int64_t megabytes) { return megabytes == 500 ? file500() : file50(); }

// Seconds per import and per walk, by file size in MB.
std::map<int64_t, double> gImportSeconds, gWalkSeconds;

void BM_Import(benchmark::State &state) {
  const Synthetic &s = fileOf(state.range(0));
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int result = filter().import(s.path);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (result != 0) state.SkipWithError("the import failed");
  }
  const double each = seconds / static_cast<double>(state.iterations());
  gImportSeconds[state.range(0)] = each;
  state.SetBytesProcessed(state.iterations() * s.bytes);
  state.SetItemsProcessed(state.iterations() * s.records);
  state.counters["MB/s"] = static_cast<double>(s.bytes) / (1 << 20) / each;
  state.counters["records/s"] = static_cast<double>(s.records) / each;
}

void BM_BareWalk(benchmark::State &state) {
  const Synthetic &s = fileOf(state.range(0));
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int64_t records = filter().walk(s.path);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (records != s.records) state.SkipWithError("the walk lost its way");
  }
  const double each = seconds / static_cast<double>(state.iterations());
  gWalkSeconds[state.range(0)] = each;
  state.SetBytesProcessed(state.iterations() * s.bytes);
  state.SetItemsProcessed(state.iterations() * s.records);
  state.counters["MB/s"] = static_cast<double>(s.bytes) / (1 << 20) / each;
  state.counters["records/s"] = static_cast<double>(s.records) / each;
}

// Walk and import alternate, so that a change in the machine's load touches both alike.
BENCHMARK(BM_BareWalk)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Import)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareWalk)->Arg(500)->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK(BM_Import)->Arg(500)->Unit(benchmark::kMillisecond)->MinTime(4.0);

// Peak resident memory of a process that imports the file once, in kilobytes: before the
// import and after it; -1 for both when the import failed.
struct Peak {
  // Both stay at -1 when no measurement came back from the child.
  long before = -1, after = -1;
};
Peak peakKilobytes(const std::string &path) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    Peak peak;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    peak.before = usage.ru_maxrss;
    const int result = filter().import(path);
    getrusage(RUSAGE_SELF, &usage);
    peak.after = usage.ru_maxrss;
    const bool written = write(pipeEnds[1], &peak, sizeof peak) == sizeof peak;
    _exit(result == 0 && written ? 0 : 1);
  }
  close(pipeEnds[1]);
  Peak peak;
  if (read(pipeEnds[0], &peak, sizeof peak) != sizeof peak) peak = {};
  close(pipeEnds[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return peak;
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  file5();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto &[megabytes, importSeconds] : gImportSeconds)
    if (gWalkSeconds.count(megabytes) != 0 && gWalkSeconds[megabytes] > 0)
      std::printf("import / bare walk, %lld MB: %.2f (target at most 1.5)\n", static_cast<long long>(megabytes),
                  importSeconds / gWalkSeconds[megabytes]);
  const Peak small = peakKilobytes(file5().path), large = peakKilobytes(file50().path);
  std::printf("peak RSS before / after one import: 5 MB file %ld / %ld KB, 50 MB file %ld / %ld KB\n",
              small.before, small.after, large.before, large.after);
  return 0;
}
