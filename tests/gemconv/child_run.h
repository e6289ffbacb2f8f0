// Runs gemconv with a standard output of the test's choosing (a file descriptor, or none at
// all) and, when asked, a file size limit: for the cases that runProcess cannot set up.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace img::test {

struct ChildSetup {
  int standardOutput = -2;         // a descriptor for standard output; -1: closed; -2: /dev/null
  long long fileSizeLimit = -1;    // bytes (RLIMIT_FSIZE); -1: none
};

struct ChildResult {
  int exitCode = -1;  // the exit status, or 128 + the signal that ended gemconv
  std::string err;
};

inline ChildResult runGemconvChild(const std::vector<std::string> &args, const ChildSetup &setup, const TempDir &dir) {
  const std::string errors = dir.file(".gemconv-errors");
  std::vector<std::string> all = {GEMCONV_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ChildResult result;
  const pid_t child = fork();
  if (child < 0) return result;
  if (child == 0) {
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
    if (setup.standardOutput == -1) {
      close(STDOUT_FILENO);
    } else {
      const int out = setup.standardOutput == -2 ? open("/dev/null", O_WRONLY) : setup.standardOutput;
      if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
    }
    if (setup.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit), static_cast<rlim_t>(setup.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.err = readFile(errors);
  unlink(errors.c_str());
  return result;
}

}  // namespace img::test
