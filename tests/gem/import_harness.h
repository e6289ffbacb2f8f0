// Whole imports for the interpreter's tests: ImportFile of a copy of the filter library that
// finds its driver next to itself (the real libqv_unx2.so with its trace device, or the
// recording driver of these tests, which writes the same lines), a host that records its status calls, and the
// driver's lines split into what the start-up, each record and the shut-down sent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "im_gem2/filter.h"

namespace img::test {

struct StatusCall {
  int32_t kind, code, a, b, cls;
  bool operator==(const StatusCall &) const = default;
};

// The ways a host hands a metafile over. The host stream refuses a move past its end; the
// lenient one allows it, as a stream over fseek does.
enum class InputSource { kFile, kMemory, kHostStream, kLenientHostStream };
constexpr InputSource kEverySource[] = {InputSource::kFile, InputSource::kMemory, InputSource::kHostStream,
                                        InputSource::kLenientHostStream};
const char *sourceName(InputSource source);

struct ImportOptions {
  InputSource source = InputSource::kFile;
  std::vector<int> answers;  // answers to the status calls in order, then 0
  bool nullCallback = false;
  // Changes the instance before the import (profile palette, font table...).
  std::function<void(FilterInstance &)> setup;
  // Steers the recording driver before the import (tests that need it skip on the trace
  // device).
  std::function<void()> steerDriver;
  std::string fileName;  // empty: a file in the harness's folder
};

struct ImportRun {
  int result = 0;
  std::vector<std::string> lines;   // every line the driver received
  std::vector<StatusCall> status;   // every status call, in order
  // The lines the records sent: after the start-up's last line ("edgeVisibility 1" after the
  // colour table) and before "endPicture", without the after-record checks' "inquireError 1".
  std::vector<std::string> body() const;
  // The same, one group per record: each after-record check ends a group.
  std::vector<std::vector<std::string>> records() const;
  // The status calls of kind 3 (errors), by code.
  std::vector<int32_t> errors() const;
};

// Runs one import of `bytes` on the recording driver.
ImportRun runImport(const std::string &bytes, const ImportOptions &options = {});
// The instance the harness's imports share (it persists between them, as a host's does).
FilterInstance &sharedInstance();
// A fresh instance with the default settings for the imports that follow.
void resetInstance();
// An instance made by the filter's setup from a profile file, for the imports that follow;
// false when the setup refused.
bool instanceFromProfile(const std::string &profile);
// True when the imports run on the real driver library's trace device; false on the
// recording driver, which a test can steer (its answers, its pending errors).
bool onTraceDevice();
// The folder holding the filter copy and its driver.
std::string harnessFolder();
// A function of the recording driver, by name.
void *recordingDriverFunction(const char *name);

}  // namespace img::test
