// The check the interpreter runs after every record, in one pass.
#pragma once

#include <cstdint>

#include "im_gem2/driver.h"

namespace img::driver {

// The stretch of positions over which the percentage read stays the one last computed: the
// check after a record divides only when the position has left it, which happens about a
// hundred times in a run, not once per record.
class PercentWindow {
 public:
  // The percentage read at `position` of an input of `inputSize` bytes, as Get_Percent_Tavio
  // computes it.
  int32_t percentAt(int64_t position, int32_t inputSize) {
    if (position >= low_ && position < high_ && inputSize == size_) return percent_;
    return recompute(position, inputSize);
  }

 private:
  int32_t recompute(int64_t position, int32_t inputSize);

  int64_t low_ = 0, high_ = 0;  // the positions [low_, high_) give percent_
  int32_t size_ = 0;
  int32_t percent_ = 0;
};

// Get_Percent_Tavio with the stream's position already known, the percentage taken from the
// run's window, then chk_esc: the same host callbacks and driver operations with the same
// arguments, in the same order. Returns what chk_esc returns.
int checkAfterRecord(FilterInstance *instance, int64_t position, PercentWindow &window);

}  // namespace img::driver
