// A driver table for the bridge's tests: it records every call it receives as a line of text,
// answers with scripted statuses and raises scripted pending errors.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "im_gem2.h"

namespace img::test {

struct TestDriver {
  void **libraryRecordSlot = &libraryRecord;  // the context's first field
  void *libraryRecord = nullptr;

  std::vector<std::string> calls;
  int32_t openStatus = 0;
  int32_t closeStatus = 0;
  // A pending error raised when the named operation is called.
  std::map<std::string, drvError> errorAfter;
  bool pending = false;
  drvError error{};
  DrvPoint viewport[2] = {};  // the last rectangle deviceViewport received, bytes and all

  void *table[DRV_TABLE_SIZE] = {};
  DriverHandle handle{nullptr, this, table};

  TestDriver();
  void raiseAfter(const std::string &operation, int16_t number, int16_t detail = 0) {
    errorAfter[operation] = drvError{number, detail, {}};
  }
  void record(const std::string &operation, const std::string &arguments = "");
};

// One status call as the host's callback saw it.
struct StatusCall {
  int32_t kind, code, a, b, cls;
  bool hasValues;
  std::vector<int64_t> values;  // the ten values when given
};

// A host: records status calls and answers each with the next scripted answer (then 0).
struct TestHost {
  std::vector<StatusCall> calls;
  std::vector<int> answers;
  StatusBlock block{};

  TestHost();
};

// A zero-filled instance whose status block and driver are the given ones (either may be null).
std::unique_ptr<FilterInstance> makeInstance(TestHost *host, TestDriver *driver);

// Fills the instance's font table with the interpreter's default 17 entries.
void loadDefaultFonts(FilterInstance &instance);

}  // namespace img::test
