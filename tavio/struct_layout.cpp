// The layout language: items, the alignment of groups, unions and whole layouts, and the
// size of unions.
#include "tavio/struct_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "im_gem2/tavio.h"

namespace tavio {

namespace {

// Unions nested deeper than this are not measured: the limit keeps a hostile layout of
// thousands of '(' from exhausting the stack.
constexpr int kMaxUnionDepth = 32;

// The position of the ')' or '}' that closes the level opened at text, or of the end.
const char *skipLevel(const char *text) {
  int64_t level = 0;
  for (const char *p = text; *p != 0; ++p) {
    if (opensLevel(*p)) ++level;
    if (closesLevel(*p) && --level <= 0) return p;
  }
  return text + std::strlen(text);
}

const char *measureUnionAt(const char *text, uint64_t &size, int depth) {
  size = 0;
  if (depth > kMaxUnionDepth) return skipLevel(text);
  uint64_t current = 0;
  const char *p = text + 1;
  while (*p != ')' && *p != 0) {
    const LayoutItem item = nextItem(p);
    const uint32_t unit = unitSize(item.kind);
    if (item.kind == 'C') {
      current += item.count;
    } else if (unit != 0) {
      current = alignUp(current, unit) + unit * item.count;
    } else if (item.kind == '{') {
      current = alignUp(current, static_cast<uint32_t>(GetPadWidth(p - 1)));
    } else if (item.kind == '(') {
      const char *open = p - 1;
      current = alignUp(current, static_cast<uint32_t>(GetPadWidth(open)));
      uint64_t nested = 0;
      const char *close = measureUnionAt(open, nested, depth + 1);
      current += nested;
      p = *close == ')' ? close + 1 : close;
    } else if (item.kind == '|') {
      size = std::max(size, current);
      current = 0;
    }
    current = std::min(current, kCountCeiling);  // saturates; callers refuse such sizes
  }
  size = std::max(size, current);  // the alternative that ends at ')'
  return p;
}

}  // namespace

uint32_t layoutAlignment(const char *layout) {
  if (!opensLevel(layout[0])) return static_cast<uint32_t>(GetPadWidth(layout));
  // A layout that starts with a group: every item counts, as it does for a C structure.
  uint32_t width = 1;
  for (const char *p = layout; *p != 0 && width < 8; ++p) width = std::max(width, unitSize(upper(*p)));
  return width;
}

const char *measureUnion(const char *text, uint64_t &size) { return measureUnionAt(text, size, 0); }

}  // namespace tavio

using namespace tavio;

extern "C" {

int32_t GetPadWidth(const char *text) {
  if (text == nullptr || *text == 0) return 1;
  int64_t level = opensLevel(text[0]) ? 0 : 1;
  uint32_t width = 1;
  for (const char *p = text; *p != 0; ++p) {
    const char c = upper(*p);
    if (opensLevel(c)) {
      ++level;
    } else if (closesLevel(c)) {
      --level;
    } else if (c == 'D' || c == 'L' || c == 'F' || c == 'S') {
      width = std::max(width, unitSize(c));
    }
    if (level <= 0 || p[1] == 0 || width == 8) break;
  }
  return static_cast<int32_t>(width);
}

const char *GetUnionSize(const char *text, uint32_t *size) {
  uint64_t measured = 0;
  const char *end = text != nullptr && *text != 0 ? measureUnion(text, measured) : text;
  if (size != nullptr) *size = static_cast<uint32_t>(std::min<uint64_t>(measured, UINT32_MAX));
  return end;
}

}  // extern "C"
