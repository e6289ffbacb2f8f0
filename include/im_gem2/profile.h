/* Profile (INI) files: bracketed sections of key=value lines, read and written through the
 * calls a Windows program would use. Every call opens the file, scans it from the top and
 * closes it again; nothing is cached and nothing is locked.
 *
 * Lines are read in pieces of at most 255 characters, and each piece is handled as a line
 * of its own by the lookups. Section and key names compare without regard to ASCII case. A
 * profile name is tried as given and then in the directory named by INIDIR; when no profile
 * is named the profile is "TAV.INI". */
#ifndef IM_GEM2_PROFILE_H
#define IM_GEM2_PROFILE_H

#include <stdint.h>
#include "export.h"

IMG_BEGIN_DECLS

/* The profile used when the caller names none. */
#define IMG_DEFAULT_PROFILE "TAV.INI"
/* The size of the name buffer GetProfileDirectory rewrites. */
#define IMG_PROFILE_PATH_SIZE 144

/* With a key: copies the key's value in `section` (one double quote stripped from each end),
 * or `defaultValue` when there is none, into `buffer` cleared to `size` bytes, cut to
 * size - 1 characters; returns the number of characters copied.
 * With a null key: lists the section's key names into `buffer`, each followed by a zero
 * byte, and one more zero byte after the last; a list that does not fit is cut so that the
 * buffer ends in two zero bytes, and the result is then size - 1. Otherwise the result is
 * the number of bytes of the list before its last zero byte. A section that is not there
 * leaves the default in the buffer.
 * Returns 0 at once, the buffer untouched, when `section` is null or empty or `defaultValue`
 * is null. */
IMG_API uint32_t GetPrivateProfileString(const char *section, const char *key, const char *defaultValue,
                                         char *buffer, uint32_t size, const char *profile);
/* GetPrivateProfileString on "TAV.INI". */
IMG_API uint32_t GetProfileString(const char *section, const char *key, const char *defaultValue,
                                  char *buffer, uint32_t size);
/* The key's value as a number: hexadecimal after "0x" or "0X", otherwise its leading decimal
 * digits (0 when it begins with anything else, a sign or a blank included), in unsigned 32-bit
 * arithmetic. `defaultValue` when the key is missing or its value empty. */
IMG_API uint32_t GetPrivateProfileInt(const char *section, const char *key, int32_t defaultValue,
                                      const char *profile);
/* GetPrivateProfileInt on "TAV.INI". */
IMG_API uint32_t GetProfileInt(const char *section, const char *key, int32_t defaultValue);

/* Sets `key` in `section` to `value` (every line of that key in the section is replaced; the
 * key is added at the section's end when it has none, and a missing section is added at the
 * file's end), deletes the key when `value` is null, and the whole section when `key` is null.
 * The profile is rewritten into a new file in its own directory, with the line ending it
 * had, which then replaces it; on any failure the profile stays as it was. A profile found
 * only in INIDIR is rewritten there. Returns 0. */
IMG_API int32_t WritePrivateProfileString(const char *section, const char *key, const char *value,
                                          const char *profile);
/* WritePrivateProfileString on "TAV.INI". */
IMG_API int32_t WriteProfileString(const char *section, const char *key, const char *value);

/* Opens `name` as a stream with the stream library's open `flags`; when that fails and INIDIR
 * is set, the file of that name in the INIDIR directory (a path of at most 255 characters),
 * whose path is then copied back into `name` (cut to `capacity` bytes with its terminator)
 * when `capacity` is not 0. Returns the stream handle, or null; close it with INIclose. */
IMG_API void *INIopen(char *name, int32_t capacity, uint32_t flags);
/* Closes a stream from INIopen; null is ignored. */
IMG_API void INIclose(void *stream);

/* Locates a profile for reading. `name` is a buffer of IMG_PROFILE_PATH_SIZE bytes; when it
 * is empty and `modulePath` is given, the name becomes the module's base name (without
 * directory and extension) and ".ini". The INIDIR directory is tried first, the name as given
 * second. Returns 0 with the path that opened in `name`, or 1 when neither opened (the name
 * then stays as made above). */
IMG_API int32_t GetProfileDirectory(char *name, const char *modulePath);

IMG_END_DECLS

#endif
