// The host's side of the status protocol: messages and errors in words on standard error,
// a progress bar on a terminal, and cancelling on Ctrl-C.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace gemconv {

class StatusReporter {
 public:
  StatusReporter(bool quiet, bool progressBar);

  // Starts the reports of one input.
  void begin(const std::string &inputName);
  // Ends the reports of one input (clears the progress bar).
  void end();

  // Error codes (kind 3) received for the current input, in order.
  const std::vector<int32_t> &errors() const { return errors_; }
  // Shows the errors received, in words. They are held until the import has ended, so that
  // an input found unreadable or no metafile afterwards is named as such alone.
  void showErrors() const;
  static bool cancelRequested();

  // The status callback handed to the filter; the context is the reporter's address.
  static int callback(uint64_t context, int32_t kind, int32_t code, int32_t a, int32_t b, int32_t cls,
                      int64_t *args);

  // Installs the Ctrl-C handler: the first Ctrl-C asks the running import to stop, a second
  // one ends the program.
  static void installInterruptHandler();
  // A file the second Ctrl-C removes before the program ends (the picture being written in
  // place, so that no empty or partial picture is left under its name); null: none.
  static void removeOnSecondInterrupt(const char *path);

 private:
  int onReport(int32_t kind, int32_t code, int32_t a);
  void drawProgress(int32_t percent);
  void clearProgress();

  bool quiet_;
  bool drawsBar_;  // a progress bar may appear: on a terminal, unless quiet
  bool barShown_ = false;
  int32_t shownPercent_ = -1;  // what the bar shows, or what the last look found; -1: nothing
  std::string input_;
  std::vector<int32_t> errors_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace gemconv
