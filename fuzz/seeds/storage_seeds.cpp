// Seeds of the compound-document target: containers the library itself writes.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "seed_writer.h"

namespace img::fuzz {

namespace {

void stream(void *storage, const char *name, size_t size) {
  void *s = tavCreateStream(storage, name);
  if (s == nullptr) return;
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + size);
  if (size > 0) tavWrite(s, bytes.data(), static_cast<int32_t>(size));
  tavCloseStream(s);
}

// A container with mini and FAT streams and a sub-storage, as the library writes it.
std::string container(size_t big, int many) {
  char path[] = "/tmp/img-fuzz-seed-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  void *file = tavOpen(path, nullptr, TAV_OPEN_READWRITE);
  if (file == nullptr) return {};
  if (void *root = tavCreateStorage(file, nullptr, "Root Entry")) {
    stream(root, "Data", 300);
    stream(root, "Big", big);
    if (void *sub = tavCreateStorage(file, root, "Sub")) {
      stream(sub, "Inner", 70);
      for (int i = 0; i < many; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "S%03d", i);
        stream(sub, name, static_cast<size_t>(i));
      }
      tavCloseStorage(sub);
    }
    tavCloseStorage(root);
  }
  tavClose(file);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(path);
  return bytes;
}

void storageSeeds(SeedWriter &writer) {
  int index = 0;
  for (const auto &[big, many] : {std::pair{size_t{5000}, 3}, std::pair{size_t{20000}, 12}}) {
    const std::string bytes = container(big, many);
    for (uint8_t mode = 0; mode < 2; ++mode) {
      std::vector<uint8_t> seed = {mode};
      putU16(seed, static_cast<uint16_t>(mode ? 512 : 700));
      putText(seed, "S002");
      seed.insert(seed.end(), bytes.begin(), bytes.end());
      if (mode == 0) seed.push_back(0xFF);  // the end marker of a memory block
      writer.add("container-" + std::to_string(index++), seed);
    }
  }
}

const SeedRegistration storage("fuzz_compound_documents", storageSeeds);

}  // namespace

}  // namespace img::fuzz
