// Reading and writing arrays of structures described by a layout string. Fields lie packed
// in the stream and at their natural alignment in memory, as a 64-bit C compiler places
// them; each field item is one typed call.
#include <cstdint>
#include <cstring>

#include "im_gem2/tavio.h"
#include "tavio/struct_layout.h"
#include "tavio/typed_core.h"

using namespace tavio;

namespace {

// Memory offsets must stay below 2^32 - 1; anything further is refused.
constexpr uint64_t kOffsetCeiling = 0xFFFFFFFFull;

// Largest item count the writer accepts.
constexpr uint64_t kMaxWriteCount = 0x0FFFFFFF;

using Writer = int32_t (*)(void *, const void *, uint32_t);

// One typed read of k units of `kind`, with the result of the matching typed call.
int32_t readItem(void *stream, char kind, unsigned char *at, uint64_t k) {
  const auto count = static_cast<uint32_t>(k);
  switch (kind) {
    case 'C': return count > static_cast<uint32_t>(INT32_MAX) ? -1 : readBytes(stream, at, static_cast<int32_t>(count));
    case 'S': return readValues<uint16_t>(stream, at, count) ? static_cast<int32_t>(count) : 0;
    case 'L': return readValues<uint32_t>(stream, at, count) ? static_cast<int32_t>(count) : 0;
    case 'F': return readFloats(stream, at, count) ? static_cast<int32_t>(count) : 0;
    default: return readValues<uint64_t>(stream, at, count) ? static_cast<int32_t>(count) : 0;
  }
}

Writer writerFor(char kind) {
  switch (kind) {
    case 'C': return tavWriteChar;
    case 'S': return tavWriteShort;
    case 'L': return tavWriteLong;
    case 'F': return tavWriteFloat;
    default: return tavWriteDouble;
  }
}

// Clears the gap bytes from..to (fewer than 8: alignments are at most 8).
void clearGap(unsigned char *base, uint64_t from, uint64_t to) {
  for (uint64_t i = from; i < to; ++i) base[i] = 0;
}

// Moves the memory offset to `alignment`, clearing the gap bytes it passes over.
void alignClearing(unsigned char *base, uint64_t &offset, uint32_t alignment) {
  const uint64_t aligned = alignUp(offset, alignment);
  clearGap(base, offset, aligned);
  offset = aligned;
}

// Where a field of `kind` starts: S only skips an odd byte (kept as it was); L, F and D
// align to their size.
uint64_t fieldStart(char kind, uint64_t offset) {
  return kind == 'S' ? offset + (offset & 1) : kind == 'C' ? offset : alignUp(offset, unitSize(kind));
}

// The plans of the layouts a thread read with most recently, keyed by the text's address and
// checked against its content, so that a text changed in place is planned again. Callers
// pass the same few literals over and over (a metafile's record head, a directory entry).
constexpr int kCachedPlans = 4;
constexpr size_t kMaxCachedText = 47;

struct CachedPlan {
  const char *address = nullptr;
  char text[kMaxCachedText + 1] = {};
  LayoutPlan plan;
};

struct PlanCache {
  CachedPlan entries[kCachedPlans];
  int nextSlot = 0;
};

thread_local PlanCache tPlans;

bool sameText(const char *kept, const char *text) {
  for (size_t i = 0;; ++i) {
    if (kept[i] != text[i]) return false;
    if (text[i] == 0) return true;
  }
}

// The plan of `layout`, from the cache or made now; null when the text is too long to keep.
const LayoutPlan *cachedPlan(const char *layout) {
  PlanCache &cache = tPlans;
  for (const CachedPlan &entry : cache.entries)
    if (entry.address == layout && sameText(entry.text, layout)) return &entry.plan;
  const size_t length = std::strlen(layout);
  if (length > kMaxCachedText) return nullptr;
  CachedPlan &entry = cache.entries[cache.nextSlot];
  cache.nextSlot = (cache.nextSlot + 1) % kCachedPlans;
  entry.address = layout;
  std::memcpy(entry.text, layout, length + 1);
  entry.plan = planLayout(layout);
  return &entry.plan;
}

// The walk of the layout's text, item by item, for layouts without a plan.
int32_t walkLayout(void *stream, const char *layout, void *destination, uint32_t count) {
  const uint32_t structAlignment = layoutAlignment(layout);
  auto *base = static_cast<unsigned char *>(destination);
  int32_t done = 0;
  int32_t r = 1;
  bool memoryOnly = false;
  uint64_t offset = 0;
  for (uint32_t structure = 0; structure < count && r > 0; ++structure) {
    for (const char *p = layout; *p != 0 && r > 0;) {
      const LayoutItem item = nextItem(p);
      const uint32_t unit = unitSize(item.kind);
      if (unit != 0) {
        const uint64_t start = fieldStart(item.kind, offset);
        const uint64_t end = start + item.count * unit;
        if (end >= kOffsetCeiling) return -1;
        if (item.kind != 'S') clearGap(base, offset, start);  // an S skips its odd byte, keeping it
        if (!memoryOnly) r = readItem(stream, item.kind, base + start, item.count);
        offset = end;
        continue;
      }
      switch (item.kind) {
        case 0: break;
        case '{': alignClearing(base, offset, static_cast<uint32_t>(GetPadWidth(p - 1))); break;
        case '(': {
          alignClearing(base, offset, static_cast<uint32_t>(GetPadWidth(p - 1)));
          uint64_t size = 0;
          const char *close = measureUnion(p - 1, size);
          if (offset + size >= kOffsetCeiling) return -1;
          offset += size;  // the union's bytes stay as they were
          p = *close == ')' ? close + 1 : close;
          break;
        }
        case '[': memoryOnly = true; break;
        case ']': memoryOnly = false; break;
        case '}':
        case ')':
        case '|':
        case 'P': break;
        default: done = -1; break;  // outside the language: the call ends with 0
      }
    }
    if (alignUp(offset, structAlignment) >= kOffsetCeiling) return -1;
    alignClearing(base, offset, structAlignment);
    ++done;
  }
  return r > 0 ? done : r;
}

// One structure whose stream bytes all lie in the buffer, converted straight from it: what
// the typed calls of its fields would do there, without their calls. The plan's fields are
// copied into locals first: the stores into the structure could otherwise alias them.
void convertBuffered(StreamRecord &r, const LayoutPlan &plan, unsigned char *structure) {
  const bool bigEndian = r.byteOrder == TAV_ORDER_BIG_ENDIAN;
  const unsigned char *bytes = bufferBytes(r) + r.pos;
  const uint32_t steps = plan.stepCount;
  const uint32_t end = plan.end, size = plan.size;
  const auto streamBytes = static_cast<int32_t>(plan.streamBytes);
  for (uint32_t i = 0; i < steps; ++i) {
    const PlanStep step = plan.steps[i];
    unsigned char *to = structure + step.start;
    const unsigned char *from = bytes + step.streamAt;
    for (uint32_t k = step.gap; k < step.start; ++k) structure[k] = 0;
    switch (step.kind) {
      case 'C':
        if (step.count == 1) {
          *to = *from;
        } else {
          std::memcpy(to, from, step.count);
        }
        break;
      case 'S': convertFrom<uint16_t>(to, from, step.count, bigEndian); break;
      case 'D': convertFrom<uint64_t>(to, from, step.count, bigEndian); break;
      default: convertFrom<uint32_t>(to, from, step.count, bigEndian); break;  // L
    }
  }
  for (uint32_t k = end; k < size; ++k) structure[k] = 0;
  r.pos += streamBytes;
}

// True when the structure can be converted straight from the stream's buffer.
bool bufferHolds(const StreamRecord &r, const LayoutPlan &plan) {
  return !plan.hasFloats && isBuffered(r, true) && bufferedBytesAhead(r) >= static_cast<int64_t>(plan.streamBytes);
}

}  // namespace

