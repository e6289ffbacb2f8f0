// Opening a profile by a name the caller cannot hand over for rewriting.
#pragma once

#include <cstddef>
#include <cstdint>

namespace img::platform {

// INIopen on a copy of `name`: the stream, or null (also for a null name or one longer than a
// path can be). When `openedPath` is given, it receives the path that opened (cut to
// `capacity` bytes with its terminator).
void *openProfile(const char *name, uint32_t flags, char *openedPath = nullptr, size_t capacity = 0);

}  // namespace img::platform
