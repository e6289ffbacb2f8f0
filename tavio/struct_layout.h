// The layout language shared by the structure reader and writer: items, their units and
// the memory alignment rules.
#pragma once

#include <cstdint>

namespace tavio {

// One item of a layout string: a count (1 when none is written) and its character,
// upper-cased. `count` saturates above kCountCeiling, which no valid item reaches.
struct LayoutItem {
  uint64_t count;
  char kind;
};

constexpr uint64_t kCountCeiling = 0x100000000ull;

// Reads the item at *cursor and moves past it. kind is 0 at the end of the text (digits
// with nothing after them included).
LayoutItem nextItem(const char *&cursor);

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

}  // namespace tavio
