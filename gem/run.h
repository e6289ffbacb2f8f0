// One import's run as the record loop and its handlers share it: the interpreter's state, the
// buffers, the record being handled and what the run keeps between records.
#pragma once

#include <cstdint>

#include "driver/record_check.h"
#include "gem/fonts.h"
#include "im_gem2/gem.h"

namespace img::gem {

// The record head after the opcode's low byte, as "C3S" lays it out in memory.
struct RecordHead {
  uint8_t opcodeHigh;
  uint8_t gap;
  int16_t vertexCount;
  int16_t integerCount;
  int16_t subFunction;
};
static_assert(sizeof(RecordHead) == 8);

// Bytes of the record head: the opcode word, the two counts and the sub-function.
constexpr int32_t kRecordHeadBytes = 8;

// The bytes a record's head announces after itself; a negative length counts as 0.
inline int32_t recordDataLength(const RecordHead &head) {
  const int32_t length = 4 * int32_t{head.vertexCount} + 2 * int32_t{head.integerCount};
  return length < 0 ? 0 : length;
}

// The object group that escape 99/80 opens and escape 99/81 closes, and whether escape 99/49
// marked the group's object as one drawn without outline.
struct ObjectGroup {
  bool open = false;
  bool withoutOutline = false;
};

struct Run {
  GemState *state = nullptr;
  uint8_t *recordBuffer = nullptr;  // GEM_RECORD_BUFFER_SIZE bytes: a record's raw parameters
  uint8_t opcode = 0;               // the low byte of the record being handled
  RecordHead head{};                // its head
  int32_t dataEnd = -1;             // bytes of data in the input; -1 when the stream cannot tell
  ObjectGroup group;                // the object group open at the record
  FontChoices fonts;                // the driver fonts chosen so far in the run
  img::driver::PercentWindow percent;  // where the percentage read last computed holds

  // The record buffer and the state's pendingElement, both or neither; false when memory is
  // short.
  bool allocateBuffers();
  void releaseBuffers();
};

// What a record leaves the loop with.
struct Outcome {
  bool endsRun;
  int result;
};

// Runs the handler of the run's record, by its opcode.
Outcome dispatchRecord(Run &run);

// One line naming the run's record, its counts and where it starts, for the record dump.
void dumpRecord(const Run &run, int32_t recordStart);

}  // namespace img::gem
