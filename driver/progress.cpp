// The input's length and the percentage read, for the progress reports.
#include <cstdint>

#include "driver/status_protocol.h"
#include "im_gem2/driver.h"
#include "im_gem2/tavio.h"
#include "tavio/door.h"

extern "C" {

int32_t FileLengthTavio(void *stream) {
  const int32_t position = tavSeek(stream, 0, TAV_SEEK_CURRENT);
  if (position == -1) return -1;
  const int32_t end = tavSeek(stream, 0, TAV_SEEK_END);
  tavSeek(stream, position, TAV_SEEK_START);
  return end;
}

int32_t Get_File_Size_Tavio(void *stream, FilterInstance *instance) {
  const int32_t length = FileLengthTavio(stream);
  if (instance != nullptr) instance->inputSize = length;
  return length;
}

void Get_Percent_Tavio(void *stream, FilterInstance *instance) {
  if (instance == nullptr) return;
  // Once per record: a file or memory stream tells its position without a call.
  img::driver::notePercentDone(instance, tavio::position(stream));
}

}  // extern "C"
