// A synthetic metafile of mixed records for the benchmarks: polylines of 8 vertices,
// attributes, texts, generalized drawing primitives and escapes, in blocks of about 200 bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace img::bench {

// Builds a metafile on disk and reports its path, exact size and record count, which benchmarks
// use for throughput and to check a walk. makeFile writes the header, then whole blocks, each
// gathered in memory by a fresh Writer, then the end mark. Content depends only on the block
// index, so equal targets give identical files.
struct Synthetic {
  std::string path;
  int64_t bytes = 0;
  int64_t records = 0;
};

// Little-endian words of one block of records.
struct Writer {
  std::string out;
  int64_t records = 0;
  // Keeps the low 16 bits, low byte first: 1000 becomes E8 03, -1 becomes FF FF.
  void word(int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  // `words` must hold 2 * vertices + integers values; readers skip by those counts, so a mismatch
  // misplaces every later record.
  void record(int opcode, int vertices, int integers, int sub, std::initializer_list<int> words) {
    word(opcode);
    word(vertices);
    word(integers);
    word(sub);
    for (int w : words) word(w);
    ++records;
  }
};

inline std::string header() {
  Writer w;
  // Fifteen words make 30 bytes, the offset where a walk starts reading records.
  for (int v : {-1, 15, 1, 0, 0, 0, 1000, 1000, 0, 0, 0, 0, 1000, 1000, 0}) w.word(v);
  return w.out;
}

// One block: about 200 bytes in 12 records.
inline Writer block(int i) {
  Writer w;
  const int x = i % 900;
  w.record(6, 8, 0, 0, {x, 0, x + 10, 5, x + 20, 0, x + 30, 5, x + 40, 0, x + 50, 5, x + 60, 0, x + 70, 5});
  w.record(17, 0, 1, 0, {i % 16});
  w.record(23, 0, 1, 0, {i % 4});
  w.record(25, 0, 1, 0, {i % 16});
  w.record(12, 1, 0, 0, {0, 20});
  w.record(8, 1, 8, 0, {x, 500, 'S', 'y', 'n', 't', 'h', 'e', 't', 'i'});
  w.record(11, 2, 0, 1, {x, 10, x + 40, 60});
  w.record(11, 3, 0, 4, {x, 300, 0, 0, 25, 0});
  w.record(11, 4, 2, 2, {x, 400, 0, 0, 0, 0, 30, 0, 0, 900});
  w.record(5, 0, 1, 99, {80});
  w.record(11, 2, 0, 5, {x, 700, 20, 10});
  w.record(5, 0, 1, 99, {81});
  w.record(5, 0, 4, 21, {1, 2, 3, 4});
  return w;
}

inline Synthetic makeFile(const std::filesystem::path &folder, int64_t targetBytes) {
  Synthetic s;
  s.path = (folder / ("synthetic-" + std::to_string(targetBytes >> 20) + "mb.gem")).string();
  FILE *f = std::fopen(s.path.c_str(), "wb");
  if (f == nullptr) std::abort();
  const std::string head = header();
  std::fwrite(head.data(), 1, head.size(), f);
  s.bytes = static_cast<int64_t>(head.size());
  // Blocks are never cut, so the file may pass the target by less than one block.
  for (int i = 0; s.bytes < targetBytes - 2; ++i) {
    const Writer w = block(i);
    std::fwrite(w.out.data(), 1, w.out.size(), f);
    s.bytes += static_cast<int64_t>(w.out.size());
    s.records += w.records;
  }
  std::fwrite("\xFF\xFF", 1, 2, f);
  s.bytes += 2;
  // The end mark counts, as a walk counts it before stopping.
  s.records += 1;
  std::fclose(f);
  return s;
}

}  // namespace img::bench
