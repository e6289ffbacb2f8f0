// The check the interpreter runs after every record, in one pass.
#pragma once

#include <cstdint>

#include "im_gem2/driver.h"

namespace img::driver {

// Get_Percent_Tavio with the stream's position already known, then chk_esc: the same host
// callbacks and driver operations with the same arguments, in the same order. Returns what
// chk_esc returns.
int checkAfterRecord(FilterInstance *instance, int64_t position);

}  // namespace img::driver
