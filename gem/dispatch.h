// One metafile record as the loop hands it to its handler.
#pragma once

#include <cstdint>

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

// The bytes a record's head announces after itself; a negative length counts as 0.
inline int32_t recordDataLength(const RecordHead &head) {
  const int32_t length = 4 * int32_t{head.vertexCount} + 2 * int32_t{head.integerCount};
  return length < 0 ? 0 : length;
}

// Bytes of the record head: the opcode word, the two counts and the sub-function.
constexpr int32_t kRecordHeadBytes = 8;

// The object group that escape 99/80 opens and escape 99/81 closes, and whether escape 99/49
// marked the group's object as one drawn without outline.
struct ObjectGroup {
  bool open = false;
  bool withoutOutline = false;
};

struct Record {
  GemState *state;
  uint8_t *buffer;  // GEM_RECORD_BUFFER_SIZE bytes for the raw parameters
  RecordHead head;
  ObjectGroup *group;
};

// What a record leaves the loop with.
struct Outcome {
  bool endsRun;
  int result;
};

// Runs the handler of the record with this opcode (its low byte).
Outcome dispatchRecord(Record &record, uint8_t opcode);

}  // namespace img::gem
