// Wide storages: packing and unpacking a container whose root holds 2,000 or 20,000 small
// streams, as cfbtool does it (the tree listed once, each stream opened by name and read
// whole). The figure that matters is the cost per entry: "per_entry_vs_2k" is the per-entry
// time with 20,000 entries over the per-entry time with 2,000, measured in the same run (at
// most 2 is the goal: the cost of a lookup does not grow with the storage's width).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "tools/cfbtool/container_tree.h"
#include "work_folder.h"

namespace {

constexpr int kNarrow = 2000;
constexpr int kWide = 20000;

const std::string &workFolder() {
  static const img::bench::WorkFolder folder("width-bench");
  return folder.path();
}

std::string containerPath(int entries) { return workFolder() + "/w" + std::to_string(entries) + ".cfb"; }

// Names as a mail's properties have them; created in ascending order, the worst order for an
// unbalanced tree.
std::string nameOf(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "__substg1.0_%08X", 0x10000 + i);
  return name;
}

bool pack(int entries) {
  const std::string path = containerPath(entries);
  void *file = tavOpen(const_cast<char *>(path.c_str()), nullptr, TAV_OPEN_READWRITE);
  if (file == nullptr) return false;
  void *root = tavCreateStorage(file, nullptr, "Root Entry");
  bool ok = root != nullptr;
  for (int i = 0; ok && i < entries; ++i) {
    void *stream = tavCreateStream(root, nameOf(i).c_str());
    const std::string data(static_cast<size_t>(i % 97), static_cast<char>(i));
    ok = stream != nullptr && tavWrite(stream, data.data(), static_cast<int32_t>(data.size())) == static_cast<int32_t>(data.size());
    if (stream != nullptr) ok = tavCloseStream(stream) == 0 && ok;
  }
  if (root != nullptr) ok = tavCloseStorage(root) == 0 && ok;
  return tavClose(file) == 0 && ok;
}

bool unpack(int entries) {
  const std::string path = containerPath(entries);
  void *file = tavOpen(const_cast<char *>(path.c_str()), nullptr, TAV_OPEN_READ);
  if (file == nullptr) return false;
  void *root = tavOpenStorage(file, "Root Entry");
  std::vector<cfbtool::TreeEntry> listed;
  bool ok = root != nullptr && cfbtool::listTree(file, root, &listed) && listed.size() == static_cast<size_t>(entries);
  char buffer[4096];
  size_t bytes = 0;
  for (const cfbtool::TreeEntry &e : listed) {
    void *stream = ok ? tavOpenStream(root, e.name.c_str()) : nullptr;
    if (stream == nullptr) return false;
    for (int32_t got; (got = tavRead(stream, buffer, sizeof buffer)) > 0;) bytes += static_cast<size_t>(got);
    tavCloseStream(stream);
  }
  if (root != nullptr) tavCloseStorage(root);
  tavClose(file);
  return ok && bytes > 0;
}

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `work` for both widths in alternation and reports the best time per entry of each.
template <class Work>
void perEntry(benchmark::State &state, Work work) {
  double best[2] = {1e30, 1e30};
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      const int entries = side == 0 ? kNarrow : kWide;
      const auto start = std::chrono::steady_clock::now();
      if (!work(entries)) state.SkipWithError("the work failed");
      best[side] = std::min(best[side], seconds(start) / entries);
    }
  }
  state.counters["us_per_entry_2k"] = best[0] * 1e6;
  state.counters["us_per_entry_20k"] = best[1] * 1e6;
  state.counters["per_entry_vs_2k"] = best[1] / best[0];
}

void Pack(benchmark::State &state) { perEntry(state, pack); }
void Unpack(benchmark::State &state) {
  if (!pack(kNarrow) || !pack(kWide)) state.SkipWithError("the containers could not be written");
  perEntry(state, unpack);
}

BENCHMARK(Pack)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Unpack)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
