// The setup entries the entry table hands out.
#pragma once

#include <cstdint>

#include "im_gem2/filter.h"

extern "C" {
void *xCreateSetup(void *module, const char *profileName, const char *settingName);
int32_t xDestroySetup(void *handle);
int32_t xEditSetup(void);
int32_t xEscapeSetup(void *handle, int32_t code, int32_t size, void *in, void *out, void *extra);
int32_t GetFileInfo(const char *name, void *info, void *handle, void *streamProc);
}
