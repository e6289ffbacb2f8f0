#include "status_reporter.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "messages.h"

namespace gemconv {

namespace {

constexpr int32_t kProgress = 0;
constexpr int32_t kMessage = 1;
constexpr int32_t kQuestion = 2;
constexpr int32_t kError = 3;
constexpr int32_t kProgressRange = -1;
constexpr int32_t kStopQuestion = 61;
// An import that takes longer than this gets a progress bar on a terminal.
constexpr auto kProgressDelay = std::chrono::milliseconds(300);
constexpr int kBarWidth = 30;

volatile sig_atomic_t interrupted = 0;
// The path the second Ctrl-C removes, copied here because the handler may not allocate.
char pathToRemove[4096];
volatile sig_atomic_t havePathToRemove = 0;

void onInterrupt(int) {
  if (interrupted == 0) {
    interrupted = 1;  // the first Ctrl-C asks the import to stop
    return;
  }
  // The second one ends the program at once, as the signal's default does.
  if (havePathToRemove != 0) unlink(pathToRemove);
  // SIGINT is blocked while its own handler runs, so the raised signal takes effect, with the
  // default action, when the handler returns.
  signal(SIGINT, SIG_DFL);
  raise(SIGINT);
}

}  // namespace

StatusReporter::StatusReporter(bool quiet, bool progressBar)
    : quiet_(quiet), drawsBar_(progressBar && !quiet) {}

void StatusReporter::installInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  // The flags stay zero, so the handler remains installed after the first signal and can see the
  // second.
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

void StatusReporter::removeOnSecondInterrupt(const char *path) {
  // Cleared before the copy and set after it, so the handler cannot unlink a half-written path. A
  // null or overlong path leaves nothing to remove.
  havePathToRemove = 0;
  if (path == nullptr || std::strlen(path) >= sizeof pathToRemove) return;
  std::strcpy(pathToRemove, path);
  havePathToRemove = 1;
}

bool StatusReporter::cancelRequested() { return interrupted != 0; }

void StatusReporter::begin(const std::string &inputName) {
  input_ = inputName;
  errors_.clear();
  shownPercent_ = -1;
  started_ = std::chrono::steady_clock::now();
}

void StatusReporter::end() { clearProgress(); }

void StatusReporter::showErrors() const {
  if (quiet_) return;
  for (const int32_t code : errors_)
    std::fprintf(stderr, "gemconv: %s: filter reports: %s\n", input_.c_str(), describeResult(code).c_str());
}

int StatusReporter::callback(uint64_t context, int32_t kind, int32_t code, int32_t a, int32_t, int32_t,
                             int64_t *) {
  auto *reporter = reinterpret_cast<StatusReporter *>(static_cast<uintptr_t>(context));
  if (reporter == nullptr) return 0;
  // The report after every record, when no bar is drawn: only a Ctrl-C changes the answer.
  if (kind == kProgress && code != kProgressRange && !reporter->drawsBar_) return cancelRequested() ? 1 : 0;
  return reporter->onReport(kind, code, a);
}

int StatusReporter::onReport(int32_t kind, int32_t code, int32_t a) {
  switch (kind) {
    case kProgress:
      if (code == kProgressRange) return 0;
      drawProgress(a);
      return cancelRequested() ? 1 : 0;  // non-zero asks to stop; question 61 confirms
    case kQuestion:
      return code == kStopQuestion && cancelRequested() ? 1 : 0;
    case kMessage:
      // Wiping the bar first keeps the note from being appended to it; a later progress report
      // draws it again.
      clearProgress();
      if (!quiet_) std::fprintf(stderr, "gemconv: %s: note: %s\n", input_.c_str(), describeMessage(code).c_str());
      return 0;
    case kError:
      errors_.push_back(code);
      return 0;
    default:
      return 0;
  }
}

// The bar is drawn again only when its percentage changes: a large metafile reports after
// each of its records, and a write to a terminal costs more than replaying a record.
void StatusReporter::drawProgress(int32_t percent) {
  if (!drawsBar_) return;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  if (percent == shownPercent_) return;
  shownPercent_ = percent;  // before the delay, the clock is read once per percentage too
  if (!barShown_ && std::chrono::steady_clock::now() - started_ < kProgressDelay) return;
  const int filled = percent * kBarWidth / 100;
  char bar[kBarWidth + 1];
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kBarWidth] = '\0';
  std::fprintf(stderr, "\r[%s] %3d%% %s", bar, static_cast<int>(percent), input_.c_str());
  std::fflush(stderr);
  barShown_ = true;
}

void StatusReporter::clearProgress() {
  shownPercent_ = -1;
  if (!barShown_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  barShown_ = false;
}

}  // namespace gemconv
