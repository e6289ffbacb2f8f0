// Reading and writing arrays of structures described by a layout string. Fields lie packed
// in the stream and at their natural alignment in memory, as a 64-bit C compiler places
// them; each field item is one typed call.
#include <bit>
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
// Each entry also keeps its plain-field plan as the operations of the straight conversion
// from the buffer, so that a cached call derives nothing again.
constexpr int kCachedPlans = 4;
constexpr size_t kMaxCachedText = 47;

// One field of the straight conversion: clear memory bytes gap..to, then convert `count`
// units of `kind` from stream offset `from` to memory offset `to`.
struct ConvertOp {
  uint32_t to;
  uint32_t from;
  uint32_t count;
  uint32_t gap;
  char kind;
};

// A small structure (at most kMappedBytes in the stream and in memory) converts through a map
// that gives each memory byte its source in a scratch block: the stream bytes (kStreamAt
// onwards), the byte's own old value (kKeptAt onwards: the odd byte an S skips), or a zero.
constexpr uint32_t kMappedBytes = 16;
constexpr uint8_t kStreamAt = 0, kKeptAt = kMappedBytes, kZeroAt = 2 * kMappedBytes;

struct CachedPlan {
  uint32_t length = 0;  // of text, its terminator excluded
  bool direct = false;  // the plan's structures can be converted straight from the buffer
  bool mapped = false;  // ... through the byte maps
  bool keeps = false;   // some memory byte keeps its old value
  uint8_t maps[2][kMappedBytes] = {};  // little-endian stream, big-endian stream
  // On a little-endian machine, a structure of at most 8 bytes from a little-endian stream:
  // its stream bytes as one word, moved to the memory word in runs of bytes.
  bool packed = false;
  uint8_t runCount = 0;
  uint64_t keptMask = 0;  // memory bytes that keep their old value
  struct Run {
    uint8_t fromShift, toShift;
    uint64_t mask;
  } runs[8] = {};
  uint8_t opCount = 0;
  uint32_t end = 0, size = 0;
  int32_t streamBytes = 0;
  ConvertOp ops[kMaxPlanSteps] = {};
  char text[kMaxCachedText + 1] = {};
  LayoutPlan plan;
};

struct PlanCache {
  const char *addresses[kCachedPlans] = {};  // checked first, apart from the entries
  CachedPlan entries[kCachedPlans];
  int nextSlot = 0;
};

thread_local PlanCache tPlans;

// True when `text` still reads as the kept text of `length` characters. The comparison stops
// at the first difference, so it never reads past the end of a shorter text.
inline bool sameText(const CachedPlan &entry, const char *text) {
  const uint32_t length = entry.length;
  for (uint32_t i = 0; i < length; ++i)
    if (entry.text[i] != text[i]) return false;
  return text[length] == 0;
}

void keepOps(CachedPlan &entry) {
  const LayoutPlan &plan = entry.plan;
  entry.direct = plan.planned && !plan.hasFloats;
  entry.opCount = plan.stepCount;
  entry.end = plan.end;
  entry.size = plan.size;
  entry.streamBytes = static_cast<int32_t>(plan.streamBytes);
  for (uint32_t i = 0; i < plan.stepCount; ++i) {
    const PlanStep &step = plan.steps[i];
    entry.ops[i] = {step.start, step.streamAt, step.count, step.gap, step.kind};
  }
  entry.mapped = entry.direct && plan.size <= kMappedBytes && plan.streamBytes <= kMappedBytes;
  if (!entry.mapped) return;
  for (int order = 0; order < 2; ++order) {
    uint8_t *map = entry.maps[order];
    for (uint32_t k = 0; k < plan.size; ++k) map[k] = static_cast<uint8_t>(kKeptAt + k);
    for (uint32_t i = 0; i < plan.stepCount; ++i) {
      const PlanStep &step = plan.steps[i];
      for (uint32_t k = step.gap; k < step.start; ++k) map[k] = kZeroAt;
      const uint32_t unit = unitSize(step.kind);
      for (uint32_t k = 0; k < step.count * unit; ++k) {
        // Byte b of a unit in memory holds the value's byte of significance `weight`, which
        // the stream holds at b or at unit - 1 - b by its order.
        const uint32_t b = k % unit;
        const uint32_t weight = std::endian::native == std::endian::little ? b : unit - 1 - b;
        const uint32_t at = order == 0 ? weight : unit - 1 - weight;
        map[step.start + k] = static_cast<uint8_t>(kStreamAt + step.streamAt + k - b + at);
      }
    }
    for (uint32_t k = plan.end; k < plan.size; ++k) map[k] = kZeroAt;
    for (uint32_t k = 0; k < plan.size; ++k) entry.keeps = entry.keeps || (map[k] >= kKeptAt && map[k] < kZeroAt);
  }
  entry.packed = std::endian::native == std::endian::little && plan.size <= 8 && plan.streamBytes <= 8;
  if (!entry.packed) return;
  const uint8_t *map = entry.maps[0];
  for (uint32_t k = 0; k < plan.size;) {
    if (map[k] >= kKeptAt) {
      if (map[k] < kZeroAt) entry.keptMask |= uint64_t{0xFF} << (8 * k);
      ++k;
      continue;
    }
    uint32_t length = 1;
    while (k + length < plan.size && map[k + length] == map[k] + length) ++length;
    const uint64_t mask = length == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * length)) - 1;
    entry.runs[entry.runCount++] = {static_cast<uint8_t>(8 * map[k]), static_cast<uint8_t>(8 * k), mask};
    k += length;
  }
}

