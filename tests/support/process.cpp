/*
 * Starts a program with its three standard streams on pipes, feeds it the input, then collects
 * both outputs until they close and reaps the child. If the pipes cannot be made, the result keeps
 * its default exit code of -1.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace img::test {

namespace {

void closeBoth(int pipe[2]) {
  if (pipe[0] >= 0) close(pipe[0]);
  if (pipe[1] >= 0) close(pipe[1]);
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string> &argv, const ProcessOptions &options) {
  ProcessResult result;
  // The -1 marks let closeBoth() skip pipes that were not opened when an earlier one failed.
  int out[2] = {-1, -1}, err[2] = {-1, -1}, in[2] = {-1, -1};
  if (pipe(out) != 0 || pipe(err) != 0 || pipe(in) != 0) {
    closeBoth(out), closeBoth(err), closeBoth(in);
    return result;
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0), dup2(out[1], 1), dup2(err[1], 2);
    // The child must drop its copy of in[1] too, or its standard input would not reach
    // end-of-file.
    closeBoth(out), closeBoth(err), closeBoth(in);
    for (const auto &name : options.unsetEnvironment) unsetenv(name.c_str());
    for (const auto &[name, value] : options.setEnvironment) setenv(name.c_str(), value.c_str(), 1);
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
    std::vector<char *> args;
    for (const auto &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the parent's exit handlers and buffered output
    // copied by fork.
    _exit(127);
  }
  // While the parent held these write ends open, the reads below would not see end-of-file.
  close(out[1]), close(err[1]), close(in[0]);
  out[1] = err[1] = in[0] = -1;
  // Standard input is written whole up front; the tools read it only when asked to.
  size_t written = 0;
  while (written < options.input.size()) {
    const ssize_t n = write(in[1], options.input.data() + written, options.input.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  close(in[1]);
  in[1] = -1;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string *sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll ignores negative descriptors, so the other stream can go on alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by signal 9 gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace img::test
