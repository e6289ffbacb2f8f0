// Opening files by name: the open flags and the mode each gives, the existence test and
// removal, adopted C streams, and the process's own "stdin" and "stdout".
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "im_gem2/tavio.h"
#include "support/temp_dir.h"
#include "tavio/stream_fixtures.h"

using namespace img::test;

namespace {

struct FlagsCase {
  uint32_t flags;
  bool opensMissing;  // creates a file that was not there
  bool truncates;     // an existing file starts empty
  bool writesStick;   // written bytes reach the file at close
};

constexpr FlagsCase kFlagCases[] = {
    {0x0000, false, false, false},  // "r"
    {0x0001, true, true, true},     // "w+"
    {0x0002, false, false, true},   // "r+"
    {0x0003, false, false, true},   // "r+"
    {0x0081, true, true, true},     // low byte nonzero, bit 0x2 clear: "w+"
    {0x1000, true, true, true},     // create: "w+" whatever the low byte
    {0x1001, true, true, true},     // "w+", writable
    {0x1002, true, true, true},     // create wins over bit 0x2
};

TEST(StreamOpen, FlagsChooseTheFileMode) {
  TempDir dir;
  for (const FlagsCase &c : kFlagCases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
    std::string missing = dir.file("missing");
    void *none = tavOpen(missing.data(), nullptr, c.flags);
    EXPECT_EQ(none != nullptr, c.opensMissing);
    if (none != nullptr) {
      EXPECT_EQ(tavClose(none), 0);
    }
    std::remove(missing.c_str());

    std::string name = dir.file("existing");
    writeFile(name, "abcdef");
    StreamGuard s(tavOpen(name.data(), nullptr, c.flags));
    ASSERT_NE(s.stream, nullptr);
    const StreamRecord &r = recordOf(s);
    EXPECT_EQ(r.openFlags, c.flags);
    EXPECT_EQ(r.namedFile, 1u);
    EXPECT_EQ(r.lineFormat, TAV_LINE_LF);
    EXPECT_EQ(r.length, c.truncates ? 0 : 6);
    char got[6] = {};
    EXPECT_EQ(tavRead(s, got, 3), c.truncates ? 0 : 3);
    if (!c.truncates) {
      EXPECT_EQ(std::string(got, 3), "abc");
    }
    EXPECT_EQ(tavWrite(s, "XY", 2), 2);  // goes into the buffer in every mode
    const int32_t closed = s.close();
    const std::string expected = c.writesStick ? (c.truncates ? "XY" : "abcXYf") : (c.truncates ? "" : "abcdef");
    EXPECT_EQ(readFile(name), expected);
    // A read-only file cannot take the pending bytes: the final flush fails.
    EXPECT_EQ(closed, c.flags == 0 ? -1 : 0);
  }
}

TEST(StreamOpen, ExistenceTestAndRemovalOpenNothing) {
  TempDir dir;
  std::string name = dir.file("here");
  std::string missing = dir.file("gone");
  writeFile(name, "x");
  EXPECT_EQ(tavOpen(missing.data(), nullptr, TAV_OPEN_EXISTS), TAV_NOT_FOUND);
  void *found = tavOpen(name.data(), nullptr, TAV_OPEN_EXISTS);
  EXPECT_NE(found, nullptr);
  EXPECT_NE(found, TAV_NOT_FOUND);

  EXPECT_EQ(tavOpen(missing.data(), nullptr, TAV_OPEN_REMOVE), reinterpret_cast<void *>(0));
  EXPECT_EQ(tavOpen(name.data(), nullptr, TAV_OPEN_REMOVE), reinterpret_cast<void *>(1));
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_EQ(tavOpen(nullptr, nullptr, TAV_OPEN_REMOVE), reinterpret_cast<void *>(0));
  EXPECT_EQ(tavOpen(nullptr, nullptr, TAV_OPEN_EXISTS), TAV_NOT_FOUND);
}

TEST(StreamOpen, MissingFileOrDescriptorFails) {
  TempDir dir;
  std::string missing = dir.file("none");
  EXPECT_EQ(tavOpen(missing.data(), nullptr, 0), nullptr);
  EXPECT_EQ(tavOpen(nullptr, nullptr, 0), nullptr);      // memory needs a descriptor
  EXPECT_EQ(tavOpen(nullptr, nullptr, TAV_OPEN_ADOPT), nullptr);
  OpenDescriptor noFile{};
  EXPECT_EQ(tavOpen(nullptr, &noFile, TAV_OPEN_ADOPT), nullptr);
}

TEST(StreamOpen, AdoptedFileIsBufferedAndLeftOpen) {
  CountingFile file("hello world");
  OpenDescriptor d = file.adopt();
  void *s = tavOpen(nullptr, &d, TAV_OPEN_ADOPT);
  ASSERT_NE(s, nullptr);
  const StreamRecord &r = recordOf(s);
  EXPECT_EQ(r.handedIn, 1u);
  EXPECT_EQ(r.namedFile, 0u);
  EXPECT_EQ(r.length, 11);
  char got[5];
  EXPECT_EQ(tavRead(s, got, 5), 5);
  EXPECT_EQ(std::string(got, 5), "hello");
  EXPECT_EQ(tavWrite(s, "!", 1), 1);
  EXPECT_EQ(tavClose(s), 0);
  EXPECT_EQ(file.data, "hello!world");
  // Still open: the stream library did not close it.
  EXPECT_EQ(std::fputc('x', file.file), 'x');
}

// Runs `body` in a child process whose standard input and output are pipes; returns what
// the child wrote to its standard output.
template <typename Body>
std::string runWithPipes(const std::string &input, Body body) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return "pipe failed";
  // Whatever this process still holds for its standard output goes out now, not later into
  // the child's pipe, where it would be taken for what the child wrote.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    _exit(body());
  }
  close(in[0]);
  close(out[1]);
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0) return "write failed";
  close(in[1]);
  std::string output;
  char chunk[4096];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) output.append(chunk, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) output += "<child failed>";
  return output;
}

TEST(StreamOpen, StdoutAndStdinWorkOverPipes) {
  std::string written = runWithPipes("", [] {
    char name[] = "stdout";
    void *s = tavOpen(name, nullptr, 1);
    if (s == nullptr) return 1;
    std::string big(20000, 'z');  // more than one buffer
    if (tavWrite(s, "out:", 4) != 4 || tavWrite(s, big.data(), 20000) != 20000) return 2;
    return tavClose(s) == 0 ? 0 : 3;  // closes the process's standard output
  });
  EXPECT_EQ(written, "out:" + std::string(20000, 'z'));

  std::string echoed = runWithPipes("first\nsecond\n", [] {
    char in[] = "stdin", out[] = "stdout";
    void *r = tavOpen(in, nullptr, 0);
    void *w = tavOpen(out, nullptr, 1);
    if (r == nullptr || w == nullptr) return 1;
    char line[32];
    for (int32_t n; (n = tavReadLine(r, line, 31)) >= 0;) tavWriteLine(w, line, static_cast<uint32_t>(n));
    tavClose(r);
    return tavClose(w) == 0 ? 0 : 2;
  });
  EXPECT_EQ(echoed, "first\nsecond\n");
}

}  // namespace
