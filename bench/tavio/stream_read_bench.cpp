// Reading a 64 MB file through the stream library against glibc's stdio on the same file in
// the same run, stdio with a buffer of the library's size (TAV_BUFFER_SIZE): tavRead in 1-,
// 16- and 4096-byte calls against getc and fread, tavReadShort one value per call against two
// getc calls assembling it, tavReadLine against fgets on a 64 MB text of LF-ended lines of 0
// to 120 characters, and tavReadStruct "C3S" per record against a tavRead of the same 7 bytes
// with a hand-written decode. Prints each ratio (stream library time / baseline time) after
// the table; with --benchmark_repetitions, the ratio of the median times and the spread of
// the ratios of the single repetitions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "im_gem2/tavio.h"

namespace {

// A multiple of 2, 16 and 4096 but not of 7: the two 7-byte benchmarks read 9,586,980 records and
// both stop at the 4 bytes left over.
constexpr size_t kFileSize = 64u << 20;

void writeAll(int fd, const void *bytes, size_t size) {
  if (write(fd, bytes, size) != static_cast<ssize_t>(size)) std::abort();
}

// A temporary file from mkstemp's template, its bytes written by `fill(fd)`, on disk before
// any timing (write-back of the fresh pages, running meanwhile, some of it on the measuring
// core, would slow whichever benchmark comes first), and removed when the program ends.
struct TemporaryFile {
  std::string path;

  template <class Fill>
  TemporaryFile(std::string name, Fill fill) : path(std::move(name)) {
    const int fd = mkstemp(path.data());
    if (fd < 0) std::abort();
    fill(fd);
    if (fsync(fd) != 0) std::abort();
    close(fd);
  }
  ~TemporaryFile() { unlink(path.c_str()); }
  TemporaryFile(const TemporaryFile &) = delete;
  TemporaryFile &operator=(const TemporaryFile &) = delete;
};

const std::string &benchFile() {
  static const TemporaryFile file("/tmp/tavio-bench-XXXXXX", [](int fd) {
    std::vector<unsigned char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<unsigned char>(i * 2654435761u >> 24);
    for (size_t done = 0; done < kFileSize; done += chunk.size()) writeAll(fd, chunk.data(), chunk.size());
  });
  return file.path;
}

const std::string &textFile() {
  static const TemporaryFile file("/tmp/tavio-bench-text-XXXXXX", [](int fd) {
    std::string text;
    uint32_t seed = 12345;
    while (text.size() < kFileSize) {
      seed = seed * 1103515245u + 12345u;
      const size_t length = (seed >> 16) % 121;
      for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + (i + seed) % 26));
      text.push_back('\n');
    }
    writeAll(fd, text.data(), text.size());
  });
  return file.path;
}

void *openStream(const std::string &path = benchFile()) {
  std::string name = path;
  void *s = tavOpen(name.data(), nullptr, 0);
  if (s == nullptr) std::abort();
  return s;
}

// stdio on the same file, with a buffer of the stream library's size.
FILE *openFile(const std::string &path = benchFile()) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr || std::setvbuf(f, nullptr, _IOFBF, TAV_BUFFER_SIZE) != 0) std::abort();
  return f;
}

