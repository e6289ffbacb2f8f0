// A fuzzed script of creates, writes, seeks and closes builds a container; the reader must
// then find exactly the tree and the bytes the script wrote.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "im_gem2/platform.h"
#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "support/fuzz_input.h"

namespace {

// Keeps a tree of Node in memory in step with a container file. Each step picks one of six
// operations, applied to the library first and then to the model. The stack of open storages and
// the single open stream decide where an operation lands; a write, seek or close with nothing to
// act on does nothing. At the end everything is closed from the inside out, the file is reopened
// for reading and the model is walked against it. A disagreement prints its reason and traps.
constexpr size_t kMaxOperations = 64;
// Counts the root, so at most three storages are nested below it.
constexpr size_t kMaxDepth = 4;
constexpr uint32_t kMaxWrite = 9000;  // spans the 4096-byte mini-stream cutoff

struct Node {
  bool isStorage = true;
  std::string bytes;  // streams
  std::map<std::string, std::unique_ptr<Node>> children;  // keyed by upper-cased name
  std::string name;
};

// Folds ASCII letters only and leaves other bytes as they are. The result is the key for
// duplicates, so "Data" and "DATA" collide.
std::string upper(std::string name) {
  for (char &c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

[[noreturn]] void mismatch(const char *what) {
  std::fprintf(stderr, "round trip: %s\n", what);
  __builtin_trap();
}

// Reads back what the model holds under `storage`.
void check(void *storage, const Node &node) {
  for (const auto &[key, child] : node.children) {
    if (child->isStorage) {
      void *sub = tavOpenStorage(storage, child->name.c_str());
      if (sub == nullptr) mismatch("a storage written is not found");
      check(sub, *child);
      tavCloseStorage(sub);
      continue;
    }
    void *stream = tavOpenStream(storage, child->name.c_str());
    if (stream == nullptr) mismatch("a stream written is not found");
    std::string read;
    char buffer[5000];
    for (int32_t got; (got = tavRead(stream, buffer, sizeof buffer)) > 0;) {
      read.append(buffer, static_cast<size_t>(got));
      // Once more bytes have come than the model holds the comparison must fail, so there is no
      // need to read on.
      if (read.size() > child->bytes.size()) break;
    }
    tavCloseStream(stream);
    if (read != child->bytes) mismatch("a stream reads back other bytes than were written");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  img::fuzz::FuzzInput input(data, size);
  char path[] = "/tmp/img-fuzz-cfb-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  close(fd);

  void *file = tavOpen(path, nullptr, TAV_OPEN_READWRITE);
  void *root = file != nullptr ? tavCreateStorage(file, nullptr, "Root Entry") : nullptr;
  if (root == nullptr) {
    if (file != nullptr) tavClose(file);
    unlink(path);
    return 0;
  }
  Node model;
  // The open storages from the root down, with their model nodes.
  std::vector<std::pair<void *, Node *>> storages = {{root, &model}};
  void *stream = nullptr;
  Node *streamNode = nullptr;
  size_t streamPosition = 0;
  // Does nothing when no stream is open. Clearing the pointer makes later writes and seeks skip
  // until another stream is created.
  auto closeStream = [&] {
    if (stream != nullptr) tavCloseStream(stream);
    stream = nullptr;
    streamNode = nullptr;
  };

  for (size_t step = 0; step < kMaxOperations && input.remaining() > 0; ++step) {
    const uint8_t op = input.byte() % 6;
    if (op <= 1) {  // create a stream (0) or a storage (1) in the innermost open storage
      std::string name = input.text();
      name = name.substr(0, name.find('\0'));  // the name the library sees
      // The limit lies above the 31 characters allowed, so names of 32 to 40 still reach the
      // library and test that it refuses them.
      if (name.size() > 40) name.resize(40);
      if (op == 1 && storages.size() >= kMaxDepth) continue;
      closeStream();
      // These refer into the vector's last element, which the push_back below may move, so they
      // must not be used after it.
      auto &[storage, node] = storages.back();
      void *made = op == 0 ? tavCreateStream(storage, name.c_str()) : tavCreateStorage(file, storage, name.c_str());
      const bool valid = !name.empty() && name.size() <= 31 &&
                         node->children.count(upper(name)) == 0;
      if (!valid) {
        if (made != nullptr && name.size() > 31) mismatch("a name over 31 characters was taken");
        if (made != nullptr && node->children.count(upper(name)) != 0) mismatch("a duplicate name was taken");
        // An empty name may be refused or taken. If it is taken, the new object is closed at once
        // and stays out of the model.
        if (made != nullptr) op == 0 ? (void)tavCloseStream(made) : (void)tavCloseStorage(made);
        continue;
      }
      if (made == nullptr) mismatch("a valid name was refused");
      auto child = std::make_unique<Node>();
      child->isStorage = op == 1;
      child->name = name;
      // Moving the unique_ptr into the map leaves the Node where it is, so this pointer stays good
      // while the model lives.
      Node *added = child.get();
      node->children[upper(name)] = std::move(child);
      if (op == 0) {
        stream = made;
        streamNode = added;
        streamPosition = 0;
      } else {
        storages.push_back({made, added});
      }
    } else if (op == 2 && stream != nullptr) {  // write
      const uint32_t count = input.u16() % kMaxWrite;
      const uint8_t seed = input.byte();
      std::string bytes(count, '\0');
      // Steps of 7 wrap within a byte: seed 250 gives 250, 1, 8.
      for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(seed + i * 7);
      if (tavWrite(stream, bytes.data(), static_cast<int32_t>(count)) != static_cast<int32_t>(count))
        mismatch("a write was cut short");
      std::string &held = streamNode->bytes;
      // With 10 bytes held and the position at 4, writing 3 replaces bytes 4 to 6 and keeps the
      // length; writing 9 grows it to 13.
      if (held.size() < streamPosition + count) held.resize(streamPosition + count);
      held.replace(streamPosition, count, bytes);
      streamPosition += count;
    } else if (op == 3 && stream != nullptr) {  // seek within what was written
      const size_t length = streamNode->bytes.size();
      // The extra one lets the target be the very end, where the next write appends.
      const size_t target = length == 0 ? 0 : input.u16() % (length + 1);
      if (tavSeek(stream, static_cast<int32_t>(target), TAV_SEEK_START) != static_cast<int32_t>(target)) mismatch("a seek failed");
      streamPosition = target;
    } else if (op == 4) {
      closeStream();
    } else if (op == 5 && storages.size() > 1) {  // close the innermost sub-storage
      closeStream();
      tavCloseStorage(storages.back().first);
      storages.pop_back();
    }
  }
  closeStream();
  while (storages.size() > 1) {
    tavCloseStorage(storages.back().first);
    storages.pop_back();
  }
  if (tavCloseStorage(root) != 0) mismatch("closing the root failed");
  tavClose(file);

  // Opening by path again makes the check read the file through a new handle, after the writer has
  // closed.
  void *reread = tavOpen(path, nullptr, TAV_OPEN_READ);
  void *readRoot = reread != nullptr ? tavOpenStorage(reread, "Root Entry") : nullptr;
  if (readRoot == nullptr) mismatch("the written container does not open");
  check(readRoot, model);
  tavCloseStorage(readRoot);
  tavClose(reread);
  // Reached only when all checks pass; a mismatch traps earlier and leaves the container on disk.
  unlink(path);
  return 0;
}
