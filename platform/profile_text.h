// The text rules of profile lines: cleaning a line and trimming a character from its ends.
#pragma once

#include <cstdint>

namespace img::platform {

// Flags of CleanProfileLine: what a pass leaves in place.
constexpr int32_t kKeepBrackets = 1;
constexpr int32_t kKeepQuotes = 4;
// Section names and header lines keep nothing; key lines in a lookup keep both.
constexpr int32_t kCleanHeader = 0;
constexpr int32_t kCleanKeyLine = kKeepBrackets | kKeepQuotes;

// Cleans `text` in place and returns it: removes CR, LF, double quotes, '[' and ']' (in that
// order, one pass each, a kept character's pass skipped); in the quote pass a doubled quote
// becomes one literal quote and a lone one is dropped. Then a text beginning with ';' becomes
// empty, any other is cut at its first ';', and blanks are trimmed from both ends.
char *CleanProfileLine(char *text, int32_t flags);

// Drops leading characters equal to `c`, then trailing ones, never the first remaining
// character; for the double quote at most one at each end. Returns `text`.
char *TrimProfileText(char *text, int c);

}  // namespace img::platform

namespace img::platform {

// Whether CleanProfileLine(line, kCleanHeader) would give a text equal to `wanted` (ASCII
// case ignored, as stricmp compares) that is not empty; `wanted` is itself a cleaned text.
// Decided in one pass over line without changing it, usually at its first character: the
// lookups ask this of every line outside the section they look for.
bool cleanedHeaderEquals(const char *line, const char *wanted);

}  // namespace img::platform
