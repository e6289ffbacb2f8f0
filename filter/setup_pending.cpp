// Setup entries until instances can be made from a profile: a host can load the filter and
// walk its entry table, and every call fails cleanly.
#include "filter/setup_entries.h"

extern "C" {

void *xCreateSetup(void *, const char *, const char *) { return nullptr; }
int32_t xDestroySetup(void *) { return -7; }
int32_t xEditSetup(void) { return 0; }
int32_t xEscapeSetup(void *, int32_t, int32_t, void *, void *, void *) { return 0; }
int32_t GetFileInfo(const char *, void *, void *, void *) { return 0; }

}  // extern "C"
