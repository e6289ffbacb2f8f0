// Long random runs of reads (of any size, byte by byte, as values and as lines), writes and
// seeks on file and memory streams, checked step by step against a plain string that models
// the data. Catches buffer bookkeeping faults that single cases miss (stale bytes after a
// refill or a growth, lost write-back, wrong positions).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "im_gem2/tavio.h"
#include "support/temp_dir.h"
#include "tavio/stream_fixtures.h"

using namespace img::test;

namespace {

// The data and position a correct stream would have.
struct Model {
  std::string data;
  size_t position = 0;

  std::string read(size_t n) {
    const size_t got = position < data.size() ? std::min(n, data.size() - position) : 0;
    std::string bytes = data.substr(std::min(position, data.size()), got);
    position += got;
    return bytes;
  }
  void write(const std::string &bytes) {
    if (data.size() < position + bytes.size()) data.resize(position + bytes.size(), '\0');
    data.replace(position, bytes.size(), bytes);
    position += bytes.size();
  }
  // tavReadLine's result and stored characters for a line of at most max characters.
  int32_t readLine(std::string &line, int32_t max) {
    line.clear();
    for (;;) {
      if (static_cast<int32_t>(line.size()) >= max) return max;
      const std::string byte = read(1);
      if (byte.empty()) return -1;
      if (byte[0] == '\n') return static_cast<int32_t>(line.size());
      if (byte[0] == '\r') {
        const std::string after = read(1);
        if (after.empty()) return -1;
        if (after[0] != '\n') position -= 1;
        return static_cast<int32_t>(line.size());
      }
      line += byte[0];
    }
  }
};

// Sizes around the buffer's edges come up often.
int32_t pickSize(std::mt19937 &random) {
  static const int32_t sizes[] = {1, 2, 3, 7, 100, 4095, 4096, 12287, 12288, 12289, 30000};
  return sizes[random() % std::size(sizes)];
}

// Bytes to write: mostly any byte but NUL, with line endings among them.
std::string randomBytes(std::mt19937 &random, size_t n) {
  std::string bytes(n, '\0');
  for (char &c : bytes) {
    const unsigned pick = random() % 64;
    c = pick == 0 ? '\n' : pick == 1 ? '\r' : static_cast<char>(random() % 255 + 1);
  }
  return bytes;
}

void runOperations(void *s, Model &model, std::mt19937 &random, int steps, size_t maxPosition) {
  std::vector<char> buffer(40000);
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE(step);
    switch (random() % 7) {
      case 0: {
        const int32_t n = pickSize(random);
        const std::string expected = model.read(static_cast<size_t>(n));
        ASSERT_EQ(tavRead(s, buffer.data(), n), static_cast<int32_t>(expected.size()));
        ASSERT_EQ(std::string(buffer.data(), expected.size()), expected);
        break;
      }
      case 1: {
        const std::string bytes = randomBytes(random, static_cast<size_t>(pickSize(random)));
        model.write(bytes);
        ASSERT_EQ(tavWrite(s, bytes.data(), static_cast<int32_t>(bytes.size())), static_cast<int32_t>(bytes.size()));
        break;
      }
      case 2: {
        const auto target = static_cast<int32_t>(random() % (maxPosition + 1));
        model.position = static_cast<size_t>(target);
        ASSERT_EQ(tavSeek(s, target, SEEK_SET), target);
        break;
      }
      case 4: {  // a run of one-byte reads, as getc-style readers make them
        const int run = 1 + static_cast<int>(random() % 600);
        for (int i = 0; i < run; ++i) {
          const std::string expected = model.read(1);
          unsigned char byte = 0;
          ASSERT_EQ(tavRead(s, &byte, 1), static_cast<int32_t>(expected.size())) << i;
          if (!expected.empty()) {
            ASSERT_EQ(byte, static_cast<unsigned char>(expected[0])) << i;
          }
        }
        break;
      }
      case 5: {  // values and lines take the bytes from the buffer in their own ways
        if (random() % 2 == 0) {
          const std::string expected = model.read(2);
          uint16_t value = 0;
          ASSERT_EQ(tavReadShort(s, &value, 1), expected.size() == 2 ? 1 : 0);
          if (expected.size() == 2) {
            ASSERT_EQ(value, static_cast<uint16_t>(static_cast<unsigned char>(expected[0]) |
                                                   static_cast<unsigned char>(expected[1]) << 8));
          }
        } else {
          const auto max = 1 + static_cast<int32_t>(random() % 200);
          std::string line;
          const int32_t expected = model.readLine(line, max);
          ASSERT_EQ(tavReadLine(s, buffer.data(), max), expected);
          ASSERT_EQ(std::string(buffer.data(), line.size()), line);
        }
        break;
      }
      default: {
        const auto back = -static_cast<int32_t>(std::min<size_t>(model.position, random() % 20000));
        model.position = static_cast<size_t>(static_cast<int64_t>(model.position) + back);
        ASSERT_EQ(tavSeek(s, back, SEEK_CUR), static_cast<int32_t>(model.position));
        break;
      }
    }
    ASSERT_EQ(tavSeek(s, 0, SEEK_CUR), static_cast<int32_t>(model.position));
  }
}

