// Converting 300 metafiles with one gemconv call, against one process that only reads the
// same files and one that reads them and writes, for each, a file as large as the picture
// gemconv made of it: what any converter writing one picture per input must spend at least.
// All three are timed in every iteration of the same run; over_writer is gemconv's time over
// the writer's (the goals: 1.3 for the small pictures, 1.6 for the examples). Two sets of
// inputs: small pictures of a few elements (about 200 bytes each), and the project's four
// examples (3 to 5 KB, a hundred records and more each) repeated 75 times. The output folders
// are emptied before each call, outside the timing: a batch writes new pictures. TMPDIR
// chooses the file system (tmpfs: /dev/shm).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "support/gem_drawing.h"

namespace {

namespace fs = std::filesystem;
using namespace img::test;

constexpr int kFiles = 300;

void write(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A small picture: a polyline, a filled circle or bar and a caption.
std::string smallPicture(int i) {
  Drawing d(pictureHeader(1000, 1000, 100, i % 2 != 0));
  d.lineColour(static_cast<int16_t>(1 + i % 15)).lineWidth(5).polyline({{10, 10}, {static_cast<int16_t>(100 + i), 500}, {900, 10}});
  if (i % 3 == 0)
    d.fill(1, 1, kBlue).circle(500, 500, static_cast<int16_t>(100 + i));
  else
    d.fill(2, static_cast<int16_t>(1 + i % 24), kRed).bar(200, 200, static_cast<int16_t>(300 + i), 700);
  d.charHeight(40).text(100, 900, "picture " + std::to_string(i));
  return d.finish();
}

struct Batch {
  fs::path folder;
  std::vector<std::string> inputs;
  int64_t bytes = 0;
};

Batch makeBatch(const std::string &name, bool examples) {
  Batch batch;
  batch.folder = fs::temp_directory_path() / ("gemconv-bench-" + name + "-" + std::to_string(getpid()));
  fs::create_directories(batch.folder / "in");
  const char *exampleNames[] = {"shapes", "lines", "fills", "text"};
  for (int i = 0; i < kFiles; ++i) {
    const fs::path input = batch.folder / "in" / (name + std::to_string(i) + ".gem");
    if (examples)
      fs::copy_file(fs::path(EXAMPLES_DIR) / (std::string(exampleNames[i % 4]) + ".gem"), input,
                    fs::copy_options::overwrite_existing);
    else
      write(input, smallPicture(i));
    batch.bytes += static_cast<int64_t>(fs::file_size(input));
    batch.inputs.push_back(input.string());
  }
  return batch;
}

double seconds(const std::vector<std::string> &command) {
  const auto start = std::chrono::steady_clock::now();
  if (img::bench::runProgram(command) != 0) {
    std::fprintf(stderr, "%s failed\n", command[0].c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void convertAgainstReader(benchmark::State &state, bool examples) {
  const Batch batch = makeBatch(examples ? "examples" : "small", examples);
  const fs::path out = batch.folder / "out";
  std::vector<std::string> reader = {READER_PATH};
  std::vector<std::string> convert = {GEMCONV_PATH, "-q", "-d", out.string()};
  reader.insert(reader.end(), batch.inputs.begin(), batch.inputs.end());
  convert.insert(convert.end(), batch.inputs.begin(), batch.inputs.end());
  // The writer gets each input with the size of its picture, taken from a first conversion.
  fs::create_directory(out);
  if (img::bench::runProgram(convert) != 0) {
    std::fprintf(stderr, "gemconv failed\n");
    std::exit(1);
  }
  const fs::path written = batch.folder / "written";
  std::vector<std::string> writer = {WRITER_PATH, written.string()};
  for (const std::string &input : batch.inputs) {
    writer.push_back(input);
    writer.push_back(std::to_string(fs::file_size(out / fs::path(input).filename().replace_extension(".svg"))));
  }
  double readerTotal = 0, writerTotal = 0, convertTotal = 0;
  for (auto _ : state) {
    for (const fs::path &folder : {out, written}) {
      fs::remove_all(folder);
      fs::create_directory(folder);
    }
    readerTotal += seconds(reader);
    writerTotal += seconds(writer);
    const double converting = seconds(convert);
    convertTotal += converting;
    state.SetIterationTime(converting);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["reader_ms"] = 1000 * readerTotal / iterations;
  state.counters["writer_ms"] = 1000 * writerTotal / iterations;
  state.counters["gemconv_ms"] = 1000 * convertTotal / iterations;
  state.counters["ratio"] = convertTotal / readerTotal;
  state.counters["writer_ratio"] = writerTotal / readerTotal;
  state.counters["over_writer"] = convertTotal / writerTotal;
  state.counters["input_KB"] = static_cast<double>(batch.bytes) / 1000;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * batch.bytes);
  fs::remove_all(batch.folder);
}

void BM_Convert300SmallVsRead(benchmark::State &state) { convertAgainstReader(state, false); }
void BM_Convert300ExamplesVsRead(benchmark::State &state) { convertAgainstReader(state, true); }

BENCHMARK(BM_Convert300SmallVsRead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Convert300ExamplesVsRead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
