// Imports and container opens whose counts ask for huge memory, run in a child process under
// an address-space limit of 256 MB: they fail or finish with their result codes, and nothing
// aborts. (AddressSanitizer reserves far more address space than that: skipped there.)
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "im_gem2.h"
#include "im_gem2/driver.h"
#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "support/cfb_builder.h"
#include "support/gem_builder.h"
#include "support/temp_dir.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

constexpr rlim_t kAddressSpace = 256u << 20;

// Runs `body` in a child under the limit; its result (0 to 255) is the child's exit status,
// and -1 means the child ended by a signal (an abort).
int underLimit(const std::function<int()> &body) {
  // Empties the output buffers before the fork; otherwise text still waiting in them would be
  // copied into the child and could be printed twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{kAddressSpace, kAddressSpace};
    // Without the limit the result would mean nothing, so the child ends with 250, a code of its
    // own.
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(250);
    std::freopen("/dev/null", "w", stdout);  // the allocation failure message
    // _exit leaves without running the parent's exit handlers or static destructors in the child.
    // Only eight bits of the status reach the parent, so a result of 256 would arrive as 0.
    _exit(body() & 0xFF);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs one import from setup to clean-up and returns its result code, or 200 when no setup could
// be made. The output goes to /dev/null, since only the code matters. The status block is handed
// over by address and must live until ImportFile returns.
int importFile(const std::string &path) {
  void *setup = xCreateSetup(nullptr, nullptr, nullptr);
  if (setup == nullptr) return 200;
  StatusBlock status{};
  InterpretStructure interpret{};
  interpret.setupHandle = setup;
  interpret.statusBlock = &status;
  const int result = ImportFile(nullptr, "/dev/null", "trace", path.c_str(), &interpret);
  xDestroySetup(setup);
  return result;
}

class AddressSpaceLimit : public testing::Test {
 protected:
  // Skipping in SetUp keeps the test bodies from running at all.
  void SetUp() override {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
  }
  img::test::TempDir dir;
};

TEST_F(AddressSpaceLimit, ImportsWithHugeCountsEndWithTheirCodes) {
  using img::test::GemFile;
  struct Case {
    const char *name;
    std::string bytes;
  };
  // Each record announces 32767 items, the largest signed 16-bit number, in at least one of its
  // counts, and carries five values at most.
  const Case cases[] = {
      {"polyline-count", GemFile().recordWithCounts(6, 32767, 0, 0, {1, 2, 3, 4}).bytes()},
      {"filled-area-count", GemFile().recordWithCounts(9, 32767, 32767, 0, {1, 2, 3, 4}).end().bytes()},
      {"text-count", GemFile().recordWithCounts(8, 1, 32767, 0, {10, 10, 'A'}).bytes()},
      {"justified-count", GemFile().recordWithCounts(11, 2, 32767, 10, {1, 1, 2, 2, 'B'}).bytes()},
      {"escape-skip", GemFile().recordWithCounts(5, 0, 32767, 23, {}).bytes()},
      {"perimeter-integers", GemFile().recordWithCounts(104, 0, 32767, 0, {1}).bytes()},
  };
  for (const Case &c : cases) {
    const std::string path = dir.file(std::string(c.name) + ".gem");
    img::test::writeFile(path, c.bytes);
    // The expected code comes from the same import without the limit, masked like an exit status.
    // The empty child is run first to prove that fork and limit work; if not, -2 is expected,
    // which underLimit cannot return, so the comparison fails. An abort gives -1 and cannot match
    // a masked code either.
    const int unlimited = underLimit([&] { return 0; }) == 0 ? (importFile(path) & 0xFF) : -2;
    EXPECT_EQ(underLimit([&] { return importFile(path); }), unlimited) << c.name;
  }
}

TEST_F(AddressSpaceLimit, ContainersWithHugeCountsAreRefused) {
  // A small valid container is the base. Each case changes a single count in it, so a refusal can
  // only come from that count.
  img::test::CfbBuilder builder;
  builder.chainChildren(0, {builder.addStream("Data", std::string(100, 'd'))});
  const std::string valid = builder.build();
  struct Patch {
    const char *name;
    size_t offset;
    uint32_t value;
  };
  const Patch patches[] = {
      {"fat-sectors", 44, 0x7FFFFFFFu},   {"fat-sectors-max", 44, 0xFFFFFFFFu},
      {"difat-sectors", 72, 0xFFFFFFFFu}, {"minifat-sectors", 64, 0x7FFFFFFFu},
      {"minifat-sectors-max", 64, 0xFFFFFFFFu},
  };
  for (const Patch &p : patches) {
    std::string bytes = valid;
    // Stores the value lowest byte first: 0x7FFFFFFF at offset 44 becomes FF FF FF 7F in bytes 44
    // to 47.
    for (int i = 0; i < 4; ++i) bytes[p.offset + i] = static_cast<char>(p.value >> (8 * i));
    const std::string path = dir.file(std::string(p.name) + ".cfb");
    img::test::writeFile(path, bytes);
    const int outcome = underLimit([&] {
      // tavOpen is given a writable, terminated copy of the path.
      std::vector<char> name(path.begin(), path.end());
      name.push_back('\0');
      void *file = tavOpen(name.data(), nullptr, TAV_OPEN_READ);
      // The expected 0 means that the file opened but its root storage was refused. A file that
      // does not open gives 100, a root that opens gives 1, and an abort gives -1, so each wrong
      // outcome can be told apart.
      if (file == nullptr) return 100;
      void *root = tavOpenStorage(file, "Root Entry");
      const int opened = root != nullptr ? 1 : 0;
      if (root != nullptr) tavCloseStorage(root);
      tavClose(file);
      return opened;
    });
    EXPECT_EQ(outcome, 0) << p.name << ": refused without aborting";
  }
}

TEST_F(AddressSpaceLimit, HugeMemoryHandlesFailCleanly) {
  // 0xF0000000 bytes is 15 times the limit, so the request cannot be met. Each allocator must
  // answer with null inside the child and not end it.
  EXPECT_EQ(underLimit([] { return GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, 0xF0000000u) == nullptr ? 0 : 1; }), 0);
  EXPECT_EQ(underLimit([] { return memalloc(0xF0000000u) == nullptr ? 0 : 1; }), 0);
}

}  // namespace
