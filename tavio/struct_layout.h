// The layout language shared by the structure reader and writer: items, their units and
// the memory alignment rules.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace tavio {

// One item of a layout string: a count (1 when none is written) and its character,
// upper-cased. `count` saturates above kCountCeiling, which no valid item reaches.
struct LayoutItem {
  uint64_t count;
  char kind;
};

constexpr uint64_t kCountCeiling = 0x100000000ull;

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Reads the item at *cursor and moves past it. kind is 0 at the end of the text (digits
// with nothing after them included).
constexpr LayoutItem nextItem(const char *&cursor) {
  uint64_t count = 0;
  bool hasCount = false;
  while (*cursor >= '0' && *cursor <= '9') {
    count = std::min(count * 10 + static_cast<uint64_t>(*cursor - '0'), kCountCeiling);
    hasCount = true;
    ++cursor;
  }
  if (*cursor == 0) return {0, 0};
  return {hasCount ? count : 1, upper(*cursor++)};
}

// Stream and memory bytes of one unit of C, S, L, F, D; 0 for every other character.
constexpr uint32_t unitSize(char kind) {
  switch (kind) {
    case 'C': return 1;
    case 'S': return 2;
    case 'L':
    case 'F': return 4;
    case 'D': return 8;
    default: return 0;
  }
}

constexpr bool opensLevel(char c) { return c == '(' || c == '{'; }
constexpr bool closesLevel(char c) { return c == ')' || c == '}'; }

constexpr uint64_t alignUp(uint64_t offset, uint32_t alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}

// Alignment of a whole layout: the widest unit anywhere in it. For a layout that does not
// start with a bracket this is GetPadWidth's answer.
uint32_t layoutAlignment(const char *layout);

// Memory size of the union whose '(' is at text (every alternative measured); returns the
// position of its ')' or of the text's end.
const char *measureUnion(const char *text, uint64_t &size);

// A layout of plain fields only (counted C, S, L, F and D items, nothing else) worked out once:
// where each field lies in memory and which gap bytes before it are cleared. Reading by the
// plan takes the same calls and leaves the same bytes as walking the text. Such a layout's
// alignment is its widest unit, so every structure of an array repeats the first one's plan.
struct PlanStep {
  char kind;       // C, S, L, F or D
  uint32_t count;  // units, at least 1
  uint32_t gap;    // memory offset where the bytes cleared before the field begin
  uint32_t start;  // memory offset of the field
  uint32_t streamAt;  // offset of the field's bytes in the structure's stream bytes
};

constexpr int kMaxPlanSteps = 16;

struct LayoutPlan {
  bool planned = false;  // false: the layout needs the full walk of its text
  uint8_t stepCount = 0;
  uint32_t alignment = 1;
  uint32_t end = 0;   // memory offset after the last field
  uint32_t size = 0;  // memory bytes of one structure, its final gap included
  uint64_t streamBytes = 0;  // bytes of one structure in the stream
  bool hasFloats = false;    // F fields, whose conversion depends on the stream's real format
  PlanStep steps[kMaxPlanSteps] = {};
};

// The plan of `layout`; `planned` is false for layouts with anything but plain fields, a
// count of 0, more than kMaxPlanSteps items or a structure of 4 GiB or more. A literal's plan
// can be made at compile time.
constexpr LayoutPlan planLayout(const char *layout) {
  LayoutPlan plan;
  if (layout == nullptr) return plan;
  uint64_t offset = 0;
  uint32_t alignment = 1;
  for (const char *p = layout; *p != 0;) {
    const LayoutItem item = nextItem(p);
    if (item.kind == 0) break;  // digits at the end of the text
    const uint32_t unit = unitSize(item.kind);
    if (unit == 0 || item.count == 0 || plan.stepCount == kMaxPlanSteps) return LayoutPlan{};
    // S skips an odd byte and keeps it; the wider units clear their gap.
    const uint64_t start = item.kind == 'S' ? offset + (offset & 1) : alignUp(offset, unit);
    const uint64_t end = start + item.count * unit;
    if (end >= kCountCeiling) return LayoutPlan{};
    plan.steps[plan.stepCount++] = {item.kind, static_cast<uint32_t>(item.count),
                                    static_cast<uint32_t>(item.kind == 'S' ? start : offset),
                                    static_cast<uint32_t>(start), static_cast<uint32_t>(plan.streamBytes)};
    alignment = std::max(alignment, unit);
    plan.streamBytes += item.count * unit;
    plan.hasFloats = plan.hasFloats || item.kind == 'F';
    offset = end;
  }
  const uint64_t size = alignUp(offset, alignment);
  if (plan.stepCount == 0 || size >= kCountCeiling - 1 || plan.streamBytes > INT32_MAX) return LayoutPlan{};
  plan.alignment = alignment;
  plan.end = static_cast<uint32_t>(offset);
  plan.size = static_cast<uint32_t>(size);
  plan.planned = true;
  return plan;
}

// One structure of a plan made at compile time from its stream bytes, as the typed calls of
// its fields convert them (C copied, S, L and D in the given byte order); the gap bytes the
// plan clears are cleared. Each field compiles to a few loads and stores.
template <typename Unsigned>
inline Unsigned loadOrdered(const unsigned char *bytes, bool bigEndian) {
  Unsigned value = 0;
  for (size_t i = 0; i < sizeof(Unsigned); ++i)
    value = static_cast<Unsigned>(value << 8 | bytes[bigEndian ? i : sizeof(Unsigned) - 1 - i]);
  return value;
}

template <const LayoutPlan &Plan, size_t Step>
inline void convertPlannedStep(const unsigned char *bytes, unsigned char *structure, bool bigEndian) {
  constexpr PlanStep step = Plan.steps[Step];
  for (uint32_t i = step.gap; i < step.start; ++i) structure[i] = 0;
  const unsigned char *from = bytes + step.streamAt;
  unsigned char *to = structure + step.start;
  if constexpr (step.kind == 'C') {
    std::memcpy(to, from, step.count);
  } else {
    static_assert(step.kind != 'F', "F fields depend on the stream's real format");
    using Unsigned = std::conditional_t<step.kind == 'S', uint16_t, std::conditional_t<step.kind == 'L', uint32_t, uint64_t>>;
    for (uint32_t i = 0; i < step.count; ++i) {
      const Unsigned value = loadOrdered<Unsigned>(from + i * sizeof(Unsigned), bigEndian);
      std::memcpy(to + i * sizeof(Unsigned), &value, sizeof value);
    }
  }
}

template <const LayoutPlan &Plan, size_t... Steps>
inline void convertPlannedSteps(const unsigned char *bytes, unsigned char *structure, bool bigEndian,
                                std::index_sequence<Steps...>) {
  (convertPlannedStep<Plan, Steps>(bytes, structure, bigEndian), ...);
  for (uint32_t i = Plan.end; i < Plan.size; ++i) structure[i] = 0;
}

template <const LayoutPlan &Plan>
inline void convertPlanned(const unsigned char *bytes, void *structure, bool bigEndian) {
  static_assert(Plan.planned);
  convertPlannedSteps<Plan>(bytes, static_cast<unsigned char *>(structure), bigEndian,
                            std::make_index_sequence<Plan.stepCount>{});
}

// Reads `count` structures by a plan made with `planned` true: tavReadStruct's result and
// effects for the layout it was made from, as long as count × size stays below 4 GiB (the
// caller checks; tavReadStruct walks the text otherwise).
int32_t readPlanned(void *stream, const LayoutPlan &plan, void *destination, uint32_t count);

}  // namespace tavio
