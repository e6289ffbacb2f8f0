// ASCII case functions for names and keys. Only 'a'..'z' and 'A'..'Z' fold; every byte of
// 0x80 and above stays as it is and compares as a negative signed byte.
#include <cstdint>

#include "im_gem2/platform.h"

namespace {

constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Difference of two upper-cased bytes, each taken as a signed 8-bit value.
constexpr int foldedDifference(char a, char b) {
  return static_cast<int8_t>(upper(a)) - static_cast<int8_t>(upper(b));
}

template <char (*Fold)(char)>
char *foldInPlace(char *text) {
  if (text == nullptr) return nullptr;
  for (char *p = text; *p != '\0'; ++p) *p = Fold(*p);
  return text;
}

}  // namespace

extern "C" {

char *strupr(char *text) { return foldInPlace<upper>(text); }
char *strlwr(char *text) { return foldInPlace<lower>(text); }
char *strlower(char *text) { return foldInPlace<lower>(text); }

int stricmp(const char *a, const char *b) {
  for (;; ++a, ++b) {
    if (upper(*a) != upper(*b) || *a == '\0' || *b == '\0') return foldedDifference(*a, *b);
  }
}

int strnicmp(const char *a, const char *b, int32_t n) {
  for (int32_t i = 0; i < n; ++i, ++a, ++b) {
    if (upper(*a) != upper(*b)) return foldedDifference(*a, *b);
    if (*a == '\0') return 0;
  }
  return 0;
}

double dabs(double x) { return x > 0 ? x : -x; }

}  // extern "C"