void BM_tavReadLine(benchmark::State &state) {
  textFile();
  for (auto _ : state) {
    void *s = openStream(textFile());
    uint64_t sum = 0;
    char line[256];
    while (tavReadLine(s, line, 255) >= 0) sum += static_cast<unsigned char>(line[0]);
    benchmark::DoNotOptimize(sum);
    tavClose(s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

void BM_fgets(benchmark::State &state) {
  textFile();
  for (auto _ : state) {
    FILE *f = openFile(textFile());
    uint64_t sum = 0;
    char line[257];
    while (std::fgets(line, sizeof line, f) != nullptr) sum += static_cast<unsigned char>(line[0]);
    benchmark::DoNotOptimize(sum);
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

// Assumes that each iteration read the whole file.
void finish(benchmark::State &state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

// The argument is the size of one call. The loop ends at the first short read, so a size that does
// not divide the file would leave its tail out of the sum; the sum itself only gives the data a
// use.
void BM_tavRead(benchmark::State &state) {
  const auto size = static_cast<int32_t>(state.range(0));
  std::vector<unsigned char> buffer(static_cast<size_t>(size));
  for (auto _ : state) {
    void *s = openStream();
    uint64_t sum = 0;
    while (tavRead(s, buffer.data(), size) == size) sum += buffer[0];
    benchmark::DoNotOptimize(sum);
    tavClose(s);
  }
  finish(state);
}

// The baseline for 1-byte tavRead calls, adding up every byte just as that one does.
void BM_getc(benchmark::State &state) {
  for (auto _ : state) {
    FILE *f = openFile();
    uint64_t sum = 0;
    for (int c; (c = getc(f)) != EOF;) sum += static_cast<unsigned>(c);
    benchmark::DoNotOptimize(sum);
    std::fclose(f);
  }
  finish(state);
}

// With an element size of 1, fread returns bytes, so the loop ends under the same condition as the
// one in BM_tavRead.
void BM_fread(benchmark::State &state) {
  const auto size = static_cast<size_t>(state.range(0));
  std::vector<unsigned char> buffer(size);
  for (auto _ : state) {
    FILE *f = openFile();
    uint64_t sum = 0;
    while (std::fread(buffer.data(), 1, size, f) == size) sum += buffer[0];
    benchmark::DoNotOptimize(sum);
    std::fclose(f);
  }
  finish(state);
}

void BM_tavReadShort(benchmark::State &state) {
  for (auto _ : state) {
    void *s = openStream();
    uint64_t sum = 0;
    uint16_t value;
    while (tavReadShort(s, &value, 1) == 1) sum += value;
    benchmark::DoNotOptimize(sum);
    tavClose(s);
  }
  finish(state);
}

// The two getc calls are separate statements because their order decides which byte is low: 34 12
// gives 0x1234. Testing high is enough, since after the end of the file getc returns EOF again.
void BM_getcShort(benchmark::State &state) {
  for (auto _ : state) {
    FILE *f = openFile();
    uint64_t sum = 0;
    for (;;) {
      const int low = getc(f);
      const int high = getc(f);
      if (high == EOF) break;
      sum += static_cast<uint16_t>(low | high << 8);
    }
    benchmark::DoNotOptimize(sum);
    std::fclose(f);
  }
  finish(state);
}

// Takes 7 bytes in the file but 8 in memory, where the values are aligned to offset 2. That is why
// the hand-written decode reads into a raw array and not straight into a Record.
struct Record {
  uint8_t tag;
  uint16_t values[3];
};

void BM_tavReadStructC3S(benchmark::State &state) {
  for (auto _ : state) {
    void *s = openStream();
    uint64_t sum = 0;
    Record r;
    while (tavReadStruct(s, "C3S", &r, 1) == 1) sum += r.tag + r.values[2];
    benchmark::DoNotOptimize(sum);
    tavClose(s);
  }
  finish(state);
}

void BM_tavRead7HandDecode(benchmark::State &state) {
  for (auto _ : state) {
    void *s = openStream();
    uint64_t sum = 0;
    unsigned char raw[7];
    Record r;
    while (tavRead(s, raw, 7) == 7) {
      r.tag = raw[0];
      // Value i lies at bytes 1 + 2i and 2 + 2i, low byte first, so the last one uses raw[5] and
      // raw[6].
      for (int i = 0; i < 3; ++i) r.values[i] = static_cast<uint16_t>(raw[1 + 2 * i] | raw[2 + 2 * i] << 8);
      sum += r.tag + r.values[2];
    }
    benchmark::DoNotOptimize(sum);
    tavClose(s);
  }
  finish(state);
}

BENCHMARK(BM_tavRead)->Arg(1)->Arg(16)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_getc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fread)->Arg(16)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tavReadShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_getcShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tavReadLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fgets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tavReadStructC3S)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tavRead7HandDecode)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration and prints the ratios after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const std::pair<const char *, const char *> pairs[] = {
        {"BM_tavRead/1", "BM_getc"},
        {"BM_tavRead/16", "BM_fread/16"},
        {"BM_tavRead/4096", "BM_fread/4096"},
        {"BM_tavReadShort", "BM_getcShort"},
        {"BM_tavReadLine", "BM_fgets"},
        {"BM_tavReadStructC3S", "BM_tavRead7HandDecode"},
    };
    std::printf("\nratio (stream library / baseline; bars: <= 1.0, C3S <= 3.0)\n");
    for (const auto &[ours, baseline] : pairs) {
      const auto a = times_.find(ours), b = times_.find(baseline);
      if (a == times_.end() || b == times_.end() || median(b->second) <= 0) continue;
      std::printf("  %-22s / %-22s %6.2f", ours, baseline, median(a->second) / median(b->second));
      // Repetition i of one against repetition i of the other: the spread of the ratio.
      const size_t n = std::min(a->second.size(), b->second.size());
      if (n > 1) {
        std::vector<double> ratios;
        for (size_t i = 0; i < n; ++i) ratios.push_back(a->second[i] / b->second[i]);
        std::sort(ratios.begin(), ratios.end());
        std::printf("   (%zu repetitions: %.2f to %.2f)", n, ratios.front(), ratios.back());
      }
      std::printf("\n");
    }
  }

 private:
  static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }
  std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchFile();
  textFile();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
