// Driver error numbers to result codes, and the class of a code that travels with a report.
#include <cstdint>
#include <iterator>

#include "driver/status_protocol.h"
#include "im_gem2/driver.h"

namespace {

// Driver error 302 gives 9 with detail 269 and 14 with any other detail.
constexpr int kByDetail = -1000;
constexpr int32_t kInputDetail = 269;

struct ErrorRange {
  uint32_t last;  // the range runs from the previous row's last + 1 to this
  int code;
};

constexpr ErrorRange kErrorRanges[] = {
    {0, IMG_RESULT_OK},
    {19, IMG_RESULT_DRIVER},
    {20, IMG_RESULT_DRIVER_20},
    {26, IMG_RESULT_DEVICE},
    {75, IMG_RESULT_DRIVER},
    {76, IMG_RESULT_OK},
    {160, IMG_RESULT_DRIVER},
    {166, IMG_RESULT_DRIVER_161_166},
    {167, IMG_RESULT_DRIVER},
    {168, IMG_RESULT_DRIVER_168},
    {299, IMG_RESULT_DRIVER},
    {300, IMG_RESULT_NO_MEMORY},
    {301, IMG_RESULT_VERTICES_CUT},
    {302, kByDetail},
    {303, IMG_RESULT_DRIVER_303},
    {305, IMG_RESULT_DRIVER_304_305},
    {900, IMG_RESULT_DRIVER},
    {901, IMG_RESULT_CANCELLED},
    {UINT32_MAX, IMG_RESULT_DRIVER},
};

struct CodeClass {
  int32_t code;
  int32_t cls;
};

constexpr CodeClass kCodeClasses[] = {
    {9, 1}, {56, 1}, {60, 1}, {4867, 1}, {57, 2}, {59, 2}, {527, 2}, {775, 2}, {784, 2},
};

}  // namespace

namespace img::driver {

int32_t classOfCode(int32_t code) {
  for (const auto &entry : kCodeClasses)
    if (entry.code == code) return entry.cls;
  return 0;
}

}  // namespace img::driver

extern "C" int maperror(uint32_t number, int32_t detail) {
  for (const auto &range : kErrorRanges) {
    if (number > range.last) continue;
    if (range.code != kByDetail) return range.code;
    return detail == kInputDetail ? IMG_RESULT_DRIVER_302_269 : IMG_RESULT_READ_FAILED;
  }
  return IMG_RESULT_DRIVER;  // not reached: the last row ends at UINT32_MAX
}
