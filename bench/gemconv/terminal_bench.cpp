// gemconv converting one large metafile with its standard error on a terminal (a
// pseudo-terminal whose other end the benchmark reads), where it draws its progress bar,
// against the same conversion with -q, each timed in every iteration of the same run. The
// goal: the terminal run takes at most 1.1 times the quiet one. Also reports the bytes the
// bar sent to the terminal per run.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "support/gem_builder.h"

namespace {

namespace fs = std::filesystem;
using img::test::GemFile;
using img::test::GemVertex;

constexpr int kMegabytes = 40;

// Polylines of 24 vertices, some 385,000 records: one progress report after each.
std::string largeMetafile() {
  std::vector<GemVertex> vertices;
  for (int16_t i = 0; i < 24; ++i) vertices.push_back({static_cast<int16_t>(i * 40), static_cast<int16_t>(i % 5 * 200)});
  const std::string record = GemFile().record(6, vertices).bytes().substr(30);
  std::string bytes = img::test::gemHeaderBytes();
  const size_t count = size_t{kMegabytes} * 1000000 / record.size();
  bytes.reserve(bytes.size() + count * record.size() + 2);
  for (size_t i = 0; i < count; ++i) bytes += record;
  return bytes + "\xFF\xFF";
}

struct Terminal {
  int master = -1;
  int slave = -1;
  std::atomic<long long> received{0};
  std::thread reader;

  Terminal() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      std::perror("openpty");
      std::exit(1);
    }
    // Drains what gemconv shows, as a terminal would, so that it never waits on a full buffer.
    reader = std::thread([this] {
      char block[4096];
      for (ssize_t n; (n = read(master, block, sizeof block)) > 0;) received += n;
    });
  }
  ~Terminal() {
    close(slave);
    close(master);  // ends the reader's read
    reader.join();
  }
};

// Runs gemconv with its standard error on the terminal; its time in seconds.
double convertOnTerminal(const Terminal &terminal, const std::vector<std::string> &arguments) {
  const auto start = std::chrono::steady_clock::now();
  if (img::bench::runProgram(arguments, terminal.slave) != 0) {
    std::fprintf(stderr, "gemconv failed\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ConvertOnTerminalVsQuiet(benchmark::State &state) {
  const fs::path folder = fs::temp_directory_path() / ("gemconv-terminal-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string input = (folder / "large.gem").string();
  std::ofstream(input, std::ios::binary) << largeMetafile();
  const std::string output = (folder / "large.svg").string();
  Terminal terminal;
  double shownTotal = 0, quietTotal = 0;
  long long barBytes = 0;
  bool quietFirst = false;  // the order alternates, so that neither run always finds the caches warm
  for (auto _ : state) {
    double shown = 0, quiet = 0;
    for (int run = 0; run < 2; ++run) {
      fs::remove(output);
      if ((run == 0) == quietFirst) {
        quiet = convertOnTerminal(terminal, {GEMCONV_PATH, "-q", input, "-o", output});
        continue;
      }
      const long long before = terminal.received;
      shown = convertOnTerminal(terminal, {GEMCONV_PATH, input, "-o", output});
      // What the terminal received; the reader may lag a little behind the program's end.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      barBytes += terminal.received - before;
    }
    quietFirst = !quietFirst;
    shownTotal += shown;
    quietTotal += quiet;
    state.SetIterationTime(shown);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["terminal_ms"] = 1000 * shownTotal / iterations;
  state.counters["quiet_ms"] = 1000 * quietTotal / iterations;
  state.counters["ratio"] = shownTotal / quietTotal;
  state.counters["bar_bytes"] = static_cast<double>(barBytes) / iterations;
  state.counters["input_MB"] = kMegabytes;
  fs::remove_all(folder);
}

BENCHMARK(BM_ConvertOnTerminalVsQuiet)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5);

}  // namespace

BENCHMARK_MAIN();
