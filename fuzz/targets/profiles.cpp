// Profile lookups and a rewrite over arbitrary profile text. Every lookup stays inside its
// buffer and terminates it; a rewrite leaves exactly the profile in its folder.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "im_gem2/profile.h"
#include "support/fuzz_input.h"

namespace {

// A folder of its own for the profile, made once per process.
const std::string &profileFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/img-fuzz-profile-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern);
  }();
  return folder;
}

int filesIn(const std::string &folder) {
  DIR *dir = opendir(folder.c_str());
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent *entry = readdir(dir))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++count;
  closedir(dir);
  return count;
}

void check(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr const char *kSections[] = {"S", "Section", "My Sect", "[S]", "a\"\"b"};
constexpr const char *kKeys[] = {"k", "Key", "name ", "", nullptr};
constexpr uint32_t kSizes[] = {1, 2, 7, 64, 300};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  img::fuzz::FuzzInput input(data, size);
  const uint8_t choice = input.byte();
  const std::string value = input.text();
  const std::vector<uint8_t> text = input.rest();

  const std::string path = profileFolder() + "/fuzz.ini";
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);

  const char *section = kSections[choice % 5];
  const char *key = kKeys[(choice / 5) % 5];
  const uint32_t bufferSize = kSizes[(choice / 25) % 5];
  std::vector<char> buffer(bufferSize + 1, '#');
  const uint32_t got = GetPrivateProfileString(section, key, "default", buffer.data(), bufferSize, path.c_str());
  check(buffer[bufferSize] == '#');
  check(std::memchr(buffer.data(), 0, bufferSize) != nullptr);
  check(got < bufferSize || (got == 0 && bufferSize == 0));
  GetPrivateProfileInt(section, key == nullptr ? "k" : key, 5, path.c_str());

  // Set, delete the key or delete the section; the value comes from the input.
  const char *writeKey = (choice & 0x80) != 0 ? nullptr : (key == nullptr ? "k" : key);
  const char *writeValue = (choice & 0x40) != 0 ? nullptr : value.c_str();
  WritePrivateProfileString(section, writeKey, writeValue, path.c_str());
  check(filesIn(profileFolder()) == 1);
  std::remove(path.c_str());
  return 0;
}
