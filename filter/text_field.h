// Copies into the fixed-size text fields of the instance record.
#pragma once

#include <cstddef>
#include <cstring>

namespace img {

// Copies `text` into `field`, cut to fit with its terminator; null leaves an empty text.
inline void copyText(char *field, size_t capacity, const char *text) {
  if (capacity == 0) return;
  size_t length = text == nullptr ? 0 : strnlen(text, capacity - 1);
  if (length > 0) std::memmove(field, text, length);
  field[length] = '\0';
}

template <size_t N>
void copyText(char (&field)[N], const char *text) {
  copyText(field, N, text);
}

}  // namespace img
