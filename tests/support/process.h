// Runs a program and captures what it prints: for tests of the command-line tools.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace img::test {

struct ProcessResult {
  int exitCode = -1;  // the exit status, or 128 + the signal that ended the program
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::map<std::string, std::string> setEnvironment;  // variables to set (others inherited)
  std::vector<std::string> unsetEnvironment;          // variables to remove
  std::string workingDirectory;                       // empty: the current one
  std::string input;                                  // bytes for standard input
};

// Runs argv[0] (a path) with the arguments and waits for it to end.
ProcessResult runProcess(const std::vector<std::string> &argv, const ProcessOptions &options = {});

}  // namespace img::test
