// Ctrl-C while gemconv converts: the run ends cleanly with exit code 130, through the
// filter's own cancel (the status callback answers the progress report and question 61),
// and leaves no file behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>

#include "support/gem_builder.h"
#include "support/temp_dir.h"

namespace {

using namespace img::test;
namespace fs = std::filesystem;

// A metafile of about `megabytes` MB: polylines of 100 vertices.
std::string largeMetafile(int megabytes) {
  std::vector<GemVertex> vertices;
  for (int16_t i = 0; i < 100; ++i) vertices.push_back({static_cast<int16_t>(i * 9), static_cast<int16_t>(i % 7 * 100)});
  const std::string record = GemFile().record(6, vertices).bytes().substr(30);
  std::string bytes = gemHeaderBytes();
  const size_t count = static_cast<size_t>(megabytes) * 1000000 / record.size();
  bytes.reserve(bytes.size() + count * record.size() + 2);
  for (size_t i = 0; i < count; ++i) bytes += record;
  return bytes + "\xFF\xFF";
}

bool folderIsEmpty(const fs::path &folder) { return fs::directory_iterator(folder) == fs::directory_iterator(); }

// Starts gemconv converting `input` to `output` and interrupts it `interrupts` times, back
// to back, once the driver has opened its output (so the handler is in place and the filter
// runs); the wait status, and what gemconv printed.
struct Interrupted {
  int status = 0;
  std::string errors;
};

Interrupted interruptConversion(const TempDir &dir, const std::string &input, const std::string &output,
                                int interrupts) {
  const std::string errors = dir.file("errors.txt");
  const fs::path folder = fs::path(output).parent_path();
  const auto before = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
  Interrupted result;
  const pid_t child = fork();
  if (child < 0) return result;
  if (child == 0) {
    if (!freopen(errors.c_str(), "w", stderr)) _exit(126);
    execl(GEMCONV_PATH, GEMCONV_PATH, input.c_str(), "-o", output.c_str(), nullptr);
    _exit(127);
  }
  // A new output, or the temporary file beside an existing one, appears.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == before &&
         std::chrono::steady_clock::now() < deadline) {
    if (waitpid(child, &result.status, WNOHANG) == child) {
      ADD_FAILURE() << "gemconv ended before it could be interrupted: " << readFile(errors);
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int i = 0; i < interrupts; ++i) kill(child, SIGINT);
  waitpid(child, &result.status, 0);
  result.errors = readFile(errors);
  return result;
}

TEST(GemconvCancel, InterruptEndsTheRunCleanly) {
  TempDir dir;
  fs::create_directory(dir.file("out"));
  writeFile(dir.file("large.gem"), largeMetafile(30));
  const auto run = interruptConversion(dir, dir.file("large.gem"), dir.file("out/large.svg"), 1);
  ASSERT_TRUE(WIFEXITED(run.status)) << "gemconv was killed by the signal instead of cancelling";
  EXPECT_EQ(WEXITSTATUS(run.status), 130);
  EXPECT_NE(run.errors.find("cancelled"), std::string::npos) << run.errors;
  EXPECT_TRUE(folderIsEmpty(dir.file("out")));  // neither the picture nor a temporary file
}

// A second Ctrl-C ends gemconv at once (or merges with the first): either way no new
// picture and no temporary file is left, and an existing picture is kept.
TEST(GemconvCancel, SecondInterruptLeavesNothingBehind) {
  TempDir dir;
  writeFile(dir.file("large.gem"), largeMetafile(30));
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing output" : "new output");
    const fs::path out = dir.file(existing ? "old" : "new");
    fs::create_directory(out);
    if (existing) writeFile((out / "large.svg").string(), "old picture");
    const auto run = interruptConversion(dir, dir.file("large.gem"), (out / "large.svg").string(), 2);
    EXPECT_TRUE((WIFEXITED(run.status) && WEXITSTATUS(run.status) == 130) ||
                (WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT))
        << run.status << " " << run.errors;
    if (existing) {
      EXPECT_EQ(readFile((out / "large.svg").string()), "old picture");
      EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
    } else {
      EXPECT_TRUE(folderIsEmpty(out));
    }
  }
}

}  // namespace