// A file of fewer than `limit` bytes of `fill`, a random count of them, and its model.
Model modelFile(const std::string &name, std::mt19937 &random, uint32_t limit, char fill) {
  Model model;
  model.data.assign(static_cast<size_t>(random() % limit), fill);
  writeFile(name, model.data);
  return model;
}

TEST(StreamModel, FileStreamAgreesWithTheModel) {
  TempDir dir;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::string name = dir.file("model" + std::to_string(seed));
    Model model = modelFile(name, random, 50000, 'i');
    StreamGuard s(tavOpen(name.data(), nullptr, TAV_OPEN_UPDATE));
    ASSERT_NE(s.stream, nullptr);
    runOperations(s, model, random, 400, 80000);
    ASSERT_EQ(s.close(), 0);
    ASSERT_EQ(readFile(name), model.data);
  }
}

// Seeks from the end between runs of other operations: the end counts the bytes still in the
// buffer, a target before the start fails, one past the end reads nothing and is written at.
TEST(StreamModel, FileStreamSeeksFromTheEndAgreeWithTheModel) {
  TempDir dir;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed + 200);
    std::string name = dir.file("end" + std::to_string(seed));
    Model model = modelFile(name, random, 30000, 'e');
    StreamGuard s(tavOpen(name.data(), nullptr, TAV_OPEN_UPDATE));
    ASSERT_NE(s.stream, nullptr);
    for (int round = 0; round < 30; ++round) {
      SCOPED_TRACE(round);
      runOperations(s, model, random, 20, 60000);
      const auto size = static_cast<int32_t>(model.data.size());
      const int32_t offsets[] = {0, -1, -static_cast<int32_t>(random() % 15000), 1 + static_cast<int32_t>(random() % 5000)};
      const int32_t offset = offsets[random() % std::size(offsets)];
      if (size + int64_t{offset} < 0) {
        ASSERT_EQ(tavSeek(s, offset, SEEK_END), -1);
        ASSERT_EQ(tavSeek(s, static_cast<int32_t>(model.position), SEEK_SET), static_cast<int32_t>(model.position));
        continue;
      }
      model.position = static_cast<size_t>(size + offset);
      ASSERT_EQ(tavSeek(s, offset, SEEK_END), size + offset);
    }
    ASSERT_EQ(s.close(), 0);
    ASSERT_EQ(readFile(name), model.data);
  }
}

TEST(StreamModel, MemoryStreamAgreesWithTheModel) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed + 100);
    CallerBlock block(64);
    OpenDescriptor d = block.descriptor(1000 + seed);
    StreamGuard s(tavOpen(nullptr, &d, TAV_OPEN_CREATE_WRITE));
    Model model;
    runOperations(s, model, random, 400, 80000);
    ASSERT_EQ(s.close(), 0);
    // Memory streams hold only what was written up to the last write, then the marker; the
    // model's data ends at its highest write too.
    ASSERT_EQ(block.bytes(model.data.size() + 1), model.data + "\xFF");
  }
}

}  // namespace
