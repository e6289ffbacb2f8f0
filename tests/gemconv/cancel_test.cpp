// Ctrl-C while gemconv converts: the run ends cleanly with exit code 130, through the
// filter's own cancel (the status callback answers the progress report and question 61),
// and leaves no file behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

TEST(GemconvCancel, InterruptEndsTheRunCleanly) {
  TempDir dir;
  fs::create_directory(dir.file("out"));
  writeFile(dir.file("large.gem"), largeMetafile(30));
  const std::string output = dir.file("out/large.svg");
  const std::string errors = dir.file("errors.txt");

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!freopen(errors.c_str(), "w", stderr)) _exit(126);
    execl(GEMCONV_PATH, GEMCONV_PATH, dir.file("large.gem").c_str(), "-o", output.c_str(), nullptr);
    _exit(127);
  }
  // The output appears once gemconv handles Ctrl-C and the driver has opened its device.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool ended = false;
  while (folderIsEmpty(dir.file("out")) && std::chrono::steady_clock::now() < deadline) {
    if (waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(ended) << "gemconv ended before it could be interrupted: " << readFile(errors);
  ASSERT_EQ(kill(child, SIGINT), 0);
  ASSERT_EQ(waitpid(child, &status, 0), child);

  ASSERT_TRUE(WIFEXITED(status)) << "gemconv was killed by the signal instead of cancelling";
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_NE(readFile(errors).find("cancelled"), std::string::npos) << readFile(errors);
  EXPECT_TRUE(folderIsEmpty(dir.file("out")));  // neither the picture nor a temporary file
}

}  // namespace