// Plans `layout` into the next slot of the cache; null when the text is too long to keep.
[[gnu::noinline]] const CachedPlan *planIntoCache(PlanCache &cache, const char *layout) {
  const size_t length = std::strlen(layout);
  if (length > kMaxCachedText) return nullptr;
  const int slot = cache.nextSlot;
  cache.nextSlot = (slot + 1) % kCachedPlans;
  CachedPlan &entry = cache.entries[slot];
  entry = CachedPlan{};
  cache.addresses[slot] = layout;
  entry.length = static_cast<uint32_t>(length);
  std::memcpy(entry.text, layout, length + 1);
  entry.plan = planLayout(layout);
  keepOps(entry);
  return &entry;
}

// The entry of `layout` when the cache holds it, else null.
inline const CachedPlan *findPlan(PlanCache &cache, const char *layout) {
  for (int i = 0; i < kCachedPlans; ++i)
    if (cache.addresses[i] == layout && sameText(cache.entries[i], layout)) [[likely]]
      return &cache.entries[i];
  return nullptr;
}

// The walk of the layout's text, item by item, for layouts without a plan.
[[gnu::noinline]] int32_t walkLayout(void *stream, const char *layout, void *destination, uint32_t count) {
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

// readPlanned's loop: each field through its typed call.
[[gnu::noinline]] int32_t readThroughCalls(void *stream, const LayoutPlan &plan, void *destination, uint32_t count) {
  auto *structure = static_cast<unsigned char *>(destination);
  for (uint32_t done = 0; done < count; ++done, structure += plan.size) {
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

// One structure whose stream bytes all lie at `bytes`, converted as the typed calls of its
// fields would convert them there. The byte order is a template argument, so each field is a
// few loads and stores.
template <bool BigEndian>
void convertOps(const CachedPlan &entry, const unsigned char *bytes, unsigned char *structure) {
  const uint32_t opCount = entry.opCount;
  for (uint32_t i = 0; i < opCount; ++i) {
    const ConvertOp op = entry.ops[i];
    for (uint32_t k = op.gap; k < op.to; ++k) structure[k] = 0;
    unsigned char *to = structure + op.to;
    const unsigned char *from = bytes + op.from;
    switch (op.kind) {
      case 'C':
        if (op.count == 1)
          *to = *from;
        else
          std::memcpy(to, from, op.count);
        break;
      case 'S': convertInOrder<uint16_t, BigEndian>(to, from, op.count); break;
      case 'L': convertInOrder<uint32_t, BigEndian>(to, from, op.count); break;
      default: convertInOrder<uint64_t, BigEndian>(to, from, op.count); break;  // D
    }
  }
  for (uint32_t k = entry.end; k < entry.size; ++k) structure[k] = 0;
}

// One small structure converted through its map from its stream bytes at `bytes`. The bytes
// are gathered in locals and stored at once, so no store into the structure can alias them.
inline void convertMapped(const CachedPlan &entry, const unsigned char *bytes, unsigned char *structure,
                          bool bigEndian) {
  const auto size = static_cast<int32_t>(entry.size);
  unsigned char scratch[kZeroAt + 1];
  unsigned char gathered[kMappedBytes];
  copySmall(scratch + kStreamAt, bytes, entry.streamBytes);
  if (entry.keeps) copySmall(scratch + kKeptAt, structure, size);
  scratch[kZeroAt] = 0;
  const uint8_t *map = entry.maps[bigEndian ? 1 : 0];
  for (int32_t k = 0; k < size; ++k) gathered[k] = scratch[map[k]];
  copySmall(structure, gathered, size);
}

// 1 to 8 bytes as the low bytes of a word, on a little-endian machine: two loads at most,
// which may overlap (the bytes they share are the same).
inline uint64_t loadWord(const unsigned char *bytes, int32_t count) {
  if (count >= 4) {
    uint32_t low, high;
    std::memcpy(&low, bytes, 4);
    std::memcpy(&high, bytes + count - 4, 4);
    return low | uint64_t{high} << (8 * (count - 4));
  }
  uint64_t word = bytes[0];
  word |= uint64_t{bytes[count / 2]} << (8 * (count / 2));
  return word | uint64_t{bytes[count - 1]} << (8 * (count - 1));
}

inline void storeWord(unsigned char *bytes, uint64_t word, int32_t count) {
  if (count == 8) {
    std::memcpy(bytes, &word, 8);
  } else if (count >= 4) {
    const auto low = static_cast<uint32_t>(word), high = static_cast<uint32_t>(word >> (8 * (count - 4)));
    std::memcpy(bytes, &low, 4);
    std::memcpy(bytes + count - 4, &high, 4);
  } else {
    bytes[0] = static_cast<unsigned char>(word);
    bytes[count / 2] = static_cast<unsigned char>(word >> (8 * (count / 2)));
    bytes[count - 1] = static_cast<unsigned char>(word >> (8 * (count - 1)));
  }
}

// One structure of at most 8 bytes from a little-endian stream, on a little-endian machine.
inline void convertPacked(const CachedPlan &entry, const unsigned char *bytes, unsigned char *structure) {
  const auto size = static_cast<int32_t>(entry.size);
  const uint64_t in = loadWord(bytes, entry.streamBytes);
  uint64_t out = entry.keptMask != 0 ? loadWord(structure, size) & entry.keptMask : 0;
  const uint32_t runCount = entry.runCount;
  for (uint32_t i = 0; i < runCount; ++i) {
    const CachedPlan::Run run = entry.runs[i];
    out |= (in >> run.fromShift & run.mask) << run.toShift;
  }
  storeWord(structure, out, size);
}

// Reads `count` structures of a cached plan made with `planned` true: each one whose stream
// bytes the buffer holds is converted straight from it, any other through the typed calls.
int32_t readCached(void *stream, const CachedPlan &entry, void *destination, uint32_t count) {
  auto *structure = static_cast<unsigned char *>(destination);
  const uint32_t size = entry.size;
  const int32_t streamBytes = entry.streamBytes;
  const bool direct = entry.direct && stream != nullptr;
  for (uint32_t done = 0; done < count; ++done, structure += size) {
    if (direct) {
      StreamRecord &r = *recordOf(stream);
      if (isBuffered(r, true) && bufferedBytesAhead(r) >= streamBytes) {
        const unsigned char *bytes = bufferBytes(r) + r.pos;
        const bool bigEndian = r.byteOrder == TAV_ORDER_BIG_ENDIAN;
        if (entry.packed && !bigEndian)
          convertPacked(entry, bytes, structure);
        else if (entry.mapped)
          convertMapped(entry, bytes, structure, bigEndian);
        else if (bigEndian)
          convertOps<true>(entry, bytes, structure);
        else
          convertOps<false>(entry, bytes, structure);
        r.pos += streamBytes;
        continue;
      }
    }
    const int32_t r = readThroughCalls(stream, entry.plan, structure, 1);
    if (r <= 0) return r;
  }
  return static_cast<int32_t>(count);
}

// tavReadStruct past its commonest case, with the layout's cache entry (null: none).
[[gnu::noinline]] int32_t readStruct(void *stream, const char *layout, const CachedPlan *entry, void *destination,
                                     uint32_t count) {
  if (entry != nullptr && entry->plan.planned && uint64_t{count} * entry->size < kOffsetCeiling)
    return readCached(stream, *entry, destination, count);
  return walkLayout(stream, layout, destination, count);
}

}  // namespace

int32_t tavio::readPlanned(void *stream, const LayoutPlan &plan, void *destination, uint32_t count) {
  return readThroughCalls(stream, plan, destination, count);
}

extern "C" {

int32_t tavReadStruct(void *stream, const char *layout, void *destination, uint32_t count) {
  if (layout == nullptr) return -1;
  if (count == 0) return 0;
  // The thread's cache is found once per call: left to itself the compiler asks for its
  // address again at every entry it checks.
  PlanCache *cache = &tPlans;
  asm("" : "+r"(cache));
  const CachedPlan *entry = findPlan(*cache, layout);
  // The commonest call: one small structure of a known layout, all of it in the buffer.
  if (entry != nullptr && entry->packed && count == 1 && stream != nullptr) [[likely]] {
    StreamRecord &r = *recordOf(stream);
    if (isBuffered(r, true) && r.byteOrder != TAV_ORDER_BIG_ENDIAN && bufferedBytesAhead(r) >= entry->streamBytes) {
      convertPacked(*entry, bufferBytes(r) + r.pos, static_cast<unsigned char *>(destination));
      r.pos += entry->streamBytes;
      return 1;
    }
  }
  return readStruct(stream, layout, entry != nullptr ? entry : planIntoCache(*cache, layout), destination, count);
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
