// Reading structures by a plan (struct_layout.h): a structure whose bytes all lie in the
// buffer of a file or memory stream is converted straight from it, inline; every other case
// goes through readPlanned. Inlined with a plan made at compile time, a record head costs a
// few loads and stores.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "tavio/stream_record.h"
#include "tavio/struct_layout.h"
#include "tavio/typed_core.h"

namespace tavio {

// Clears the memory bytes from..to of a structure.
inline void clearPlanGap(unsigned char *structure, uint32_t from, uint32_t to) {
  for (uint32_t i = from; i < to; ++i) structure[i] = 0;
}

// One structure whose stream bytes all lie in the buffer: what the typed calls of its fields
// would do there, without their calls.
inline void convertBuffered(StreamRecord &r, const LayoutPlan &plan, unsigned char *structure) {
  const bool bigEndian = r.byteOrder == TAV_ORDER_BIG_ENDIAN;
  const unsigned char *bytes = bufferBytes(r) + r.pos;
  for (uint32_t i = 0; i < plan.stepCount; ++i) {
    const PlanStep &step = plan.steps[i];
    unsigned char *to = structure + step.start;
    const unsigned char *from = bytes + step.streamAt;
    clearPlanGap(structure, step.gap, step.start);
    switch (step.kind) {
      case 'C':
        if (step.count <= static_cast<uint32_t>(kInlineBytes)) {
          for (uint32_t k = 0; k < step.count; ++k) to[k] = from[k];
        } else {
          std::memcpy(to, from, step.count);
        }
        break;
      case 'S': convertFrom<uint16_t>(to, from, step.count, bigEndian); break;
      case 'D': convertFrom<uint64_t>(to, from, step.count, bigEndian); break;
      default: convertFrom<uint32_t>(to, from, step.count, bigEndian); break;  // L
    }
  }
  clearPlanGap(structure, plan.end, plan.size);
  r.pos += static_cast<int32_t>(plan.streamBytes);
}

// True when the structure can be converted straight from the stream's buffer.
inline bool bufferHolds(const StreamRecord &r, const LayoutPlan &plan) {
  return !plan.hasFloats && isBuffered(r, true) && bufferedBytesAhead(r) >= static_cast<int64_t>(plan.streamBytes);
}

// One structure by a plan made at compile time, with tavReadStruct's result and effects for
// its layout: each field of a buffered structure is converted by code made for it.
template <const LayoutPlan &Plan, size_t Step>
inline void convertStep(const unsigned char *bytes, unsigned char *structure, bool bigEndian) {
  constexpr PlanStep step = Plan.steps[Step];
  unsigned char *to = structure + step.start;
  const unsigned char *from = bytes + step.streamAt;
  for (uint32_t i = step.gap; i < step.start; ++i) structure[i] = 0;
  if constexpr (step.kind == 'C') {
    std::memcpy(to, from, step.count);
  } else if constexpr (step.kind == 'S') {
    convertFrom<uint16_t>(to, from, step.count, bigEndian);
  } else if constexpr (step.kind == 'D') {
    convertFrom<uint64_t>(to, from, step.count, bigEndian);
  } else {
    static_assert(step.kind == 'L', "F fields depend on the stream's real format");
    convertFrom<uint32_t>(to, from, step.count, bigEndian);
  }
}

template <const LayoutPlan &Plan, size_t... Steps>
inline void convertSteps(StreamRecord &r, unsigned char *structure, std::index_sequence<Steps...>) {
  const bool bigEndian = r.byteOrder == TAV_ORDER_BIG_ENDIAN;
  const unsigned char *bytes = bufferBytes(r) + r.pos;
  (convertStep<Plan, Steps>(bytes, structure, bigEndian), ...);
  for (uint32_t i = Plan.end; i < Plan.size; ++i) structure[i] = 0;
  r.pos += static_cast<int32_t>(Plan.streamBytes);
}

template <const LayoutPlan &Plan>
inline int32_t readOnePlanned(void *stream, void *destination) {
  static_assert(Plan.planned && !Plan.hasFloats);
  if (stream != nullptr && bufferHolds(*recordOf(stream), Plan)) {
    convertSteps<Plan>(*recordOf(stream), static_cast<unsigned char *>(destination),
                       std::make_index_sequence<Plan.stepCount>{});
    return 1;
  }
  return readPlanned(stream, Plan, destination, 1);
}

}  // namespace tavio
