// Stand-ins for the compound-document entry points, used only while the library is built
// without storage/: no record can then have docMode set, so these are never reached in
// practice and fail when they are. storage/'s definitions override these weak ones.
#include "tavio/doc_hooks.h"

__attribute__((weak)) int32_t docRead(void *, void *, uint32_t) { return -1; }
__attribute__((weak)) int32_t docSeek(void *, int32_t, int32_t) { return -1; }
