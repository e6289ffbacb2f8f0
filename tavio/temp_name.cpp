// Temporary files. A name alone could be taken by another process between choosing it and
// opening it, so the file is created here, exclusively and readable by its owner only; the
// caller reuses it (opening it again truncates it) and removes it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "im_gem2/hostutil.h"
#include "im_gem2/tavio.h"
#include "tavio/host_opener.h"

namespace {

constexpr const char *kFallbackDirectory = "/tmp";
constexpr const char *kNamePattern = "tavXXXXXX";
// Byte of option 338487's value where the directory's text starts.
constexpr uint32_t kDirectoryOffset = 8;

// Creates an empty file in `directory` and stores its path in out. False when the path would
// not fit or the file cannot be created; out is then empty.
bool createIn(const char *directory, char *out) {
  out[0] = 0;
  size_t length = std::strlen(directory);
  if (length == 0) return false;
  const bool slash = directory[length - 1] == '/';
  const size_t total = length + (slash ? 0 : 1) + std::strlen(kNamePattern);
  if (total >= TAV_TEMP_NAME_SIZE) return false;
  char path[TAV_TEMP_NAME_SIZE];
  std::memcpy(path, directory, length);
  if (!slash) path[length++] = '/';
  std::strcpy(path + length, kNamePattern);
  const int fd = mkostemp(path, O_CLOEXEC);  // O_EXCL and mode 0600, like mkstemp
  if (fd < 0) return false;
  close(fd);
  std::memcpy(out, path, total + 1);
  return true;
}

// The host's temporary directory (option 338487 of the global option set) made into a file.
bool createInHostDirectory(char *out) {
  void *set = UTGetGlobalOptionSet();
  if (set == nullptr) return false;
  void *block = SYSNativeAlloc(UT_OPTION_TEMP_DIRECTORY_SIZE);
  if (block == nullptr) return false;
  bool created = false;
  if (auto *value = static_cast<char *>(SYSNativeLock(block))) {
    uint32_t size = UT_OPTION_TEMP_DIRECTORY_SIZE;
    if (UTGetOption(set, UT_OPTION_TEMP_DIRECTORY, value, &size) == 0) {
      value[UT_OPTION_TEMP_DIRECTORY_SIZE - 1] = 0;  // the text ends inside the block
      created = createIn(value + kDirectoryOffset, out);
    }
    SYSNativeUnlock(block);
  }
  SYSNativeFree(block);
  return created;
}

}  // namespace

extern "C" {

int32_t TAVGetTempFileName(const char *, const char *, uint32_t, char *nameBuffer) {
  if (nameBuffer == nullptr) return 0;
  nameBuffer[0] = 0;
  if (HostStreamOpener opener = tavio::publishedStreamOpener()) {
    HostStreamObject *object = nullptr;
    if (opener(&object, nameBuffer, 0) == 0) {
      // The host took the request; its object is not used, so it is closed at once.
      if (object != nullptr) object->close(object);
      nameBuffer[0] = 0;
      return 0;
    }
  }
  if (createInHostDirectory(nameBuffer)) return 1;
  return createIn(kFallbackDirectory, nameBuffer) ? 1 : 0;
}

}  // extern "C"