int32_t tavio::readPlanned(void *stream, const LayoutPlan &plan, void *destination, uint32_t count) {
  auto *structure = static_cast<unsigned char *>(destination);
  for (uint32_t done = 0; done < count; ++done, structure += plan.size) {
    if (stream != nullptr && bufferHolds(*recordOf(stream), plan)) {
      convertBuffered(*recordOf(stream), plan, structure);
      continue;
    }
    for (uint32_t i = 0; i < plan.stepCount; ++i) {
      const PlanStep &step = plan.steps[i];
      clearGap(structure, step.gap, step.start);
      const int32_t r = readItem(stream, step.kind, structure + step.start, step.count);
      if (r <= 0) {
        // As the walk leaves it: the gap up to the alignment after the failed field cleared.
        const uint64_t end = step.start + uint64_t{step.count} * unitSize(step.kind);
        clearGap(structure, end, alignUp(end, plan.alignment));
        return r;
      }
    }
    clearGap(structure, plan.end, plan.size);
  }
  return static_cast<int32_t>(count);
}

extern "C" {

int32_t tavReadStruct(void *stream, const char *layout, void *destination, uint32_t count) {
  if (layout == nullptr) return -1;
  if (count == 0) return 0;
  const LayoutPlan *plan = cachedPlan(layout);
  if (plan != nullptr && plan->planned && uint64_t{count} * plan->size < kOffsetCeiling)
    return readPlanned(stream, *plan, destination, count);
  return walkLayout(stream, layout, destination, count);
}

int32_t tavWriteStruct(void *stream, const char *layout, const void *source, uint32_t count) {
  if (layout == nullptr) return -1;
  const uint32_t structAlignment = layoutAlignment(layout);
  if (count == 0) return 0;
  const auto *base = static_cast<const unsigned char *>(source);
  int32_t done = 0;
  int32_t r = 1;
  bool memoryOnly = false;
  uint64_t offset = 0;
  for (uint32_t structure = 0; structure < count && r > 0; ++structure) {
    for (const char *p = layout; *p != 0 && r > 0;) {
      const LayoutItem item = nextItem(p);
      const uint32_t unit = unitSize(item.kind);
      if (unit != 0) {
        if (item.count == 0 || item.count > kMaxWriteCount) return -1;
        const uint64_t start = fieldStart(item.kind, offset);
        const uint64_t end = start + item.count * unit;
        if (end >= kOffsetCeiling) return -1;
        if (!memoryOnly) r = writerFor(item.kind)(stream, base + start, static_cast<uint32_t>(item.count));
        offset = end;
        continue;
      }
      switch (item.kind) {
        case 0: break;
        case '{': offset = alignUp(offset, static_cast<uint32_t>(GetPadWidth(p - 1))); break;
        case '[': memoryOnly = true; break;
        case ']': memoryOnly = false; break;
        case '}':
        case '|': break;
        default: done = -1; break;  // '(', ')', 'P' and anything else: the call ends with 0
      }
    }
    offset = alignUp(offset, structAlignment);
    if (offset >= kOffsetCeiling) return -1;
    ++done;
  }
  return r > 0 ? done : r;
}

}  // extern "C"
