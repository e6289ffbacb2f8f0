// On a terminal gemconv shows a progress bar for an input that takes long, draws it again
// only when its percentage changes (a large metafile reports after each of its records), and
// clears it at the end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/gem_builder.h"
#include "support/temp_dir.h"

namespace {

using namespace img::test;

// Some 30 MB of polylines of 24 vertices: about 290,000 records, enough percentages to
// count the bar's draws.
std::string largeMetafile() {
  std::vector<GemVertex> vertices;
  for (int16_t i = 0; i < 24; ++i) vertices.push_back({static_cast<int16_t>(i * 40), static_cast<int16_t>(i % 5 * 200)});
  const std::string record = GemFile().record(6, vertices).bytes().substr(30);
  std::string bytes = gemHeaderBytes();
  for (size_t i = 0; i < 30000000 / record.size(); ++i) bytes += record;
  return bytes + "\xFF\xFF";
}

size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(GemconvProgress, BarDrawnOnlyWhenItChanges) {
  TempDir dir;
  writeFile(dir.file("large.gem"), largeMetafile());
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::string shown;
  std::thread reader([&] {
    char block[4096];
    for (ssize_t n; (n = read(master, block, sizeof block)) > 0;) shown.append(block, static_cast<size_t>(n));
  });
  const pid_t child = fork();
  if (child == 0) {
    dup2(slave, STDERR_FILENO);
    execl(GEMCONV_PATH, GEMCONV_PATH, dir.file("large.gem").c_str(), "-o", dir.file("large.svg").c_str(), nullptr);
    _exit(127);
  }
  close(slave);
  // A fast machine converts the file within the bar's delay: pausing gemconv now and then
  // stretches its run past the delay wherever the import stands.
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    kill(child, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    kill(child, SIGCONT);
  }
  ASSERT_EQ(ended, child);
  reader.join();  // the terminal's other end closes when gemconv ends
  close(master);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  const size_t draws = count(shown, "\r[");
  EXPECT_GE(draws, 1u) << "no bar in " << shown.size() << " bytes";
  EXPECT_LE(draws, 101u) << "one draw per percentage at most";
  EXPECT_NE(shown.find("100%"), std::string::npos);
  EXPECT_EQ(shown.substr(shown.size() >= 4 ? shown.size() - 4 : 0), "\r\033[K") << "the bar is not cleared";
}

}  // namespace
