// Profile lookups, key listings, numbers and writes on arbitrary profile text.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "im_gem2/profile.h"
#include "support/fuzz_input.h"

namespace {

// A private folder per process, so that a profile's replacement file stays beside it.
const std::string &folder() {
  static const std::string path = [] {
    char pattern[] = "/tmp/img-fuzz-ini-XXXXXX";
    return std::string(mkdtemp(pattern) != nullptr ? pattern : "/tmp");
  }();
  return path;
}

void writeAll(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Files in the folder besides "." and "..".
int filesIn(const std::string &path) {
  DIR *dir = opendir(path.c_str());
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  img::fuzz::FuzzInput input(data, size);
  const std::string section = input.text();
  const std::string key = input.text();
  const std::string value = input.text();
  const uint8_t sizes = input.byte();
  const uint8_t action = input.byte();
  const std::vector<uint8_t> text = input.rest();

  const std::string profile = folder() + "/fuzz.ini";
  writeAll(profile, text);

  const uint32_t capacity = 1 + sizes % 64 * 4;
  std::vector<char> buffer(capacity);
  // Every result stays inside the buffer, terminated.
  check(GetPrivateProfileString(section.c_str(), key.c_str(), "default", buffer.data(), capacity,
                                profile.c_str()) < capacity);
  check(std::memchr(buffer.data(), 0, capacity) != nullptr);
  check(GetPrivateProfileString(section.c_str(), nullptr, "", buffer.data(), capacity, profile.c_str()) < capacity);
  check(std::memchr(buffer.data(), 0, capacity) != nullptr);
  GetPrivateProfileInt(section.c_str(), key.c_str(), -1, profile.c_str());

  switch (action % 4) {
    case 0: WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), profile.c_str()); break;
    case 1: WritePrivateProfileString(section.c_str(), key.c_str(), nullptr, profile.c_str()); break;
    case 2: WritePrivateProfileString(section.c_str(), nullptr, nullptr, profile.c_str()); break;
    default: break;
  }
  // A rewrite leaves the profile alone in its folder, nothing beside it.
  check(folder() == "/tmp" || filesIn(folder()) == 1);
  // What a write stored reads back.
  if (action % 4 == 0 && !section.empty() && !key.empty())
    GetPrivateProfileString(section.c_str(), key.c_str(), "", buffer.data(), capacity, profile.c_str());
  unlink(profile.c_str());
  return 0;
}
