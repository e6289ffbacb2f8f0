/* The host utility library (libhostutil.so): options and native memory a host offers the
 * filter. A host may ship its own library of this name, or define these functions in its
 * executable, whose definitions take precedence. Each getter returns 0 when the option is
 * there. This default library publishes no option until a setter is called. */
#ifndef IM_GEM2_HOSTUTIL_H
#define IM_GEM2_HOSTUTIL_H

#include <stdint.h>
#include "export.h"

IMG_BEGIN_DECLS

/* Global option 67: the address of a HostStreamOpener (8 bytes). */
#define UT_OPTION_STREAM_OPENER 67u
/* Option 338487 of the global option set: 264 bytes, from byte 8 the temporary directory. */
#define UT_OPTION_TEMP_DIRECTORY 338487u
#define UT_OPTION_TEMP_DIRECTORY_SIZE 264u

/* Copies the option's value into `value` (at most *size bytes) and sets *size to the
 * option's full size. Returns 0 when the option is there, -1 when not. */
IMG_API int32_t UTGetGlobalOption(uint32_t id, void *value, uint32_t *size);
/* The global option set, or null when none is published. */
IMG_API void *UTGetGlobalOptionSet(void);
/* As UTGetGlobalOption, for an option of the set `set`. */
IMG_API int32_t UTGetOption(void *set, uint32_t id, void *value, uint32_t *size);

/* Native memory: allocate by size (null on failure), lock to an address, unlock, free.
 * Unlock and free return 0 on success. */
IMG_API void *SYSNativeAlloc(uint32_t size);
IMG_API void *SYSNativeLock(void *block);
IMG_API int32_t SYSNativeUnlock(void *block);
IMG_API int32_t SYSNativeFree(void *block);

/* Setters of this default library. */

/* Publishes global option `id` with a copy of `size` bytes of `value`; a null value
 * withdraws it. Returns 0, or -1 when memory is exhausted. */
IMG_API int32_t UTSetGlobalOption(uint32_t id, const void *value, uint32_t size);
/* Publishes an option of the global option set (creating the set); a null value withdraws
 * the option. Returns 0, or -1 when memory is exhausted. */
IMG_API int32_t UTSetGlobalSetOption(uint32_t id, const void *value, uint32_t size);
/* Publishes (non-zero) or withdraws (0) the global option set itself; withdrawing keeps its
 * options for a later publication. */
IMG_API void UTPublishGlobalOptionSet(int32_t published);
/* Publishes option 338487 of the global option set with `directory` from byte 8 (cut to
 * 255 characters); null withdraws it. */
IMG_API int32_t UTSetTempDirectory(const char *directory);
/* Withdraws every option and the option set, and restores the default native memory. */
IMG_API void UTResetOptions(void);

typedef void *(*SYSNativeAllocProc)(uint32_t size);
typedef void *(*SYSNativeLockProc)(void *block);
typedef int32_t (*SYSNativeUnlockProc)(void *block);
typedef int32_t (*SYSNativeFreeProc)(void *block);
/* Replaces the native memory functions (all four, or null for the default heap). */
IMG_API void UTSetNativeMemory(SYSNativeAllocProc alloc, SYSNativeLockProc lock,
                               SYSNativeUnlockProc unlock, SYSNativeFreeProc release);

IMG_END_DECLS

#endif
